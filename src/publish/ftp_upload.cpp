/*
 * Runs a connection test or the upload of a file, plus an optional extra file, for one webcam
 * through an Ftp_Class client, and keeps a protocol of the client's events and a status text for
 * the windows. init_FTPLog must come first: it creates the client and routes its signals into
 * add_protocol_line. begin() and running_ allow one operation at a time per object. Each operation
 * clears the protocol, emits operationStarted, drops any earlier call and connection, applies the
 * account, and ends with BreakeConnection, operationEnded and running_ set back to false.
 */
#include "publish/ftp_upload.h"

#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "publish/ftp_class.h"
#include "publish/ftp_event_texts.h"

#include <QDateTime>

namespace {

constexpr qint16 kTimeoutSeconds = 20;
constexpr int kPleaseWait = 57; // language text "Bitte warten ..."

// The extra file's name on the server: the part after the last folder separator.
QString remote_name_of(const QString& path) {
    // Whichever separator comes last counts; with neither, slash is -1 and the whole path is kept,
    // so "C:\cam\extra.txt" gives "extra.txt".
    const qsizetype slash = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

} // namespace

FtpUpload::FtpUpload(QObject* parent) : QObject(parent) {}

FtpUpload::~FtpUpload() = default;

void FtpUpload::init_FTPLog(const QString& webcamName, int webcamIndex) {
    webcamName_ = webcamName;
    webcamIndex_ = webcamIndex;
    Trace trace(logName(), QStringLiteral("init_FTPLog"));
    // Each call creates a new client, and the signal connections below are made to that new
    // client.
    client_ = std::make_unique<Ftp_Class>();
    client_->setTimeout(kTimeoutSeconds);
    client_->setWindowHandle(this);
    client_->setOwnerName(webcamName);
    client_->setExtraCaCertificates(extraAuthorities_);
    client_->init_FTP(&ftp1_, &ftp2_);

    Ftp_Class* c = client_.get();
    connect(c, &Ftp_Class::SessionProtocolMessage, this,
            [this](const QString& message, int) { add_protocol_line(message); });
    // The lambda reads CurrentDirectory when the state arrives, so the protocol line shows the
    // folder of that moment.
    connect(c, &Ftp_Class::StateChanged, this, [this, c](int state) {
        add_protocol_line(ftp_state_text(state, c->CurrentDirectory()));
    });
    connect(c, &Ftp_Class::ListingDataArrived, this,
            [this](qint64 bytes) { add_protocol_line(ftp_listing_text(bytes)); });
    connect(c, &Ftp_Class::UploadProgress, this,
            [this](qint64 bytes) { add_protocol_line(ftp_upload_text(bytes)); });
}

void FtpUpload::setExtraCaCertificates(const QList<QSslCertificate>& authorities) {
    extraAuthorities_ = authorities;
    // Before init_FTPLog there is no client; the authorities are kept and handed over when
    // init_FTPLog creates it.
    if (client_) client_->setExtraCaCertificates(authorities);
}

void FtpUpload::add_protocol_line(const QString& text) {
    // The entry first: the Debug line runs pending events, and lines those add come after.
    const bool repeated = !protocol_.isEmpty() && protocol_.last().what == text;
    // An entry equal to the last one is not added again, but the debug line is still written every
    // time.
    if (!repeated) {
        protocol_.append({languages().date_time_text(QDateTime::currentDateTime()), text});
        emit protocolAdded(protocol_.last());
    }
    log_debug(logName(), QStringLiteral("FTPmsg: ") + text);
}

void FtpUpload::clear_protocol() {
    protocol_.clear();
    emit protocolCleared();
}

void FtpUpload::set_status(const QString& text) {
    status_ = text;
    emit statusChanged(text);
}

void FtpUpload::pause() {
    wait_with_events(pauseMs_);
}

void FtpUpload::debug_error() {
    log_debug(logName(),
              QStringLiteral("FTPerror: ") + QString::number(client_->FtpGetLastError()));
}

bool FtpUpload::report_raised(const QString& operation) {
    const std::optional<FtpRaisedError> raised = client_->takeRaisedError();
    // Returns true only when the client reports a raised error; callers then skip pauses and their
    // closing status texts.
    if (!raised) return false;
    log_error(logName() + QStringLiteral(" / ") + operation, raised->description);
    log_error(logName() + QStringLiteral(" / extendedLog:"),
              QString::number(client_->FtpGetLastError()));
    return true;
}

bool FtpUpload::begin(const QString& operation) {
    if (!client_) {
        log_error(logName() + QStringLiteral(" / ") + operation,
                  QStringLiteral("init_FTPLog wurde nicht aufgerufen."));
        return false;
    }
    if (running_) {
        log_error(logName() + QStringLiteral(" / ") + operation,
                  QStringLiteral("Eine andere FTP-Übertragung läuft noch."));
        return false;
    }
    running_ = true;
    return true;
}

bool FtpUpload::test_connect(const FtpAccount& account, bool closeAfter) {
    const QString operation = QStringLiteral("test_connect");
    if (!begin(operation)) return false;
    log_debug(logName(), QStringLiteral("Start test_connect"));
    clear_protocol();
    set_status(languages().text(kPleaseWait));
    emit operationStarted();

    // Any earlier call and connection end first, so the account is applied before a new Connect.
    client_->CancelAnyCall();
    client_->CloseConnection();
    apply_account(*client_, account);
    bool connected = client_->Connect();
    const bool raised = report_raised(operation);
    // The pause follows only a Connect without a raised error; BreakeConnection runs in every
    // case.
    if (!raised) pause();
    client_->BreakeConnection();
    emit operationEnded(closeAfter);
    // A raised error makes the result false and leaves the status at the "please wait" text set
    // above.
    if (raised) {
        connected = false;
    } else {
        set_status(connected ? QStringLiteral("Connection zum FTP-Server: Ok.")
                             : QStringLiteral("Connection zum FTP-Server: Fehler."));
        log_debug(logName(), QStringLiteral("Ende test_connect"));
    }
    running_ = false;
    return connected;
}

bool FtpUpload::upload_File(const FtpAccount& account, bool closeAfter, const QString& localFile,
                            const QString& remoteFolder, const QString& remoteName,
                            const QString& extraFile) {
    // The operation's name lists both files even when extraFile is empty.
    const QString files = localFile + QStringLiteral(" und ") + extraFile;
    const QString operation = QStringLiteral("upload_File ") + files;
    if (!begin(operation)) return false;
    log_debug(logName(), QStringLiteral("Start upload_File ") + files);
    log_status(logName(), QStringLiteral("Upload File on Server: ") + account.server);
    bool result = true;
    bool raised = false;

    clear_protocol();
    set_status(languages().text(kPleaseWait));
    emit operationStarted();
    client_->CancelAnyCall();
    client_->CloseConnection();
    apply_account(*client_, account);

    const bool connected = client_->Connect();
    raised = report_raised(operation);
    if (!raised) {
        debug_error();
        pause();
    }
    if (raised) {
        result = false;
    } else if (connected) {
        set_status(QStringLiteral("Connection: Ok."));
        const bool changed = client_->SetCurrentDirectory(remoteFolder);
        debug_error();
        pause();
        if (changed) {
            set_status(QStringLiteral("Verzeichnisswechel: Ok."));
            // The main file goes with mode 0 and the extra file with mode 1, both from offset 0,
            // under the names given into the folder just entered.
            bool uploaded = client_->UploadFile(localFile, remoteName, 0, 0);
            debug_error();
            raised = report_raised(operation);
            if (uploaded) {
                set_status(QStringLiteral("Upload: Ok."));
            } else {
                set_status(QStringLiteral("Upload: Fehler."));
                log_error(logName(), QStringLiteral("Fehler beim Upload der Datei: ") + localFile);
                result = false;
            }
            // The extra file is sent only after the main one succeeded without a raised error,
            // under its own file name in the same remote folder.
            if (!raised && result && !extraFile.isEmpty()) {
                uploaded = client_->UploadFile(extraFile, remote_name_of(extraFile), 1, 0);
                debug_error();
                raised = report_raised(operation);
                pause();
                if (uploaded) {
                    set_status(QStringLiteral("Upload: Ok."));
                } else {
                    set_status(QStringLiteral("Upload: Fehler."));
                    log_error(logName(),
                              QStringLiteral("Fehler beim Upload der Datei: ") + extraFile);
                    result = false;
                }
            }
        } else {
            set_status(QStringLiteral("Verzeichnisswechel: Fehler."));
            log_error(logName(), QStringLiteral("Fehler beim Verzeichnisswechel ") + remoteFolder);
            result = false;
        }
    } else {
        set_status(QStringLiteral("Connection: Fehler."));
        log_error(logName(), QStringLiteral("Fehler beim Verbinden zum FTP-Server."));
        result = false;
    }

    // After a raised error the final pause and the end line are skipped, and the function returns
    // false even if every step succeeded.
    if (!raised) pause();
    client_->BreakeConnection();
    debug_error();
    emit operationEnded(closeAfter);
    if (!raised) log_debug(logName(), QStringLiteral("Ende upload_File ") + files);
    running_ = false;
    return result && !raised;
}
