#pragma once

#include "publish/webclient_class.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QUrl;
class Tip;
class WindowHost;
class PagePreview;

// The web client window of one webcam ("Tavi_WebClient"): the generated viewer page in an
// embedded browser, every setting of the webcam's WebClient_Class, the FTP connection test,
// the upload, the choice of the remote folder, opening the page and sending it by e-mail.
// A thin window: WebClient_Class keeps and generates, the FTP windows (site_transfer.h)
// transfer; the window shows and passes the operator's clicks on.
//
// Made by webclient_windows.cpp for its web client, its tag is the webcam name; init()
// loads it. Closing it (OK, Abbrechen, the frame's close) unloads it; the next opening makes
// it anew. Implementation: tavi_webclient.cpp (controls, load, unload),
// tavi_webclient_actions.cpp (laden, speichern and the buttons). GUI thread only.
class Tavi_WebClient : public QWidget {
    Q_OBJECT
public:
    explicit Tavi_WebClient(WebClient_Class& client, QWidget* parent = nullptr);
    ~Tavi_WebClient() override;

    // The window's design size in twips, themed-frame allowance included.
    static int windowWidth();
    static int windowHeight();

    // Translation, tip boxes, size and, with main, the place in its window area.
    void Form_Load(const WindowHost* main);
    QString tag() const { return tag_; }
    void setTag(const QString& webcam) { tag_ = webcam; }
    // Caption (webcam name + "Web Client"), the reference block, then laden.
    void init();
    void laden();
    // Stores every control; false when it stopped at a port that is no number.
    bool speichern();
    // Addresses and the page generated anew on disk, shown in the browser.
    void refresh();
    // The web address from server, remote folder and file name, shown in webpfad.
    void updateWebAddress();
    bool discarded() const { return discarded_; }

    WebClient_Class* client() const { return client_; }
    QTabWidget* outerTabs() const { return outer_; }
    QTabWidget* configTabs() const { return inner_; }
    QRadioButton* option1(int i) const { return option1_.at(size_t(i)); }
    QRadioButton* option2(int i) const { return option2_.at(size_t(i)); }
    QRadioButton* option3(int i) const { return option3_.at(size_t(i)); }
    QLineEdit* iptexturl(int i) const { return iptexturl_.at(size_t(i)); }
    QLineEdit* textBreite() const { return breite_; }
    QLineEdit* textHoehe() const { return hoehe_; }
    QCheckBox* automation(int i) const { return automation_.at(size_t(i)); }
    QCheckBox* checkChat() const { return checkChat_; }
    QLabel* chatstat() const { return chatstat_; }
    // pfad(0) template, (1) target folder, (2) port, (4) server, (5) user, (6) password,
    // (7) remote file, (8) remote folder, (9) offline video.
    QLineEdit* pfad(int i) const { return pfad_.at(size_t(i)); }
    QLabel* zieldateiLabel() const { return zieldatei_; }
    QCheckBox* passiveCheck() const { return passive_; }
    QCheckBox* tlsCheck() const { return tls_; }
    QCheckBox* closeLogCheck() const { return closeLog_; }
    QLineEdit* lokalpfad() const { return lokalpfad_; }
    QLineEdit* webpfad() const { return webpfad_; }
    QPlainTextEdit* vorlagentext() const { return vorlagentext_; }
    QPlainTextEdit* zieltext() const { return zieltext_; }
    PagePreview* browser() const { return browser_; }
    QLabel* onlinestat() const { return onlinestat_; }
    QLabel* statusPanel() const { return statusPanel_; }
    QPushButton* button(const QString& name) const;
    QPushButton* uploadButton(int i) const { return upload_.at(size_t(i)); }
    QPushButton* browseButton(int i) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QWidget* buildDisplayPage();
    QWidget* buildAddressPage();
    QWidget* buildTemplatePage();
    QWidget* buildFtpPage();
    QWidget* buildAutomationPage();
    QWidget* buildPreviewPage();
    void connectEdits();
    void edited();
    void sizeOptionChanged();
    void outerTabChanged(int index);
    // The window's caption, source of its load, save and generate lines.
    QString caption() const { return windowTitle(); }
    void showOnlineStatus();
    void showChatStatus();

    void checkFTP_Click();
    void uploadFTP_Click(int index);
    void Durchsuchen_ftp_Click();
    void Durchsuchen_Click(int index);
    void openbrowser_Click();
    void openlocal_file_Click();
    void openwww_file_Click();
    void sendemail_Click();
    // A click in the preview on a link that leads out of the page.
    void WebBrowser1_LinkClick(const QUrl& url);
    void Form_Unload();
    // The FTP settings now in the controls.
    struct FtpControls;
    FtpControls ftpControls() const;

    QPointer<WebClient_Class> client_;
    QString tag_;
    bool discarded_ = false;
    bool loading_ = false;

    QLabel* title_ = nullptr;
    QTabWidget* outer_ = nullptr;
    QTabWidget* inner_ = nullptr;
    std::array<QRadioButton*, 2> option1_{};
    std::array<QRadioButton*, 3> option2_{};
    std::array<QRadioButton*, 2> option3_{};
    std::array<QLineEdit*, 3> iptexturl_{};
    QLabel* breiteLabel_ = nullptr;
    QLabel* hoeheLabel_ = nullptr;
    QLineEdit* breite_ = nullptr;
    QLineEdit* hoehe_ = nullptr;
    std::array<QCheckBox*, 3> automation_{};
    QCheckBox* checkChat_ = nullptr;
    QLabel* chatstat_ = nullptr;
    std::array<QLineEdit*, 10> pfad_{};
    QLabel* zieldatei_ = nullptr;
    QCheckBox* passive_ = nullptr;
    QCheckBox* tls_ = nullptr;
    QCheckBox* closeLog_ = nullptr;
    QLineEdit* lokalpfad_ = nullptr;
    QLineEdit* webpfad_ = nullptr;
    QPlainTextEdit* vorlagentext_ = nullptr;
    QPlainTextEdit* zieltext_ = nullptr;
    PagePreview* browser_ = nullptr;
    QLabel* onlinestat_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    std::array<QPushButton*, 2> upload_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
};
