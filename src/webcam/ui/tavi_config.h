#pragma once

#include "filters/filter_class.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class Aufzeichnungen_Page;
class Encoder_Class;
class Internes_Page;
class Overlay_Page;
class Port_Page;
class Profile_Page;
class QLabel;
class QPushButton;
class QTabWidget;
class Quellen_Page;
class Weiterleitung_Page;
class WindowHost;

// The configuration window of one webcam's encoder ("Konfiguration"): one page per tab —
// sources, overlay, profile, port, recordings, description (quellen_page.h, overlay_page.h,
// profile_page.h, port_page.h, aufzeichnungen_page.h, internes_page.h) and the push to an
// RTMP ingest (weiterleitung_page.h). Laden fills every page from the encoder and the
// webcam's Filter_Class, Speichern writes them back in a fixed order and puts the sources
// into the engine; the encoder takes them at its next start.
//
// Made for its encoder (see tavi_config_windows.h); its tag is the webcam name, set before
// init. GUI thread only.
class Tavi_Config : public QWidget {
    Q_OBJECT
public:
    explicit Tavi_Config(Encoder_Class& encoder, QWidget* parent = nullptr);
    ~Tavi_Config() override;

    // Design size in twips, themed-frame allowance included.
    static int designWidth();
    static int designHeight();

    void Form_Load(const WindowHost* main);
    QString tag() const { return tag_; }
    void setTag(const QString& webcam) { tag_ = webcam; }
    // Caption "Konfiguration " + webcam name on the window and the title strip, Laden.
    void init();
    // False when a step failed (its Error line is written, the rest skipped).
    bool Laden();
    bool Speichern();
    bool discarded() const { return discarded_; }

    Encoder_Class* encoder() const { return encoder_; }
    Filter_Class* filter() const { return filter_; }

    // The pages and the window's own controls, for the tests and the screenshots.
    Quellen_Page* quellen() const { return quellen_; }
    Profile_Page* profile() const { return profile_; }
    Port_Page* port() const { return port_; }
    Overlay_Page* overlay() const { return overlay_; }
    Aufzeichnungen_Page* aufzeichnungen() const { return aufzeichnungen_; }
    Internes_Page* internes() const { return internes_; }
    Weiterleitung_Page* weiterleitung() const { return weiterleitung_; }
    QTabWidget* tabs() const { return tabs_; }
    QLabel* titleStrip() const { return title_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    QString source() const { return windowTitle(); }
    void changed();

    QPointer<Encoder_Class> encoder_;
    QPointer<Filter_Class> filter_;
    QString tag_;
    bool discarded_ = false;
    bool loading_ = false;

    QLabel* title_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    Quellen_Page* quellen_ = nullptr;
    Overlay_Page* overlay_ = nullptr;
    Profile_Page* profile_ = nullptr;
    Port_Page* port_ = nullptr;
    Aufzeichnungen_Page* aufzeichnungen_ = nullptr;
    Internes_Page* internes_ = nullptr;
    Weiterleitung_Page* weiterleitung_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
};
