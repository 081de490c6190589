/*
 * Holds one webcam's web page settings, each stored under the section "WebClient_Class " plus the
 * webcam name, and turns them into a page. Init_WebClient registers the client and loads the
 * settings, and each setter stores at once. generate_aus_vorlage fills a template text with a size
 * and an address chosen from the options and the encoder's state. save_Zieldatei writes the page
 * and copies the offline video beside it, and upload_page sends it by FTP. The window is reached
 * only through the hooks in windows().
 */
#include "publish/webclient_class.h"

#include "chat/chat_class.h"
#include "core/authorization.h"
#include "core/encoder_view.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/setting.h"
#include "network/netzwerk.h"
#include "platform/program_folder.h"
#include "publish/webclient_page.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>

namespace {

// Section "WebClient_Class " + webcam name.
const Setting<QString> kVorlage{"mvarVorlage"};   // default: Templates/WebClient_Template.html
const Setting<QString> kZielpfad{"mvarZielpfad"}; // default: Web/
const Setting<QString> kZieldatei{"mvarZieldatei", QString()}; // written, never read
const Setting<qint16> kOptionAnzeige{"mvarOption_Anzeige", 0};
const Setting<qint16> kOptionAdresse{"mvarOption_Adresse", 2};
const Setting<qint16> kOptionGroesse{"mvarOption_Groesse", 0};
const Setting<qint16> kGroesseBreite{"mvarGroesse_Breite", 320};
const Setting<qint16> kGroesseHoehe{"mvarGroesse_Hoehe", 240};
const Setting<bool> kWithChat{"mvarWithChat", false};
const Setting<bool> kAutoGenerate{"mvarauto_generate", true};
const Setting<bool> kAutoUpload{"mvarauto_upload", false};
const Setting<bool> kAutoOffline{"mvarauto_offline", false};
const Setting<bool> kFTPcloselog{"mvarFTPcloselog", true};
const Setting<bool> kFTPpassiv{"mvarFTPpassiv", false};
const Setting<bool> kFTPtls{"mvarFTPtls", false};
const Setting<QString> kFTPhost{"mvarFTPhost", QStringLiteral("ftp.example.org")};
const Setting<qint32> kFTPport{"mvarFTPport", 21};
const Setting<QString> kFTPuser{"mvarFTPuser", QString()};
const Setting<QString> kFTPoffline{"mvarFTPoffline"};          // default: Templates/offline.wmv
const Setting<QString> kFTPquelle{"mvarFTPquelle", QString()}; // written, never read
const Setting<QString> kFTPzielpfad{"mvarFTPzielpfad", QStringLiteral("/")};
const Setting<QString> kFTPzieldatei{"mvarFTPzieldatei"}; // default: Zieldatei

// The chat server's stored port, for the time before the chat server has read its settings.
const Setting<qint32> kChatServerPort{QStringLiteral("ChatServer_Class"), "mvarServerPort", 8079};

const QString kTavi = QStringLiteral("Tavi");
constexpr int kAdminWebClient = 15; // protection number of the web client window
constexpr int kSoundOnText = 136;   // the live video's sound button

// A figure of the profile as the encoder gives it (text in the user's locale).
int profile_figure(const QString& text) {
    bool ok = false;
    int value = QLocale().toInt(text.trimmed(), &ok);
    if (!ok) value = QLocale::c().toInt(text.trimmed(), &ok);
    return ok ? value : 0;
}

// Any state other than "-", STOPPING and STOPPED counts as on air, unknown states included.
bool on_air(const EncoderView& encoder) {
    const QString state = encoder.GetStates().EncoderState;
    return state != QStringLiteral("-") && state != QStringLiteral("STOPPING") &&
           state != QStringLiteral("STOPPED");
}

} // namespace

// Nothing is read here; the values come in Init_WebClient, once WebcamName is set, because
// section() depends on that name.
WebClient_Class::WebClient_Class(QObject* parent)
    : QObject(parent), vorlage_(kVorlage), zielpfad_(kZielpfad), zieldatei_(kZieldatei),
      optionAnzeige_(kOptionAnzeige), optionAdresse_(kOptionAdresse, 2),
      optionGroesse_(kOptionGroesse), groesseBreite_(kGroesseBreite, 320),
      groesseHoehe_(kGroesseHoehe, 240), withChat_(kWithChat), autoGenerate_(kAutoGenerate, true),
      autoUpload_(kAutoUpload), autoOffline_(kAutoOffline), ftpCloselog_(kFTPcloselog, true),
      ftpPassiv_(kFTPpassiv), ftpTls_(kFTPtls), ftpHost_(kFTPhost), ftpPort_(kFTPport, 21),
      ftpUser_(kFTPuser), ftpOffline_(kFTPoffline), ftpQuelle_(kFTPquelle),
      ftpZielpfad_(kFTPzielpfad, QStringLiteral("/")), ftpZieldatei_(kFTPzieldatei) {}

// Undoes the register_webclient_view done in Init_WebClient.
WebClient_Class::~WebClient_Class() {
    unregister_webclient_view(this);
}

QString WebClient_Class::section() const {
    return QStringLiteral("WebClient_Class ") + WebcamName;
}

EncoderView* WebClient_Class::encoder() const {
    return find_encoder_view(WebcamName);
}

QString WebClient_Class::defaultVorlage() const {
    return path_join(shipped_path(QStringLiteral("Templates")),
                     QStringLiteral("WebClient_Template.html"));
}

QString WebClient_Class::defaultZielpfad() const {
    return path_join(working_path(QStringLiteral("Web")), QString());
}

// Template and target folder are loaded before make_zieldatei, which derives the page name and
// local source from both. ftpZieldatei_ is loaded after it because its default is the derived page
// name.
void WebClient_Class::Init_WebClient() {
    const QString traceSource = QStringLiteral("WebClient_Class") + WebcamName;
    const QString errorSource = section() + QStringLiteral(" / Init_WebClient");
    log_debug(traceSource, QStringLiteral("Start Init_WebClient"));
    log_status(WebcamName, QStringLiteral("Initialisieren WebClient Class ..."));
    register_webclient_view(this);
    const QString s = section();

    vorlage_.load(s, defaultVorlage());
    if (!file_exists(vorlage_))
        log_error(errorSource, QStringLiteral("Die Vorlage '") + vorlage_ +
                                   QStringLiteral("'für den WebClient existiert nicht !"));
    zielpfad_.load(s, defaultZielpfad());
    // A missing target folder falls back to the default folder in memory only, and only if that
    // folder exists; otherwise the error is logged and the missing path is kept.
    if (!folder_exists(zielpfad_)) {
        if (folder_exists(defaultZielpfad()))
            zielpfad_.keep(defaultZielpfad());
        else
            log_error(errorSource, QStringLiteral("Der Zielpfad '") + zielpfad_ +
                                       QStringLiteral("'für den WebClient existiert nicht !"));
    }
    make_zieldatei();

    optionAnzeige_.load(s);
    optionAdresse_.load(s);
    optionGroesse_.load(s);
    groesseBreite_.load(s);
    groesseHoehe_.load(s);
    withChat_.load(s);
    autoGenerate_.load(s);
    autoUpload_.load(s);
    autoOffline_.load(s);

    log_status(kTavi, QStringLiteral("initialisieren FTP-Client für ") + WebcamName);
    // The FTP log is set up only when the transfer side offers init_FTPLog.
    if (site_transfer().init_FTPLog) site_transfer().init_FTPLog(WebcamName, WebcamIndex);

    ftpCloselog_.load(s);
    ftpPassiv_.load(s);
    ftpTls_.load(s);
    ftpHost_.load(s);
    ftpPort_.load(s);
    ftpUser_.load(s);
    password_.load(s); // the keyring answers later; the start does not wait for it
    ftpOffline_.load(
        s, path_join(shipped_path(QStringLiteral("Templates")), QStringLiteral("offline.wmv")));
    ftpZielpfad_.load(s);
    ftpZieldatei_.load(s, zieldatei_);

    log_status(kTavi, QStringLiteral("initialisieren Netzwerkkomunikation mit Webclient für ") +
                          WebcamName);
    // The internet IP is set before init_Urls, which builds the internet address from it.
    netzwerk().Auto_Set_InternetIP();
    init_Urls();

    clear_statuspanel();
    log_debug(traceSource, QStringLiteral("Ende Init_WebClient"));
}

// --- Setters ------------------------------------------------------------------------------

void WebClient_Class::setVorlage(const QString& v) {
    // A missing template file is only logged, under the Init_WebClient source, and not stored.
    // Once stored, the page file name is derived again from it.
    if (!file_exists(v)) {
        log_error(section() + QStringLiteral(" / Init_WebClient"),
                  QStringLiteral("Die Vorlage '") + v +
                      QStringLiteral("'für den WebClient existiert nicht !"));
        return;
    }
    vorlage_.set(section(), v);
    make_zieldatei();
}

void WebClient_Class::setZielpfad(const QString& v) {
    if (!folder_exists(v)) {
        log_error(section() + QStringLiteral(" / Init_WebClient"),
                  QStringLiteral("Der Zielpfad '") + v +
                      QStringLiteral("'für den WebClient existiert nicht !"));
        return;
    }
    zielpfad_.set(section(), v);
    make_zieldatei();
}

// Stores the name, but the next template or folder change replaces it in memory through
// make_zieldatei.
void WebClient_Class::setZieldatei(const QString& v) {
    zieldatei_.set(section(), v);
}

void WebClient_Class::setOption_Anzeige(qint16 v) {
    optionAnzeige_.set(section(), v);
}

void WebClient_Class::setOption_Adresse(qint16 v) {
    optionAdresse_.set(section(), v);
}

void WebClient_Class::setOption_Groesse(qint16 v) {
    optionGroesse_.set(section(), v);
}

void WebClient_Class::setGroesse_Breite(qint16 v) {
    groesseBreite_.set(section(), v);
}

void WebClient_Class::setGroesse_Hoehe(qint16 v) {
    groesseHoehe_.set(section(), v);
}

void WebClient_Class::setWithChat(bool v) {
    withChat_.set(section(), v);
}

void WebClient_Class::setAuto_generate(bool v) {
    autoGenerate_.set(section(), v);
}

void WebClient_Class::setAuto_upload(bool v) {
    autoUpload_.set(section(), v);
}

void WebClient_Class::setAuto_offline(bool v) {
    autoOffline_.set(section(), v);
}

void WebClient_Class::setFTPcloselog(bool v) {
    ftpCloselog_.set(section(), v);
}

void WebClient_Class::setFTPpassiv(bool v) {
    ftpPassiv_.set(section(), v);
}

void WebClient_Class::setFTPtls(bool v) {
    ftpTls_.set(section(), v);
}

void WebClient_Class::setFTPhost(const QString& v) {
    ftpHost_.set(section(), v);
}

void WebClient_Class::setFTPport(qint32 v) {
    ftpPort_.set(section(), v);
}

void WebClient_Class::setFTPuser(const QString& v) {
    ftpUser_.set(section(), v);
}

void WebClient_Class::setFTPoffline(const QString& v) {
    ftpOffline_.set(section(), v);
}

void WebClient_Class::setFTPquelle(const QString& v) {
    ftpQuelle_.set(section(), v);
}

void WebClient_Class::setFTPzielpfad(const QString& v) {
    ftpZielpfad_.set(section(), v);
}

void WebClient_Class::setFTPzieldatei(const QString& v) {
    ftpZieldatei_.set(section(), v);
}

// --- Operations ---------------------------------------------------------------------------

void WebClient_Class::make_zieldatei() {
    Trace trace(section(), QStringLiteral("make_zieldatei"));
    // Both in memory only, derived again at every start (their setters store them).
    zieldatei_.keep(webpage::page_file_name(vorlage_, WebcamName));
    ftpQuelle_.keep(path_join(zielpfad_, zieldatei_));
}

void WebClient_Class::init_Urls() {
    Trace trace(section(), QStringLiteral("init_Urls"));
    const EncoderView* e = encoder();
    if (!e) {
        trace.fail(QStringLiteral("Kein Encoder für ") + WebcamName);
        return;
    }
    const QString port = u':' + QString::number(e->Pull_Port());
    const Netzwerk& net = netzwerk();
    urlLokal_ = QStringLiteral("http://") + net.lokal_IP() + port;
    urlLan_ = QStringLiteral("http://") + net.LAN_Name() + port;
    urlInternet_ = QStringLiteral("http://") + net.akt_IP() + port;
}

qint32 WebClient_Class::chat_server_port() {
    // The port the server listens on (a lower one after a fallback), else the stored one.
    const qint32 listening = chat().ListenPort();
    // A listen port of 0 or less means the server is not listening; the stored port is used then,
    // 8079 if none is stored.
    return listening > 0 ? listening : kChatServerPort.read();
}

// Returns an empty string when there is no encoder; save_Zieldatei relies on that to keep the old
// page.
QString WebClient_Class::generate_aus_vorlage(const QString& text) {
    Trace trace(section(), QStringLiteral("generate_aus_vorlage"));
    EncoderView* e = encoder();
    if (!e) {
        trace.fail(QStringLiteral("Kein Encoder für ") + WebcamName);
        return QString();
    }
    webpage::PageValues v;
    v.webcamName = WebcamName;
    int height = 0;
    // A size option other than 0 uses the fixed size and stretches the video. Option 0 uses the
    // profile's video size and falls back to the capture size when the video width does not parse
    // to more than 0.
    if (optionGroesse_ != 0) {
        v.width = groesseBreite_;
        height = groesseHoehe_;
        v.stretch = true;
    } else {
        const ProfileInfo profile = e->profileInfo();
        if (profile_figure(profile.VideoWidth) > 0) {
            v.width = profile_figure(profile.VideoWidth);
            height = profile_figure(profile.VideoHeight);
        } else {
            v.width = profile_figure(profile.CaptureWidth);
            height = profile_figure(profile.CaptureHeight);
        }
    }
    v.controls = optionAnzeige_ == 0;
    v.soundOn = languages().text(kSoundOnText);
    // Example: height 240 gives 310 with the player's controls and 265 without them.
    v.height = height + (v.controls ? 70 : 25); // room for the player's controls

    if (on_air(*e)) {
        // Option 0 picks the local address, 1 the LAN address and 2 the internet address.
        switch (optionAdresse_) {
        case 0:
            v.address = urlLokal_;
            break;
        case 1:
            v.address = urlLan_;
            break;
        case 2:
            v.address = urlInternet_;
            break;
        default:
            break; // no address chosen: the placeholder stays
        }
        if (withChat_ && !v.address.isEmpty())
            v.chatAddress = v.address.left(v.address.lastIndexOf(u':') + 1) +
                            QString::number(chat_server_port()) + QStringLiteral("/login.html");
    } else {
        // Only the file name is used, because save_Zieldatei copies the offline video next to the
        // page.
        v.address = file_name_of(ftpOffline_);
        v.addressIsFile = true;
    }
    const QString page = webpage::fill_template(text, v);
    clear_statuspanel();
    return page;
}

// Reads the template as UTF-8 and writes the filled page followed by CRLF. An empty template is
// still written, as a page holding only the CRLF.
void WebClient_Class::save_Zieldatei() {
    Trace trace(section(), QStringLiteral("save_Zieldatei"));
    QFile templateFile(vorlage_);
    if (!templateFile.open(QIODevice::ReadOnly)) {
        trace.fail(QStringLiteral("Die Vorlage '") + vorlage_ +
                   QStringLiteral("' kann nicht gelesen werden: ") + templateFile.errorString());
        return;
    }
    const QString text = QString::fromUtf8(templateFile.readAll());
    const QString page = generate_aus_vorlage(text);
    if (page.isEmpty() && !text.isEmpty()) {
        trace.fail(QStringLiteral("Die Seite wurde nicht erzeugt; die alte bleibt."));
        return;
    }
    // Written beside and renamed over the old page: a full disk leaves the old one whole.
    const QString target = path_join(zielpfad_, zieldatei_);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(page.toUtf8()) < 0 || out.write("\r\n") < 0 ||
        !out.commit()) {
        trace.fail(QStringLiteral("Die Seite '") + target +
                   QStringLiteral("' kann nicht geschrieben werden: ") + out.errorString());
        return;
    }
    const QString offlineCopy = path_join(zielpfad_, file_name_of(ftpOffline_));
    // The video is copied only when no file of that name is in the target folder; an existing file
    // is never replaced.
    if (!file_exists(offlineCopy)) {
        QFile source(ftpOffline_);
        if (!source.copy(offlineCopy))
            trace.fail(QStringLiteral("Das Offline-Video '") + ftpOffline_ +
                       QStringLiteral("' kann nicht nach '") + offlineCopy +
                       QStringLiteral("' kopiert werden: ") + source.errorString());
    }
}

QString WebClient_Class::get_Scriptblock() {
    return webpage::script_block();
}

// Blocks until the keyring has decided on the password, then builds the login from the stored
// values, not from the window's fields.
FtpLogin WebClient_Class::ftp_login() {
    password_.wait_decided();
    FtpLogin login;
    login.server = ftpHost_;
    login.port = ftpPort_;
    login.user = ftpUser_;
    login.password = password_.value();
    login.passive = ftpPassiv_;
    login.tls = ftpTls_;
    return login;
}

// Uploads the local page derived in make_zieldatei. The offline video goes along only when asked
// for; otherwise an empty path is passed.
bool WebClient_Class::upload_page(bool withOfflineVideo) {
    Trace trace(section(), QStringLiteral("upload_page"));
    const SiteTransfer& transfer = site_transfer();
    if (!transfer.upload_File) {
        trace.fail(QStringLiteral("Kein FTP-Client vorhanden"));
        return false;
    }
    return transfer.upload_File(WebcamName, ftp_login(), ftpCloselog_, ftpQuelle_, ftpZielpfad_,
                                ftpZieldatei_, withOfflineVideo ? ftpOffline_ : QString());
}

// --- Window -------------------------------------------------------------------------------

WebClient_Class::Windows& WebClient_Class::windows() {
    // One set of hooks shared by all web clients; they stay empty until install_webclient_windows
    // sets them.
    static Windows w;
    return w;
}

void WebClient_Class::Show_WebClient() {
    log_status(section(), QStringLiteral("Öffne WebClient ..."));
    // The window opens only after authentication for protection number 15 and only when a show
    // hook is installed; otherwise nothing opens.
    if (verifiziere_authentification(kAdminWebClient) && windows().show) windows().show(*this);
    clear_statuspanel();
}

void WebClient_Class::Unload_WebClient() {
    log_status(QStringLiteral("WebClient Class"), QStringLiteral("Unload WebClient ..."));
    // Without an unload hook nothing is closed, but the status panel is still cleared.
    if (windows().unload) windows().unload(*this);
    clear_statuspanel();
}
