/*
 * Reads an FTP server's folder tree and reports it to a tree view through signals. init_FTPLog
 * stores the login and builds the Ftp_Class client over the two member sockets, turning its
 * protocol, state, listing and upload events into statusChanged. durchsuchen_ftp_browser
 * reconnects, logs in and starts fill_ftp_tree at the root, which recurses depth first over
 * absolute paths and emits nodeAdded and nodeExpanded as it goes. depth_, folders_ and the two
 * noted flags are reset before each walk, and cancel() sets a flag that every step checks.
 */
#include "publish/ftp_browse.h"

#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "publish/ftp_class.h"
#include "publish/ftp_event_texts.h"

namespace {
constexpr qint16 kTimeoutSeconds = 20;
constexpr int kReadingFolders = 58; // language text "Die Ordner des Servers werden gelesen ..."
const QString kRootKey = QStringLiteral("root");
} // namespace

FtpBrowse::FtpBrowse(QObject* parent) : QObject(parent) {}

FtpBrowse::~FtpBrowse() = default;

void FtpBrowse::init_FTPLog(const QString& webcamName, int webcamIndex, const FtpAccount& account,
                            const QString& startFolder) {
    webcamName_ = webcamName;
    webcamIndex_ = webcamIndex;
    Trace trace(logName(), QStringLiteral("init_FTPLog"));
    account_ = account;
    startFolder_ = startFolder;
    client_ = std::make_unique<Ftp_Class>();
    client_->setTimeout(kTimeoutSeconds);
    client_->setWindowHandle(this);
    client_->setOwnerName(webcamName);
    client_->setExtraCaCertificates(extraAuthorities_);
    // The client speaks over ftp1_ and ftp2_, which this object owns and declares before client_,
    // so the sockets outlive the client.
    client_->init_FTP(&ftp1_, &ftp2_);

    Ftp_Class* c = client_.get();
    connect(c, &Ftp_Class::SessionProtocolMessage, this,
            [this](const QString& message, int) { set_status(message); });
    connect(c, &Ftp_Class::StateChanged, this,
            [this, c](int state) { set_status(ftp_state_text(state, c->CurrentDirectory())); });
    connect(c, &Ftp_Class::ListingDataArrived, this,
            [this](qint64 bytes) { set_status(ftp_listing_text(bytes)); });
    connect(c, &Ftp_Class::UploadProgress, this,
            [this](qint64 bytes) { set_status(ftp_upload_text(bytes)); });
}

void FtpBrowse::setExtraCaCertificates(const QList<QSslCertificate>& authorities) {
    extraAuthorities_ = authorities;
    if (client_) client_->setExtraCaCertificates(authorities);
}

void FtpBrowse::set_status(const QString& text) {
    emit statusChanged(text);
}

void FtpBrowse::cancel() {
    cancelled_ = true;
    if (client_) client_->CancelAnyCall();
}

void FtpBrowse::durchsuchen_ftp_browser() {
    // walking_ stops a second walk that an event run during the first walk's waits could start.
    if (!client_ || walking_) return;
    walking_ = true;
    log_debug(logName(), QStringLiteral("Start durchsuchen_ftp_browser"));
    emit treeCleared();
    emit pathShown(startFolder_);
    emit refreshEnabled(false);
    wait_with_events(pauseMs_);
    set_status(languages().text(kReadingFolders));
    // The client is cancelled and closed first, so a connection from an earlier walk does not
    // carry over; apply_account must come before Connect, which reads the server and the login.
    if (!cancelled_) {
        client_->CancelAnyCall();
        client_->CloseConnection();
        apply_account(*client_, account_);
        const bool connected = client_->Connect();
        if (const auto raised = client_->takeRaisedError())
            log_error(logName() + QStringLiteral(" / durchsuchen_ftp_browser"),
                      raised->description);
        if (connected && !cancelled_) {
            depth_ = 0;
            folders_ = 0;
            depthNoted_ = false;
            foldersNoted_ = false;
            fill_ftp_tree(QString(), QString(), account_.server);
        } else if (!connected && !cancelled_) {
            set_status(QStringLiteral("Connection: Fehler."));
            log_error(logName(), QStringLiteral("Fehler beim Verbinden zum FTP-Server."));
        }
        // The connection is dropped without QUIT whether the walk succeeded, failed or was
        // cancelled.
        client_->BreakeConnection();
    }
    if (!cancelled_) emit refreshEnabled(true);
    log_debug(logName(), QStringLiteral("Ende durchsuchen_ftp_browser"));
    walking_ = false;
}

void FtpBrowse::fill_ftp_tree(const QString& parentKey, const QString& path, const QString& text) {
    const auto debug_raised = [this, &path] {
        if (const auto raised = client_->takeRaisedError())
            log_debug(logName() + QStringLiteral(" / fill_ftp_tree ") + path, raised->description);
    };
    // Paths are absolute, so each call enters its folder directly and needs no CDUP on return; an
    // entry that CWD refuses adds no node and leaves depth_ untouched.
    if (!client_->SetCurrentDirectory(path)) {
        debug_raised();
        return;
    }
    if (cancelled_) return;
    QString key;
    bool entered = false;
    if (path.isEmpty()) {
        key = kRootKey;
        depth_ = 0;
        emit nodeAdded(QString(), key, text);
    } else {
        key = path;
        // The root's children get the parent key "root" and keys such as "/pub"; their children
        // get keys such as "/pub/www".
        emit nodeAdded(parentKey, key, text);
        ++depth_;
        entered = true;
    }
    ++folders_;
    // Only the root (depth 0) and its direct children (depth 1) are expanded, so "/pub/www" at
    // depth 2 stays collapsed.
    if (depth_ < 2) emit nodeExpanded(key);
    if (client_->EnumFiles()) {
        const QStringList names = client_->DirectoryList().split(QStringLiteral("\r\n"));
        for (const QString& name : names) {
            if (cancelled_) break;
            if (name.isEmpty()) continue;
            // Checked before each descent: a folder at depth 16 is added, but its subfolders are
            // not read.
            if (depth_ >= kMaxDepth) {
                note_depth_limit(path);
                break;
            }
            // folders_ counts the root too, so with a limit of 10000 the tree holds at most 10000
            // nodes; once the limit is hit, each enclosing loop breaks in turn.
            if (folders_ >= folderLimit_) {
                note_folder_limit(path);
                break;
            }
            fill_ftp_tree(path.isEmpty() ? kRootKey : path, path + u'/' + name, name);
        }
    } else {
        debug_raised();
    }
    // Undoes only what this call added, so the caller's depth is restored after each child
    // returns.
    if (entered) --depth_;
}

void FtpBrowse::note_depth_limit(const QString& path) {
    // Many folders can reach the limit during one walk; the flag, reset before each walk, keeps
    // the message to one per walk.
    if (depthNoted_) return;
    depthNoted_ = true;
    const QString text = QStringLiteral("The folders below %1 are not read: the walk goes %2 "
                                        "levels deep at most")
                             .arg(path)
                             .arg(kMaxDepth);
    log_status(logName(), text);
    set_status(text);
}

void FtpBrowse::note_folder_limit(const QString& path) {
    if (foldersNoted_) return;
    foldersNoted_ = true;
    // An empty path means the limit was hit in the root's own loop, which is shown as "/".
    const QString text = QStringLiteral("The walk stops in %1: it reads %2 folders at most")
                             .arg(path.isEmpty() ? QStringLiteral("/") : path)
                             .arg(folderLimit_);
    log_status(logName(), text);
    set_status(text);
}
