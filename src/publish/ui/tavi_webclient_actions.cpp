// The web client window's work: filling it from the web client, storing it back, the
// preview, the web address and the buttons.

#include "core/busy_pointer.h"
#include "core/dialogs.h"
#include "core/event_wait.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/mail.h"
#include "core/ui/page_preview.h"
#include "network/netzwerk.h"
#include "platform/desktop.h"
#include "publish/site_transfer.h"
#include "publish/ui/tavi_webclient.h"
#include "publish/web_address.h"
#include "publish/webclient_class.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

namespace {

// Source name for the Start/Ende lines of HandlerTrace and for the error lines of open_document.
const QString kWindowName = QStringLiteral("Tavi_WebClient");
const QString kTavi = QStringLiteral("Tavi");

// Changes a copy of the label's palette and sets it back, so the label shows the state's text in
// the state's RGB colour.
void show_coloured(QLabel* label, const StateRecord& state) {
    label->setText(state.text);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText,
               QColor(state.colour.red, state.colour.green, state.colour.blue));
    label->setPalette(p);
}

// A handler's trace in the window's name: Debug "Start <name>" / "Ende <name>", and an
// Error line "<window> / <name>" when something fails.
class HandlerTrace {
public:
    // Logs "Start" at construction and "Ende" in the destructor, so every return path of a
    // handler, early ones included, closes its trace.
    explicit HandlerTrace(QString name) : name_(std::move(name)) {
        log_debug(kWindowName, QStringLiteral("Start ") + name_);
    }
    ~HandlerTrace() { log_debug(kWindowName, QStringLiteral("Ende ") + name_); }
    // Logs the failure without ending the trace; the destructor still writes the Ende line.
    void fail(const QString& description) const {
        log_error(kWindowName + QStringLiteral(" / ") + name_, description);
    }

private:
    QString name_;
};

} // namespace

// The FTP login as it stands in the window's fields, so the test and upload buttons work with
// unsaved edits.
struct Tavi_WebClient::FtpControls {
    FtpLogin login;
    bool closeAfter = true;
};

// The port is read with a plain toInt and is not checked here: "abc" or an empty field gives port
// 0, unlike speichern, which refuses such a port.
Tavi_WebClient::FtpControls Tavi_WebClient::ftpControls() const {
    FtpControls c;
    c.login.server = pfad_[4]->text().trimmed();
    c.login.port = pfad_[2]->text().trimmed().toInt();
    c.login.user = pfad_[5]->text();
    c.login.password = pfad_[6]->text();
    c.login.passive = passive_->isChecked();
    c.login.tls = tls_->isChecked();
    c.closeAfter = closeLog_->isChecked();
    return c;
}

// Does nothing without a client; otherwise sets the captions, shows the script block in
// vorlagentext_ and fills the controls through laden.
void Tavi_WebClient::init() {
    if (!client_) return;
    const QString caption = tag_ + u' ' + languages().caption(LangCaption::T_WebClient);
    setWindowTitle(caption);
    title_->setText(caption);
    vorlagentext_->setPlainText(WebClient_Class::get_Scriptblock());
    laden();
}

void Tavi_WebClient::showOnlineStatus() {
    show_coloured(onlinestat_, netzwerk().get_Onlinestatus());
}

void Tavi_WebClient::showChatStatus() {
    // The chat server's own status comes with the chat server; until then the port the
    // page's chat block points at.
    chatstat_->setText(QStringLiteral("Chat-Server Port: ") +
                       QString::number(WebClient_Class::chat_server_port()));
}

// Fills the controls in two halves around refresh(); loading_ stays true while they are filled and
// is reset on both ways out.
void Tavi_WebClient::laden() {
    Trace trace(caption(), QStringLiteral("laden"));
    if (!client_) {
        trace.fail(QStringLiteral("the web client is gone"));
        return;
    }
    set_busy_pointer(true);
    log_status(kTavi, QStringLiteral("lade WebClientkonfiguration..."));
    loading_ = true;
    WebClient_Class& c = *client_;
    // Option_Anzeige 0 selects the first radio button; any other value selects the second.
    option1_[c.Option_Anzeige() == 0 ? 0 : 1]->setChecked(true);
    // A stored address option outside 0..2 leaves all three address radios as they were.
    if (c.Option_Adresse() >= 0 && c.Option_Adresse() <= 2)
        option2_[size_t(c.Option_Adresse())]->setChecked(true);
    option3_[c.Option_Groesse() == 0 ? 0 : 1]->setChecked(true);
    // Called after option3_ is set, so it sees the loaded size choice.
    sizeOptionChanged();
    breite_->setText(QString::number(c.Groesse_Breite()));
    hoehe_->setText(QString::number(c.Groesse_Hoehe()));
    pfad_[0]->setText(c.Vorlage());
    pfad_[1]->setText(c.Zielpfad());
    zieldatei_->setText(c.Zieldatei());
    showOnlineStatus();
    checkChat_->setChecked(c.WithChat());
    showChatStatus();
    automation_[0]->setChecked(c.auto_generate());
    automation_[1]->setChecked(c.auto_upload());
    automation_[2]->setChecked(c.auto_offline());
    // The client can go away while events run, so it is checked again before the FTP half.
    refresh(); // lets events run
    // On this way out the FTP fields keep their old contents and apply_ is left as it was.
    if (!client_) {
        loading_ = false;
        set_busy_pointer(false);
        return;
    }
    pfad_[2]->setText(QString::number(c.FTPport()));
    pfad_[4]->setText(c.FTPhost());
    pfad_[5]->setText(c.FTPuser());
    pfad_[6]->setText(c.FTPpass()); // waits for the keyring's answer at most its time limit
    pfad_[7]->setText(c.FTPzieldatei());
    pfad_[8]->setText(c.FTPzielpfad());
    pfad_[9]->setText(c.FTPoffline());
    lokalpfad_->setText(c.FTPquelle());
    passive_->setChecked(c.FTPpassiv());
    tls_->setChecked(c.FTPtls());
    closeLog_->setChecked(c.FTPcloselog());
    updateWebAddress();
    // The controls now match the stored values, so there is nothing to apply.
    apply_->setEnabled(false);
    loading_ = false;
    clear_statuspanel();
    set_busy_pointer(false);
}

// Tidies the remote name and folder in their fields first, then stores the settings one after
// another. A bad port returns false after the display, size, path, automation and FTP flag
// settings are already stored, but before host, user, password, name and folders are.
bool Tavi_WebClient::speichern() {
    Trace trace(caption(), QStringLiteral("speichern"));
    if (!client_) {
        trace.fail(QStringLiteral("the web client is gone"));
        return false;
    }
    log_status(kTavi, QStringLiteral("speichere WebClientkonfiguration..."));
    WebClient_Class& c = *client_;
    const QString folderTyped = pfad_[8]->text();
    QString name = pfad_[7]->text();
    // An empty name takes the stored remote name back. Otherwise slashes are stripped:
    // "a/b\c.html" becomes "abc.html".
    if (name.isEmpty()) {
        name = c.FTPzieldatei();
    } else {
        name.remove(u'/');
        name.remove(u'\\');
    }
    pfad_[7]->setText(name);
    QString folder = folderTyped;
    // An empty field, " ", "\" or "." becomes "/"; "web" becomes "/web"; "/web" stays as typed.
    if (folder.isEmpty() || folder == QStringLiteral(" ") || folder == QStringLiteral("\\") ||
        folder == QStringLiteral("."))
        folder = QStringLiteral("/");
    else if (!folder.startsWith(u'/'))
        folder.prepend(u'/');
    pfad_[8]->setText(folder);

    c.setOption_Anzeige(option1_[1]->isChecked() ? 1 : 0);
    // Only a checked radio stores a value; with none checked the stored address option is
    // unchanged.
    for (int i = 0; i < 3; ++i)
        if (option2_[size_t(i)]->isChecked()) c.setOption_Adresse(qint16(i));
    c.setOption_Groesse(option3_[1]->isChecked() ? 1 : 0);
    // Clamped to the qint16 range: "40000" gives 32767, "-5" gives 0, and text that is no number
    // gives 0.
    c.setGroesse_Breite(qint16(qBound(0, breite_->text().toInt(), 32767)));
    c.setGroesse_Hoehe(qint16(qBound(0, hoehe_->text().toInt(), 32767)));
    // The client's setters refuse a template file or folder that does not exist; they only log it,
    // and the field keeps what was typed.
    c.setVorlage(pfad_[0]->text());
    c.setZielpfad(pfad_[1]->text());
    c.setAuto_generate(automation_[0]->isChecked());
    c.setAuto_upload(automation_[1]->isChecked());
    c.setAuto_offline(automation_[2]->isChecked());
    c.setWithChat(checkChat_->isChecked());
    c.setFTPpassiv(passive_->isChecked());
    c.setFTPtls(tls_->isChecked());
    c.setFTPcloselog(closeLog_->isChecked());
    bool isNumber = false;
    // " 21 " passes after trimming; "0", "70000" and "21a" are refused.
    const int port = pfad_[2]->text().trimmed().toInt(&isNumber);
    if (!isNumber || port < 1 || port > 65535) {
        trace.fail(QStringLiteral("Der Port '") + pfad_[2]->text() +
                   QStringLiteral("' ist keine Portnummer (1 bis 65535)."));
        return false;
    }
    c.setFTPport(port);
    c.setFTPhost(pfad_[4]->text().trimmed());
    c.setFTPuser(pfad_[5]->text());
    c.setFTPpass(pfad_[6]->text()); // into the keyring when one answers
    // The client is checked again after the password step; if it is gone, the name and folders are
    // not stored.
    if (!client_) return false;
    c.setFTPzieldatei(name);
    c.setFTPzielpfad(folder);
    c.setFTPoffline(pfad_[9]->text());
    clear_statuspanel();
    return true;
}

// Refreshes the addresses and shows them. It then shows in zieltext_ the script block filled in,
// writes the page generated from the template file, and shows that page in the preview. The
// address labels are set after init_Urls, which leaves the old addresses when there is no encoder.
void Tavi_WebClient::refresh() {
    if (!client_) return;
    WebClient_Class& c = *client_;
    netzwerk().Auto_Set_InternetIP();
    c.init_Urls();
    iptexturl_[0]->setText(c.Url_lokal());
    iptexturl_[1]->setText(c.Url_LAN());
    iptexturl_[2]->setText(c.Url_Internet());

    log_debug(caption(), QStringLiteral("Start save_zieldatei_ondisk"));
    log_status(caption(),
               QStringLiteral("Generiere '") + c.Zieldatei() + QStringLiteral("' aus Vorlage ..."));
    // statusPanel_ keeps this page path for openbrowser_Click.
    const QString page = path_join(c.Zielpfad(), c.Zieldatei());
    statusPanel_->setText(page);
    zieltext_->setPlainText(c.generate_aus_vorlage(WebClient_Class::get_Scriptblock()));
    c.save_Zieldatei();
    // Events run here, so the client may be gone before the preview is loaded.
    EventWait::pass(caption());
    if (!client_) return;
    browser_->showFile(page);
    log_debug(caption(), QStringLiteral("Ende save_zieldatei_ondisk"));
}

// Normalises the folder field and rewrites it only when the text changes. A local path such as
// C:\web brings a warning and becomes "/". The address shown is built from host, folder and remote
// name.
void Tavi_WebClient::updateWebAddress() {
    const webpage::RemoteFolder folder = webpage::normalize_remote_folder(pfad_[8]->text());
    if (folder.folder != pfad_[8]->text()) pfad_[8]->setText(folder.folder);
    if (folder.localPath) dialogs().message(languages().text(34), caption(), MsgIcon::Warning);
    webpfad_->setText(
        webpage::web_address(pfad_[4]->text().trimmed(), folder.folder, pfad_[7]->text()));
}

// --- Buttons ------------------------------------------------------------------------------

void Tavi_WebClient::checkFTP_Click() {
    HandlerTrace trace(QStringLiteral("checkFTP_Click "));
    QPushButton* check = button(QStringLiteral("checkFTP"));
    // Disabled while the test runs and enabled again on both ways out, so a second click cannot
    // start a parallel test.
    check->setEnabled(false);
    const SiteTransfer& transfer = site_transfer();
    // The transfer functions are optional; an empty test_connect means no FTP client is present.
    if (!transfer.test_connect) {
        trace.fail(QStringLiteral("Kein FTP-Client vorhanden"));
        check->setEnabled(true);
        return;
    }
    const FtpControls c = ftpControls();
    const bool ok = transfer.test_connect(tag_, c.login, c.closeAfter); // lets events run
    Languages& lang = languages();
    // The failure box joins three language texts with CRLF.
    if (ok)
        dialogs().message(lang.text(28), caption(), MsgIcon::Information);
    else
        dialogs().message(lang.text(29) + QStringLiteral("\r\n") + lang.text(30) +
                              QStringLiteral("\r\n") + lang.text(31),
                          caption(), MsgIcon::Warning);
    check->setEnabled(true);
}

void Tavi_WebClient::uploadFTP_Click(int index) {
    HandlerTrace trace(QStringLiteral("uploadFTP_Click "));
    QPushButton* clicked = upload_[size_t(index)];
    // Only the clicked upload button is disabled while the upload runs.
    clicked->setEnabled(false);
    const SiteTransfer& transfer = site_transfer();
    if (!transfer.upload_File) {
        trace.fail(QStringLiteral("Kein FTP-Client vorhanden"));
        clicked->setEnabled(true);
        return;
    }
    const FtpControls c = ftpControls();
    // The page as generated last (by Refresh, the encoder or at load), not regenerated.
    const bool ok = transfer.upload_File(tag_, c.login, c.closeAfter, lokalpfad_->text(),
                                         pfad_[8]->text(), pfad_[7]->text(), pfad_[9]->text());
    if (ok)
        dialogs().message(languages().text(32), caption(), MsgIcon::Information);
    else
        dialogs().message(languages().text(33), caption(), MsgIcon::Warning);
    clicked->setEnabled(true);
}

void Tavi_WebClient::Durchsuchen_ftp_Click() {
    HandlerTrace trace(QStringLiteral("Durchsuchen_ftp_Click "));
    QPushButton* browse = button(QStringLiteral("Durchsuchen_ftp"));
    const SiteTransfer& transfer = site_transfer();
    // Without an FTP client the button is left enabled and nothing is chosen.
    if (!transfer.choose_folder || !client_) {
        trace.fail(QStringLiteral("Kein FTP-Client vorhanden"));
        return;
    }
    browse->setEnabled(false);
    set_busy_pointer(true);
    const FtpControls c = ftpControls();
    const QString chosen =
        transfer.choose_folder(tag_, client_ ? client_->WebcamIndex : 0, c.login, pfad_[8]->text());
    set_busy_pointer(false);
    // A cancelled or empty choice sets the folder to "/".
    pfad_[8]->setText(chosen.isEmpty() ? QStringLiteral("/") : chosen);
    // The button is enabled again only if the window is still shown after the choice.
    if (isVisible()) browse->setEnabled(true);
}

// Index 0 picks the template file, 1 the target folder and 6 the offline video; any other index
// does nothing. A cancelled dialog leaves the field unchanged.
void Tavi_WebClient::Durchsuchen_Click(int index) {
    HandlerTrace trace(QStringLiteral("Durchsuchen_Click ") + QString::number(index));
    std::optional<QString> chosen;
    switch (index) {
    case 0:
        chosen =
            dialogs().open_file(QString(), pfad_[0]->text(),
                                QStringLiteral("Vorlage (*.html *.htm *.php *.php3 *.php4 *.asp)"));
        if (chosen) pfad_[0]->setText(*chosen);
        break;
    case 1:
        chosen = dialogs().folder(QString(), pfad_[1]->text());
        // A chosen folder is taken only if it exists.
        if (chosen && folder_exists(*chosen)) pfad_[1]->setText(*chosen);
        break;
    case 6:
        chosen = dialogs().open_file(QString(), pfad_[9]->text(),
                                     QStringLiteral("Offline-Video (*.wmv *.mpg *.mpeg)"));
        if (chosen) pfad_[9]->setText(*chosen);
        break;
    default:
        break;
    }
}

namespace {

// Opens a document or address with the desktop's program; a failure is told in a box.
void open_document(const QString& target, const QString& title) {
    // An empty target is ignored without a message.
    if (target.isEmpty()) return;
    // The failure callback captures copies of target and title; it logs the cause and shows a
    // warning that names the target.
    shell_open_checked(target, [target, title](const QString& cause) {
        log_error(kWindowName + QStringLiteral(" / shell_open"),
                  target + QStringLiteral(": ") + cause);
        dialogs().message(languages().text(86) + QStringLiteral("\r\n") + target, title,
                          MsgIcon::Warning);
    });
}

} // namespace

void Tavi_WebClient::openbrowser_Click() {
    // Opens the local page written by the last refresh, whose path statusPanel_ holds.
    open_document(statusPanel_->text(), caption());
}

void Tavi_WebClient::openlocal_file_Click() {
    open_document(lokalpfad_->text(), caption());
}

void Tavi_WebClient::openwww_file_Click() {
    // Opens the web address that updateWebAddress last built.
    open_document(webpfad_->text(), caption());
}

void Tavi_WebClient::WebBrowser1_LinkClick(const QUrl& url) {
    // The preview stays on the page; a web address opens in the operator's browser.
    if (url.scheme() == u"http" || url.scheme() == u"https")
        open_document(url.toString(), caption());
    else
        log_debug(caption(), QStringLiteral("link not followed: ") + url.toString());
}

// Mails the page as last written to Zielpfad/Zieldatei, without generating it again; without a
// client nothing is sent.
void Tavi_WebClient::sendemail_Click() {
    if (!client_) return;
    send_mail(QStringLiteral("Tavicam Tavi Website"),
              QStringLiteral("Anbei die Webseite mit den Streaminfos.(siehe Anhang)"),
              path_join(client_->Zielpfad(), client_->Zieldatei()), client_->Zieldatei());
}
