#include "platform/single_instance.h"

#include "platform/private_files.h"
#include "platform/socket_peer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMs = 1000;
// The holder of the lock listens right after taking it; a start that lost the race waits up
// to this many tries of kRetryMs for the socket to appear.
constexpr int kRaiseAttempts = 20;
constexpr int kRetryMs = 50;
const QByteArray kRaise = "raise\n";

// A folder for the socket that nobody but our user can enter.
QString socket_folder(const QString& settingsFolder) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && is_private_folder(runtime)) return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/tavi-%1").arg(::geteuid());
    if (claim_private_folder(own)) return own;
    return settingsFolder;
}

} // namespace

SingleInstance::SingleInstance(QString settingsFolder, QObject* parent)
    : QObject(parent), settingsFolder_(std::move(settingsFolder)) {
    // Several settings folders may each have their running instance: one socket per folder.
    const QByteArray hash =
        QCryptographicHash::hash(settingsFolder_.toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    socketPath_ = socket_folder(settingsFolder_) + QStringLiteral("/tavi-") +
                  QString::fromLatin1(hash) + QStringLiteral(".sock");
}

SingleInstance::~SingleInstance() {
    // The socket goes before the lock: once the lock is free, the socket path is the next
    // instance's, and closing our server would remove its socket file.
    delete server_;
    server_ = nullptr;
    if (lockFd_ >= 0) ::close(lockFd_);
}

QString SingleInstance::lockPath() const {
    return settingsFolder_ + QStringLiteral("/tavi.lock");
}

SingleInstance::Lock SingleInstance::takeLock() {
    make_private_folder(settingsFolder_);
    const int fd = ::open(QFile::encodeName(lockPath()).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Lock::Unavailable;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        lockFd_ = fd;
        return Lock::Taken;
    }
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? Lock::HeldByAnother : Lock::Unavailable;
}

bool SingleInstance::askToRaise(int attempts) {
    for (int i = 0; i < attempts; ++i) {
        if (i > 0) QThread::msleep(kRetryMs);
        QLocalSocket probe;
        probe.connectToServer(socketPath_);
        if (!probe.waitForConnected(kConnectTimeoutMs)) continue;
        // Only our own user's program is told anything, and only it counts as running.
        if (!socket_peer_is_us(probe.socketDescriptor())) return false;
        probe.write(kRaise);
        probe.waitForBytesWritten(kConnectTimeoutMs);
        probe.disconnectFromServer();
        return true;
    }
    return false;
}

bool SingleInstance::claim() {
    switch (takeLock()) {
    case Lock::Taken:
        break;
    case Lock::HeldByAnother:
        askToRaise(kRaiseAttempts); // bringing it to the front may fail; it runs all the same
        return false;
    case Lock::Unavailable:
        if (askToRaise(1)) return false;
        break;
    }
    listen();
    return true;
}

void SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Whatever is left at the path is not a running instance of ours (we hold the lock, or
    // nobody of ours answered): left over from an instance that was killed.
    QLocalServer::removeServer(socketPath_);
    if (!server_->listen(socketPath_))
        qWarning("Tavi: %s cannot listen: %s", qPrintable(socketPath_),
                 qPrintable(server_->errorString()));
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            if (!socket_peer_is_us(s->socketDescriptor())) {
                s->abort();
                s->deleteLater();
                continue;
            }
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().contains("raise")) emit raiseRequested();
            });
        }
    });
}
