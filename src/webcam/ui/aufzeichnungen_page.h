#pragma once

#include <QPointer>
#include <QWidget>

class Encoder_Class;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Trace;

// The "Aufzeichnungen" tab of a webcam's configuration window: the recordings folder with
// its free space, the limits of a recording (size or duration) and the surveillance mode
// with its number of files. laden() fills it from the encoder; speichern() writes it back
// and is false (its Error line written under the window's Speichern) at the first box that
// holds no number, the values before it stored. Translated with its window.
//
// GUI thread only.
class Aufzeichnungen_Page : public QWidget {
    Q_OBJECT
public:
    explicit Aufzeichnungen_Page(Encoder_Class& encoder, QWidget* parent = nullptr);

    void laden();
    bool speichern(Trace& trace);

    QLineEdit* folderBox() const { return pfad_; }
    QPushButton* browseFolder() const { return browseFolder_; }
    QLabel* freeSpace() const { return speicherplatz_; }
    QLineEdit* fileSizeBox() const { return fileSize_; }
    QLineEdit* fileDurationBox() const { return fileDuration_; }
    QCheckBox* surveillanceCheck() const { return autowach_; }
    QLineEdit* surveillanceCount() const { return wachTage_; }
    QLabel* surveillanceLabel() const { return label3_; }
    QLabel* surveillanceUnit() const { return wachUnit_; }

signals:
    void changed();

private:
    void buildControls();
    void Durchsuchen_Click();
    void pfad_Change();
    void autowach_check_Click();

    QPointer<Encoder_Class> encoder_;
    bool loading_ = false;
    QLineEdit* pfad_ = nullptr;
    QPushButton* browseFolder_ = nullptr;
    QLabel* speicherplatz_ = nullptr;
    QLineEdit* fileSize_ = nullptr;
    QLineEdit* fileDuration_ = nullptr;
    QCheckBox* autowach_ = nullptr;
    QLineEdit* wachTage_ = nullptr;
    QLabel* label3_ = nullptr;
    QLabel* wachUnit_ = nullptr;
};
