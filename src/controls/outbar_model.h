#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

// The data of the navigation bar: bands with items. cOutBar → cBands → cBand → cItems →
// cItem. Collections are 1-based; index 0 or an unknown key finds nothing. The control
// ucOutbar draws this model; the webcam registry fills it. GUI thread only.

class cBand;
class cOutBar;

class cItem {
public:
    QString Text;
    int IconIndex = 0; // 0-based index into both icon lists
    QString Tag;
    QString Tooltip;
    QString Key;
    cBand* Band = nullptr;
};

class cItems {
public:
    // Appends an item; a key that is given must be unique. Returns nothing on failure
    // (Error line "CItems / add").
    cItem* add(const QString& Text, int IconIndex, cBand* band, const QString& key = {});
    cItem* Item(int index) const;
    cItem* Item(const QString& key) const;
    int count() const { return static_cast<int>(items_.size()); }
    bool remove(int index);
    bool remove(const QString& key);

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<cItem>> items_;
};

class cBand {
public:
    QString ButtonText;
    QString Key;
    cOutBar* Outbar = nullptr;
    cItems& Items() { return items_; }
    const cItems& Items() const { return items_; }

private:
    cItems items_;
};

class cBands {
public:
    // Appends a band; a key that is given must be unique. Returns nothing on failure
    // (Error line "CBands / add").
    cBand* add(cOutBar* outbar, const QString& ButtonText, const QString& key = {});
    cBand* Item(int index) const;
    cBand* Item(const QString& key) const;
    int count() const { return static_cast<int>(bands_.size()); }
    bool remove(int index);
    bool remove(const QString& key);
    // 1-based position of the band, 0 when it is not in the collection.
    int indexOf(const cBand* band) const;

    auto begin() const { return bands_.begin(); }
    auto end() const { return bands_.end(); }

private:
    std::vector<std::unique_ptr<cBand>> bands_;
};

// The bands and which one is open. Every change is announced so the control repaints.
class cOutBar : public QObject {
    Q_OBJECT
public:
    explicit cOutBar(QObject* parent = nullptr) : QObject(parent) {}

    cBands& Bands() { return bands_; }
    const cBands& Bands() const { return bands_; }

    // Adds a band; when it succeeds and no band is open, band 1 opens.
    cBand* AddBand(const QString& ButtonText, const QString& key = {});
    // Adds an item to a band (nothing when band is null).
    cItem* AddItem(cBand* band, const QString& Text, int IconIndex, const QString& Tooltip,
                   const QString& key = {});

    // The open band, 1-based, 0 = none.
    int BandIndex() const { return bandIndex_; }
    // Opens a band (also the open one again, which lays it out anew); out of range: ignored.
    void setBandIndex(int index);
    cBand* openBand() const { return bands_.Item(bandIndex_); }

signals:
    void bandsChanged();
    void bandIndexChanged(int index);

private:
    cBands bands_;
    int bandIndex_ = 0;
};
