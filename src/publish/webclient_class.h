#pragma once

#include "core/encoder_partners.h"
#include "core/setting.h"
#include "core/webcam_identity.h"
#include "core/webclient_view.h"
#include "publish/ftp_password.h"
#include "publish/site_transfer.h"

#include <QObject>
#include <QString>

#include <functional>

class EncoderView;

// One webcam's viewer web page and its publication by FTP: the page's settings (section
// "WebClient_Class " + webcam name, also the source of its log lines), the webcam's three
// stream addresses, the page generated from a template, saved with the offline video into
// a local folder and uploaded through the webcam's FTP log window (site_transfer.h).
//
// The encoder knows it as its EncoderWebPage: it regenerates the page when it starts and
// stops and uploads it by the automation flags. The web client window edits everything.
//
// The network and system checks know it as its WebClientView (registered by Init_WebClient
// until it is destroyed).
//
// Every setter writes its key at once. The FTP password is kept by FtpPassword (keyring or
// settings file). GUI thread only.
class WebClient_Class : public QObject,
                        public WebcamIdentity,
                        public EncoderWebPage,
                        public WebClientView {
    Q_OBJECT
public:
    explicit WebClient_Class(QObject* parent = nullptr);
    ~WebClient_Class() override;

    // The settings section and log source: "WebClient_Class " + webcam name.
    QString section() const;
    QString webClientWebcam() const override { return WebcamName; }

    void Init_WebClient();

    // --- Stored properties ----------------------------------------------------------------
    QString Vorlage() const { return vorlage_; }
    // A file that does not exist is refused with an Error line; then make_zieldatei.
    void setVorlage(const QString& v);
    QString Zielpfad() const { return zielpfad_; }
    // A folder that does not exist is refused with an Error line; then make_zieldatei.
    void setZielpfad(const QString& v);
    QString Zieldatei() const { return zieldatei_; }
    void setZieldatei(const QString& v);
    qint16 Option_Anzeige() const { return optionAnzeige_; }
    void setOption_Anzeige(qint16 v);
    qint16 Option_Adresse() const override { return optionAdresse_; }
    void setOption_Adresse(qint16 v) override;
    qint16 Option_Groesse() const { return optionGroesse_; }
    void setOption_Groesse(qint16 v);
    qint16 Groesse_Breite() const { return groesseBreite_; }
    void setGroesse_Breite(qint16 v);
    qint16 Groesse_Hoehe() const { return groesseHoehe_; }
    void setGroesse_Hoehe(qint16 v);
    bool WithChat() const { return withChat_; }
    void setWithChat(bool v);
    bool auto_generate() const override { return autoGenerate_; }
    void setAuto_generate(bool v);
    bool auto_upload() const override { return autoUpload_; }
    void setAuto_upload(bool v);
    bool auto_offline() const override { return autoOffline_; }
    void setAuto_offline(bool v);
    bool FTPcloselog() const { return ftpCloselog_; }
    void setFTPcloselog(bool v);
    bool FTPpassiv() const { return ftpPassiv_; }
    void setFTPpassiv(bool v);
    // FTP over TLS, handed to the FTP calls as a flag.
    bool FTPtls() const { return ftpTls_; }
    void setFTPtls(bool v);
    QString FTPhost() const { return ftpHost_; }
    void setFTPhost(const QString& v);
    // 1 to 65535 (read as a 32-bit number: ports above 32767 exist).
    qint32 FTPport() const { return ftpPort_; }
    void setFTPport(qint32 v);
    QString FTPuser() const { return ftpUser_; }
    void setFTPuser(const QString& v);
    // The password, once the keyring has answered (waits at most its time limit); never
    // logged.
    QString FTPpass() {
        password_.wait_decided();
        return password_.value();
    }
    void setFTPpass(const QString& v) { password_.set(v); }
    const FtpPassword& passwordKeeper() const { return password_; }
    QString FTPoffline() const { return ftpOffline_; }
    void setFTPoffline(const QString& v);
    QString FTPquelle() const { return ftpQuelle_; }
    void setFTPquelle(const QString& v);
    QString FTPzielpfad() const { return ftpZielpfad_; }
    void setFTPzielpfad(const QString& v);
    QString FTPzieldatei() const { return ftpZieldatei_; }
    void setFTPzieldatei(const QString& v);

    // --- Addresses (not stored) -----------------------------------------------------------
    QString Url_lokal() const { return urlLokal_; }
    QString Url_LAN() const { return urlLan_; }
    QString Url_Internet() const { return urlInternet_; }

    // --- Operations -----------------------------------------------------------------------
    // Zieldatei from the template's extension and FTPquelle = Zielpfad + Zieldatei.
    void make_zieldatei();
    void init_Urls() override;
    // The page made from a template text; "" on failure (with an Error line).
    QString generate_aus_vorlage(const QString& text);
    // The page from Vorlage into Zielpfad, and the offline video beside it when missing.
    // A page that cannot be made or written leaves the page on disk as it was.
    void save_Zieldatei() override;
    // The reference block a template must contain.
    static QString get_Scriptblock();
    // The chat server's port for the page's chat block.
    static qint32 chat_server_port();
    // The FTP settings as one login (waits for the keyring like FTPpass).
    FtpLogin ftp_login();

    // Uploads FTPquelle to FTPzielpfad/FTPzieldatei through the webcam's FTP log window,
    // with FTPoffline as extra file when withOfflineVideo; false (Error line) when no FTP
    // client is installed. Waits for the keyring's answer about the password first.
    bool upload_page(bool withOfflineVideo) override;

    // The web client window (opened and closed through the window library's functions).
    void Show_WebClient();
    void Unload_WebClient() override;

    // The window library's side of Show_WebClient and Unload_WebClient.
    struct Windows {
        std::function<void(WebClient_Class&)> show; // make if needed, tag, init, show, focus
        std::function<void(WebClient_Class&)> unload;
    };
    static Windows& windows();

private:
    EncoderView* encoder() const;
    QString defaultVorlage() const;
    QString defaultZielpfad() const;

    // Until Init_WebClient the declared defaults (the paths empty).
    Stored<QString> vorlage_;
    Stored<QString> zielpfad_;
    Stored<QString> zieldatei_;
    Stored<qint16> optionAnzeige_;
    Stored<qint16> optionAdresse_;
    Stored<qint16> optionGroesse_;
    Stored<qint16> groesseBreite_;
    Stored<qint16> groesseHoehe_;
    Stored<bool> withChat_;
    Stored<bool> autoGenerate_;
    Stored<bool> autoUpload_;
    Stored<bool> autoOffline_;
    Stored<bool> ftpCloselog_;
    Stored<bool> ftpPassiv_;
    Stored<bool> ftpTls_;
    Stored<QString> ftpHost_;
    Stored<qint32> ftpPort_;
    Stored<QString> ftpUser_;
    Stored<QString> ftpOffline_;
    Stored<QString> ftpQuelle_;
    Stored<QString> ftpZielpfad_;
    Stored<QString> ftpZieldatei_;
    FtpPassword password_;

    QString urlLokal_;
    QString urlLan_;
    QString urlInternet_;
};
