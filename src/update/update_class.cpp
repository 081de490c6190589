/*
 * Fetches a release from an update server over HTTP or over anonymous passive FTP, as useFtp_
 * chooses: the version file, the program's size, and the program with its signature, all stored in
 * the Update subfolder of the working path. get_Server_Version and GetFileSize start an
 * asynchronous fetch and wait in the event loop for its answer; FTP answers at once. Over FTP,
 * DoDownload fetches both files in one call. Over HTTP it only starts a raw socket transfer of the
 * program and chains the signature after it. Both paths report through Start, Progress, Finished
 * and Error. The FTP size from GetFileSize is kept for DoDownload's limit check. httpRun_ and
 * httpDone_ stop late socket events of an ended transfer from acting.
 */
#include "update/update_class.h"

#include "core/event_wait.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "network/page_fetch.h"
#include "platform/program_folder.h"
#include "publish/ftp_class.h"
#include "update/update_signature.h"
#include "update/update_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace {

const QString kOwner = QStringLiteral("Update_Class");
const QString kFtpSource = QStringLiteral("FTP_UPDATE");
const QString kFtpErrorSource = QStringLiteral("FTP-Update");
constexpr int kNoServerText = 80;
constexpr qint16 kFtpTimeoutSeconds = 20;
// An e-mail-style anonymous password of nine characters.
const QString kAnonymousPassword = QStringLiteral("tavi@tavi");

QString update_folder() {
    return working_path(QStringLiteral("Update"));
}

// host and port of "host[:port]".
QUrl server_url(const QString& server, int defaultPort) {
    QUrl url(QStringLiteral("http://") + server);
    if (url.port() < 0) url.setPort(defaultPort);
    return url;
}

// Why the last operation of the FTP client failed.
QString ftp_problem(Ftp_Class& ftp) {
    // An error the client raised itself is preferred; otherwise the description of its last error
    // code is used.
    if (const auto raised = ftp.takeRaisedError()) return raised->description;
    return ftp.GetFtpErrorDescription(ftp.FtpGetLastError());
}

} // namespace

Update_Class::Update_Class(QObject* parent)
    : QObject(parent),
      exeName_(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()),
      downloadLimit_(kMaxUpdateProgramBytes), idle_(new QTimer(this)) {
    // The timer is single-shot and restarted by every data arrival, so it measures the server's
    // silence, not the length of the whole transfer.
    idle_->setSingleShot(true);
    connect(idle_, &QTimer::timeout, this, [this] {
        httpGiveUp(QStringLiteral("mSockCtrl_DataArrival"),
                   QStringLiteral("no data from the update server for %1 ms").arg(httpTimeoutMs_));
    });
}

Update_Class::~Update_Class() {
    // terminating_ is set first: aborting the socket can still reach the handlers, and raise then
    // emits no Error from an object being destroyed.
    terminating_ = true;
    idle_->stop();
    if (sock_) sock_->abort();
    if (ftp_) ftp_->BreakeConnection();
}

void Update_Class::setServer(const QString& server) {
    server_ = server.isEmpty() ? QStringLiteral("-") : server;
}

QString Update_Class::localProgram() const {
    return update_folder() + QLatin1Char('/') + programFileName();
}

QString Update_Class::localSignature() const {
    return update_folder() + QLatin1Char('/') + signatureFileName();
}

void Update_Class::raise(const QString& funktion, const QString& text) {
    if (!terminating_) emit Error(funktion, text);
}

QString Update_Class::url(const QString& file) const {
    return QStringLiteral("http://") + server_ + QLatin1Char('/') + file;
}

void Update_Class::set_winsock() {
    Trace trace(kOwner, QStringLiteral("set_winsock"));
    if (!sock_) sock_ = new QTcpSocket(this);
}

void Update_Class::set_winsock_ftp() {
    Trace trace(kOwner, QStringLiteral("set_winsock_ftp"));
    // Each call replaces the FTP client and both its sockets. The login is always anonymous and
    // passive, and ftpOpen replaces this port 21 with the one from the server setting.
    ftpControl_ = std::make_unique<QSslSocket>();
    ftpData_ = std::make_unique<QSslSocket>();
    ftp_ = std::make_unique<Ftp_Class>();
    ftp_->setTimeout(kFtpTimeoutSeconds);
    ftp_->setWindowHandle(this);
    ftp_->setOwnerName(QStringLiteral("Update"));
    ftp_->init_FTP(ftpControl_.get(), ftpData_.get());
    ftp_->setPassiveMode(true);
    ftp_->setUsername(QStringLiteral("anonymous"));
    ftp_->setPassword(kAnonymousPassword);
    ftp_->setFTPport(21);
    connect(ftp_.get(), &Ftp_Class::SessionProtocolMessage, this,
            [](const QString& message, int) { log_debug(kFtpSource, message); });
    connect(ftp_.get(), &Ftp_Class::StateChanged, this,
            [](int state) { log_debug(kFtpSource, QString::number(state)); });
    // Only the program's bytes are reported, against the size GetFileSize read from the listing;
    // signaturePart_ hides the signature's progress.
    connect(ftp_.get(), &Ftp_Class::DownloadProgress, this, [this](qint64 bytes) {
        if (!signaturePart_) emit Progress(bytes, ftpFileSize_);
    });
}

bool Update_Class::ftpOpen(const QString& funktion) {
    if (!ftp_) set_winsock_ftp();
    // Any running call and any earlier connection end first, so each operation starts on a new
    // connection to the current server.
    ftp_->CancelAnyCall();
    ftp_->CloseConnection();
    const QUrl server = server_url(server_, 21);
    ftp_->setFtpServer(server.host());
    ftp_->setFTPport(server.port());
    if (ftp_->Connect() && ftp_->SetCurrentDirectory(ftpDirectory_)) return true;
    // A failure to connect or to enter ftpDirectory_ is logged in detail, but Error carries only
    // the general no-server text.
    log_debug(kFtpErrorSource, ftp_->GetFtpErrorDescription(ftp_->FtpGetLastError()));
    raise(funktion, languages().text(kNoServerText));
    return false;
}

QString Update_Class::waitFor(void (Update_Class::*fetch)(Answer), const QString& failed) {
    // The answer lives in a shared pointer, so the callback writes to valid storage even if it
    // runs after the wait has ended. A wait that ends without an answer returns failed.
    auto answer = std::make_shared<std::optional<QString>>();
    (this->*fetch)([answer](const QString& text) { *answer = text; });
    // Every transfer ends within its own time limit.
    EventWait::until(kOwner, [answer] { return answer->has_value(); });
    return answer->value_or(failed);
}

QString Update_Class::get_Server_Version() {
    Trace trace(kOwner, QStringLiteral("get_Server_Version"));
    return waitFor(&Update_Class::fetchServerVersion, QString());
}

// Over FTP, done is called at once. Over HTTP, it is called from the page fetch's callback, and an
// empty version is also raised, with the fetch's problem or "no version file".
void Update_Class::fetchServerVersion(Answer done) {
    if (useFtp_) {
        done(ftpServerVersion());
        return;
    }
    fetch_page_async(
        url(versionFileName()), httpTimeoutMs_, this,
        [this, done = std::move(done)](const PageFetch& page) {
            const QString version =
                page.problem.isEmpty() ? version_from_file(page.body.toUtf8()) : QString();
            if (version.isEmpty())
                raise(QStringLiteral("get_Server_Version"),
                      page.problem.isEmpty() ? QStringLiteral("no version file") : page.problem);
            done(version);
        });
}

QString Update_Class::ftpServerVersion() {
    QDir().mkpath(update_folder());
    const QString local = update_folder() + QLatin1Char('/') + versionFileName();
    // The old local copy goes first, so a failed download cannot leave a stale version to be read.
    QFile::remove(local);
    if (!ftpOpen(QStringLiteral("get_Server_Version"))) return QString();
    ftp_->setDownloadLimit(kMaxVersionFileBytes);
    if (!ftp_->DownloadFile(versionFileName(), local, 0, 0)) {
        // Whatever came of a failed download (a part, or more than a version file holds)
        // is no version.
        const QString problem = ftp_problem(*ftp_);
        QFile::remove(local);
        ftp_->BreakeConnection();
        raise(QStringLiteral("get_Server_Version"), problem);
        return QString();
    }
    log_debug(kFtpSource, QStringLiteral("get_Server_Version sucessful"));
    QFile file(local);
    // Reading is capped at the same limit as the download. A file that cannot be opened gives an
    // empty version without an Error.
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return version_from_file(file.read(kMaxVersionFileBytes));
}

QString Update_Class::GetFileSize() {
    Trace trace(kOwner, QStringLiteral("GetFileSize"));
    return waitFor(&Update_Class::fetchFileSize, QStringLiteral("0"));
}

void Update_Class::fetchFileSize(Answer done) {
    if (useFtp_) {
        done(ftpFileSize());
        return;
    }
    if (!sizeManager_) sizeManager_ = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(url(programFileName()))};
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Update Check"));
    // AlwaysNetwork keeps a cached answer from giving an older program's size.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // The transfer timeout ends a silent server's answer.
    request.setTransferTimeout(httpTimeoutMs_);
    QNetworkReply* reply = sizeManager_->head(request);
    // The reply goes with the manager, and the manager with this object.
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        reply->deleteLater();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Only a 200 answer with a Content-Length counts. Any other answer gives "0", with the
        // reply's error text or, when there was no network error, "no Content-Length".
        if (reply->error() != QNetworkReply::NoError || status != 200 || !length.isValid()) {
            raise(QStringLiteral("GetFileSize"), reply->error() != QNetworkReply::NoError
                                                     ? reply->errorString()
                                                     : QStringLiteral("no Content-Length"));
            done(QStringLiteral("0"));
            return;
        }
        done(QString::number(length.toLongLong()));
    });
}

QString Update_Class::ftpFileSize() {
    if (!ftpOpen(QStringLiteral("GetFileSize"))) return QStringLiteral("0");
    if (!ftp_->EnumFiles()) return QStringLiteral("0");
    // The size comes from the directory listing and is kept for DoDownload's limit check; a size
    // that is not a number becomes 0.
    const QString size = ftp_->get_Filesize(programFileName());
    ftpFileSize_ = size.toLongLong();
    log_debug(kFtpSource, QStringLiteral("GetFileSize sucessful"));
    return size;
}

bool Update_Class::DoDownload() {
    Trace trace(kOwner, QStringLiteral("DoDownload"));
    QDir().mkpath(update_folder());
    // Both old files go first, so a failed download never leaves a program beside an older
    // signature.
    QFile::remove(localProgram());
    QFile::remove(localSignature());
    // Over FTP the whole download runs in this call, which returns its result. Over HTTP this
    // returns true once the connection is started, and the result comes later through Finished or
    // Error.
    if (useFtp_) {
        signaturePart_ = false;
        if (!ftpOpen(QStringLiteral("DoDownload"))) return false;
        // The size the listing announced (GetFileSize) decides before anything is fetched.
        if (ftpFileSize_ > downloadLimit_) {
            ftp_->BreakeConnection();
            raise(QStringLiteral("DoDownload"),
                  QStringLiteral("the server announces %1 bytes, more than the %2 allowed")
                      .arg(ftpFileSize_)
                      .arg(downloadLimit_));
            return false;
        }
        emit Start();
        // The problem is read before the connection is broken. Both files are removed, so no
        // program stays without its signature.
        const auto fail = [this](const QString& prefix) {
            const QString problem = ftp_problem(*ftp_);
            removeDownload();
            ftp_->BreakeConnection();
            raise(QStringLiteral("DoDownload"), prefix + problem);
            return false;
        };
        ftp_->setDownloadLimit(downloadLimit_);
        if (!ftp_->DownloadFile(programFileName(), localProgram(), 1, 0)) return fail(QString());
        // While the signature loads, its progress is not reported and its size is capped at the
        // signature limit instead of the program's.
        signaturePart_ = true;
        ftp_->setDownloadLimit(kMaxSignatureFileBytes);
        const bool signature = ftp_->DownloadFile(signatureFileName(), localSignature(), 1, 0);
        signaturePart_ = false;
        if (!signature) return fail(QStringLiteral("no signature: "));
        log_debug(kFtpSource, QStringLiteral("DoDownload sucessful"));
        emit Finished();
        return true;
    }
    // A new run number makes any signature step still scheduled from an earlier HTTP download
    // return without starting.
    ++httpRun_;
    if (!startHttp(programFileName(), localProgram(), false)) return false;
    emit Start();
    return true;
}

// Splits server and file at the first slash. For example, server "host:8080/up" with file "x"
// gives host_ "host:8080" and path_ "/up/x"; a server without a slash gives path_ "/x".
bool Update_Class::startHttp(const QString& file, const QString& local, bool signature) {
    const QString full = server_ + QLatin1Char('/') + file;
    const qsizetype slash = full.indexOf(QLatin1Char('/'));
    host_ = full.left(slash);
    path_ = full.mid(slash);
    localFile_ = local;
    signaturePart_ = signature;
    httpDone_ = false;
    reader_ = HttpResponseReader(signature ? kMaxSignatureFileBytes : downloadLimit_);
    if (sock_) {
        // The old socket is disconnected from this before the abort, so its last signals do not
        // reach the handlers of the new transfer; it is deleted later, not at once.
        sock_->disconnect(this);
        sock_->abort();
        sock_->deleteLater();
    }
    sock_ = new QTcpSocket(this);
    connect(sock_, &QTcpSocket::connected, this, &Update_Class::httpConnected);
    connect(sock_, &QTcpSocket::readyRead, this, &Update_Class::httpData);
    connect(sock_, &QTcpSocket::disconnected, this, &Update_Class::httpClosed);
    connect(sock_, &QTcpSocket::errorOccurred, this, &Update_Class::httpFailed);
    const QUrl server = server_url(host_, 80);
    if (server.host().isEmpty()) {
        raise(QStringLiteral("DoDownload"), QStringLiteral("no update server"));
        return false;
    }
    sock_->connectToHost(server.host(), quint16(server.port()));
    idle_->start(httpTimeoutMs_);
    return true;
}

void Update_Class::httpConnected() {
    // A plain HTTP/1.1 GET. Connection: close lets the server end the answer by closing, and the
    // Host header carries the port whenever the setting has one.
    const QByteArray request = "GET " + path_.toUtf8() + " HTTP/1.1\r\nHost: " + host_.toUtf8() +
                               "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    if (sock_->write(request) != request.size())
        httpGiveUp(QStringLiteral("DoDownload"), sock_->errorString());
}

void Update_Class::httpGiveUp(const QString& funktion, const QString& text) {
    // Each transfer gives up at most once; later errors, closes or timeouts of the same transfer
    // do nothing.
    if (httpDone_) return;
    httpDone_ = true;
    idle_->stop();
    if (sock_) sock_->abort();
    // Both files are removed, so no broken program or signature is left behind.
    removeDownload();
    raise(funktion, text);
}

void Update_Class::removeDownload() {
    QFile::remove(localProgram());
    QFile::remove(localSignature());
}

void Update_Class::httpData() {
    if (httpDone_) return;
    // Restarting the timer on each arrival lets a long download run for as long as data keeps
    // coming.
    idle_->start(httpTimeoutMs_);
    const HttpResponseReader::Piece piece = reader_.feed(sock_->readAll());
    if (!piece.problem.isEmpty()) {
        httpGiveUp(QStringLiteral("mSockCtrl_DataArrival"), piece.problem);
        return;
    }
    if (!piece.body.isEmpty()) {
        // The file is opened for appending for each piece, so the body grows across arrivals.
        // DoDownload removed the old files beforehand.
        QFile file(localFile_);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) ||
            file.write(piece.body) != piece.body.size()) {
            httpGiveUp(QStringLiteral("mSockCtrl_DataArrival"), file.errorString());
            return;
        }
        if (!signaturePart_) emit Progress(reader_.received(), reader_.contentLength());
    }
    // The whole announced body is here: whatever the server would still send is not read.
    if (reader_.complete()) httpFileDone();
}

void Update_Class::httpClosed() {
    if (httpDone_) return;
    // Data can arrive together with the close. If it completes the body, httpData ends the file
    // and the check below returns.
    httpData(); // what arrived with the close
    if (httpDone_) return;
    // Otherwise the body is short, for example "download incomplete: 500 of 1000 bytes".
    httpGiveUp(QStringLiteral("mSockCtrl_Close"),
               QStringLiteral("download incomplete: %1 of %2 bytes")
                   .arg(reader_.received())
                   .arg(reader_.contentLength()));
}

void Update_Class::httpFileDone() {
    httpDone_ = true;
    idle_->stop();
    // Disconnecting before the abort keeps it from reaching httpClosed or httpFailed as a failure.
    sock_->disconnect(this);
    sock_->abort();
    if (!signaturePart_) {
        // The signature comes the same way, once this socket's report has ended.
        QTimer::singleShot(0, this, [this, run = httpRun_] {
            if (run != httpRun_) return; // cancelled or started again meanwhile
            startHttp(signatureFileName(), localSignature(), true);
        });
        return;
    }
    // Finished comes only after the signature, so both files are present when it is emitted.
    emit Finished();
}

void Update_Class::httpFailed() {
    // The server closing the connection is the normal end of the answer.
    if (sock_->error() == QAbstractSocket::RemoteHostClosedError) return;
    // Any other socket error ends the transfer; the close itself is handled by httpClosed.
    httpGiveUp(QStringLiteral("DoDownload"), sock_->errorString());
}

void Update_Class::cancel_download() {
    // Cancelling raises no Error and leaves the files as they are. The new run number stops a
    // pending signature step, and httpDone_ makes later socket events return.
    ++httpRun_;
    httpDone_ = true;
    idle_->stop();
    if (sock_) sock_->abort();
    if (ftp_) {
        ftp_->CancelAnyCall();
        ftp_->BreakeConnection();
    }
}
