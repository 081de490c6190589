#pragma once

#include "publish/ftp_account.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslSocket>
#include <QString>

#include <memory>

class Ftp_Class;

// One line of the FTP protocol list.
struct FtpProtocolEntry {
    QString date; // "dd.MM.yyyy hh:mm:ss"
    QString what;
};

// The publication of one webcam's site by FTP: the connection test and the upload of the
// page (ASCII) with an optional extra file (binary, under its own name), on the webcam's
// own FTP client.
//
// It runs without any window (the encoder's automatic upload); the FTP log window, when
// there is one, follows its signals: an operation shows the window (operationStarted),
// the protocol list (every command, reply and state of the client; a line equal to the
// one before it is not repeated), the status text, and at its end hides the window or
// enables its OK (operationEnded). Every protocol line is also a Debug line
// "FTPmsg: <line>". Log source: "FTP_Log <webcam name>".
//
// One operation at a time: a call while one runs is refused with an Error line (it would
// cut off the running one). GUI thread only; the operations let events run.
class FtpUpload : public QObject {
    Q_OBJECT
public:
    explicit FtpUpload(QObject* parent = nullptr);
    ~FtpUpload() override;

    // Creates the client (time-out 20 s, owner name = the webcam's) on the two sockets.
    void init_FTPLog(const QString& webcamName, int webcamIndex);

    // Logs in and out again; true when the login succeeded. closeAfter: the window hides
    // at the end, else it stays with OK enabled.
    bool test_connect(const FtpAccount& account, bool closeAfter);
    // Uploads localFile as remoteFolder/remoteName and, when extraFile is not empty and
    // the page went up, extraFile under its own name; true when everything succeeded.
    bool upload_File(const FtpAccount& account, bool closeAfter, const QString& localFile,
                     const QString& remoteFolder, const QString& remoteName,
                     const QString& extraFile);

    QString logName() const { return QStringLiteral("FTP_Log ") + webcamName_; }
    QString webcamName() const { return webcamName_; }
    const QList<FtpProtocolEntry>& protocol() const { return protocol_; }
    // Adds a line to the protocol list (every event of the client ends here): Debug
    // "FTPmsg: " + text, and an entry unless the last entry says the same.
    void add_protocol_line(const QString& text);
    void clear_protocol();
    QString status() const { return status_; }
    bool running() const { return running_; }
    Ftp_Class* client() const { return client_.get(); }

    // The pause between the steps of an operation (1000 ms); tests shorten it.
    void setPauseMs(int ms) { pauseMs_ = ms; }
    // Authorities trusted besides the system's (tests).
    void setExtraCaCertificates(const QList<QSslCertificate>& authorities);

signals:
    void protocolAdded(const FtpProtocolEntry& entry);
    void protocolCleared();
    void statusChanged(const QString& text);
    void operationStarted();
    void operationEnded(bool closeAfter);

private:
    void set_status(const QString& text);
    void pause();
    void debug_error();
    // Error lines for an error the client raised; true when there was one.
    bool report_raised(const QString& operation);
    bool begin(const QString& operation);

    QString webcamName_;
    int webcamIndex_ = 0;
    QSslSocket ftp1_; // control connection
    QSslSocket ftp2_; // data connection
    std::unique_ptr<Ftp_Class> client_;
    QList<QSslCertificate> extraAuthorities_;
    QList<FtpProtocolEntry> protocol_;
    QString status_;
    int pauseMs_ = 1000;
    bool running_ = false;
};
