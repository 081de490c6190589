#pragma once

#include "conference/konferenz_class.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class PagePreview;
class QStatusBar;
class QTabWidget;
class QUrl;
class Tip;
class WindowHost;
class mycaptions;

// The conference window of one webcam: the generated conference page with both live
// pictures in an embedded browser (tab "Konferenzschaltung") with buttons to refresh it,
// open it in the browser and mail it; the two stream addresses (tab "Konfiguration");
// template and target folder (tab "Pfade"); the online state.
//
// A click on a stream link of the page hands the stream to the desktop's media player
// (see conference/page_links.h); other web links open in the browser.
class Tavi_Konferenz : public QWidget {
    Q_OBJECT
public:
    explicit Tavi_Konferenz(QWidget* parent = nullptr);

    static int designWidth();
    static int designHeight();

    // The load handler: translation, tip boxes and, with main, the place in its window area.
    void Form_Load(const WindowHost* main);
    // Takes the webcam's conference object (the window's tag is its webcam name), sets the
    // caption and loads.
    void init(Konferenz_Class& konferenz);
    QString tag() const { return tag_; }
    Konferenz_Class* konferenz() const { return konferenz_; }

    // Fills the controls from the conference object and generates the page.
    void laden();
    // Writes the controls back; an address that does not begin with "http://" is kept and
    // draws one warning.
    void speichern();
    // Generates the page and shows it.
    void save_zieldatei_ondisk();
    void show_onlinestatus();

    // The button handlers.
    void btn_Refresh_Click();
    void GETIP_Click();
    void openbrowser_Click();
    void Email_Click();
    void Durchsuchen_Click(int index);
    void close_window();
    // A click on a link of the page.
    void WebBrowser1_LinkClick(const QUrl& url);

    // Controls, for tests.
    QTabWidget* tabs() const { return sstab_; }
    PagePreview* browser() const { return browser_; }
    QLineEdit* ipBox(int i) const { return ip_.at(size_t(i)); }
    QLineEdit* pathBox(int i) const { return pfad_.at(size_t(i)); }
    QLabel* pageNameLabel() const { return lbl1_[2]; }
    QLabel* titleLabel() const { return menuleiste1_; }
    QLabel* statusPanel() const { return panel1_; }
    mycaptions* onlineField() const { return onlinestat_; }
    Tip* tipBox(int i) const { return tips_.at(size_t(i)); }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* browserButton() const { return openbrowser_; }
    QPushButton* mailButton() const { return email_; }
    QPushButton* ipButton() const { return getip_; }
    QPushButton* browseButton(int i) const { return durchsuchen_.at(size_t(i)); }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPage1(QWidget* page);
    void buildPage2(QWidget* page);
    void buildPage3(QWidget* page);
    void layoutControls();
    void layoutPages();
    void enableApply();

    QPointer<Konferenz_Class> konferenz_;
    QString tag_;
    QString caption_;

    QLabel* menuleiste0_ = nullptr;
    QLabel* menuleiste1_ = nullptr;
    QLabel* image1_ = nullptr;
    QTabWidget* sstab_ = nullptr;
    PagePreview* browser_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* openbrowser_ = nullptr;
    QPushButton* email_ = nullptr;
    QFrame* frame1_ = nullptr;
    QFrame* frame2_ = nullptr;
    std::array<QLabel*, 2> label1_{};
    std::array<QLineEdit*, 2> ip_{};
    QPushButton* getip_ = nullptr;
    std::array<QLabel*, 3> lbl1_{};
    std::array<QLineEdit*, 2> pfad_{};
    std::array<QPushButton*, 2> durchsuchen_{};
    std::array<Tip*, 6> tips_{};
    mycaptions* onlinestat_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* panel1_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
};

// The navigation bar's "Konferenz" of a webcam: the password check of the conference
// object and, when it passes, its window (made on first use in main's window area, loaded
// when it is not open), initialised and shown in front.
void open_konferenz_window(WindowHost& main, Konferenz_Class& konferenz);
// The open conference window of a webcam, nullptr when it has none.
Tavi_Konferenz* konferenz_window(const QString& webcam);
