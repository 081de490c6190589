#pragma once

#include "update/http_response_reader.h"
#include "update/release_layout.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class Ftp_Class;
class QSslSocket;
class QTcpSocket;
class QTimer;
class QNetworkAccessManager;

// The online update's network work: the version published on an update server, the size
// of the update program, and its download into the folder "Update" of the program folder
// together with its detached signature (exe + "_Update.exe.sig"), which decides whether
// it may run (update_launch.h).
//
// Two modes: HTTP with an own socket (the download runs in the background and reports
// through the events), or FTP with the program's FTP client (every call runs to its end
// while events keep running). Server is "host" or "host:port" (HTTP 80, FTP 21).
//
// Everything a server sends is bounded: the update program by download_limit() (512 MB
// unless set lower), its signature and the version file by a few kilobytes. A larger size
// the server announces (HTTP Content-Length; the FTP listing or 150 reply) is refused
// before anything is written, and a transfer that passes the limit anyway stops there. An
// HTTP download that brings nothing for the HTTP time-out ends as well. A failed download
// leaves neither the program nor its signature behind.
//
// Events: Start, Progress(bytes so far, size), Finished (the program and its signature
// are on disk), Error(operation, text). GUI thread only.
class Update_Class : public QObject {
    Q_OBJECT
public:
    explicit Update_Class(QObject* parent = nullptr);
    ~Update_Class() override;

    QString Server() const { return server_; }
    // "" is stored as "-".
    void setServer(const QString& server);
    QString FtpDirectory() const { return ftpDirectory_; }
    void setFtpDirectory(const QString& dir) { ftpDirectory_ = dir; }
    bool UseFtp() const { return useFtp_; }
    void setUseFtp(bool on) { useFtp_ = on; }
    // The executable's name without extension, which names the published files (the
    // running program's by default).
    QString ExeName() const { return exeName_; }
    void setExeName(const QString& name) { exeName_ = name; }

    // The published files and where the download puts them.
    QString versionFileName() const { return release_version_file(exeName_); }
    QString programFileName() const { return release_program_file(exeName_); }
    QString signatureFileName() const { return release_signature_file(exeName_); }
    QString localProgram() const;
    QString localSignature() const;

    // Creates the HTTP socket; Error("set_winsock", …) on failure.
    void set_winsock();
    // Creates the FTP client on its own two sockets: time-out 20 s, owner name "Update",
    // passive mode, anonymous login, port 21.
    void set_winsock_ftp();

    using Answer = std::function<void(const QString&)>;

    // The published version, "" (with an Error event) when it cannot be had.
    QString get_Server_Version();
    // The update program's size in bytes as text, "0" (with an Error event) on failure.
    QString GetFileSize();
    // The same two without waiting: HTTP answers done from the event loop, with the same
    // time limit and bounds, and not at all once this object is gone; FTP runs the
    // transfer first (the FTP client's calls run to their end) and then calls done.
    void fetchServerVersion(Answer done);
    void fetchFileSize(Answer done);
    // HTTP: starts the download (true when started). FTP: performs it (true when done).
    bool DoDownload();
    // Stops whatever runs; failures ignored.
    void cancel_download();

    // The largest update program taken, in bytes.
    qint64 download_limit() const { return downloadLimit_; }
    void set_download_limit(qint64 bytes) { downloadLimit_ = bytes; }

    // Seams for tests: the time an HTTP request may take (also the longest pause of an
    // HTTP download).
    void set_http_timeout_ms(int ms) { httpTimeoutMs_ = ms; }
    Ftp_Class* ftp() const { return ftp_.get(); }

signals:
    void Start();
    void Progress(qint64 bytesLoaded, qint64 fileSize);
    void Finished();
    void Error(const QString& funktion, const QString& errorstring);

private:
    void raise(const QString& funktion, const QString& text);
    QString url(const QString& file) const;
    // HTTP download of one file over the own socket.
    bool startHttp(const QString& file, const QString& local, bool signature);
    void httpConnected();
    void httpData();
    void httpClosed();
    void httpFailed();
    // The running HTTP download has failed: the socket closes, the files go, Error.
    void httpGiveUp(const QString& funktion, const QString& text);
    // One file of the HTTP download is whole: the signature follows, or Finished.
    void httpFileDone();
    // Removes what a download has written so far.
    void removeDownload();
    // FTP: connect and change into FtpDirectory; false with the Debug line and Error(T80).
    bool ftpOpen(const QString& funktion);
    QString ftpServerVersion();
    QString ftpFileSize();
    // Waits (through EventWait) for the answer of one of the asynchronous forms.
    QString waitFor(void (Update_Class::*fetch)(Answer), const QString& failed);

    QString server_ = QStringLiteral("-");
    QString ftpDirectory_;
    bool useFtp_ = false;
    QString exeName_;
    int httpTimeoutMs_ = 15000;
    qint64 downloadLimit_;

    QTcpSocket* sock_ = nullptr;
    std::unique_ptr<QSslSocket> ftpControl_;
    std::unique_ptr<QSslSocket> ftpData_;
    std::unique_ptr<Ftp_Class> ftp_;
    qint64 ftpFileSize_ = 0;

    // The running HTTP download.
    QString host_;
    QString path_;
    QString localFile_;
    bool signaturePart_ = false;
    bool httpDone_ = false;
    quint64 httpRun_ = 0; // counts the HTTP downloads begun and cancelled
    HttpResponseReader reader_;
    QTimer* idle_ = nullptr; // no data for the HTTP time-out: the download ends
    QNetworkAccessManager* sizeManager_ = nullptr; // the HEAD requests of fetchFileSize
    bool terminating_ = false;
};
