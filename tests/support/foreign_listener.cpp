/*
 * Forks a child that listens, as another user, on a Unix socket that the parent bound and chowned.
 * The parent keeps the child's pid only after the child confirms over a pipe that listen
 * succeeded. The destructor kills and reaps that child, and it unlinks the socket path in every
 * case, even when construction gave up early.
 */
#include "support/foreign_listener.h"

#include <QFile>

#include <cstring>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

ForeignListener::ForeignListener(const QString& path, uid_t uid) : path_(path) {
    if (::geteuid() != 0) return;
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero that the zero-initialised addr supplies, so a
    // path of exactly its size is refused.
    if (size_t(native.size()) >= sizeof addr.sun_path) return;
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    ::unlink(native.constData());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chown(native.constData(), uid, uid) != 0) {
        ::close(fd);
        return;
    }
    int ready[2];
    if (::pipe(ready) != 0) {
        ::close(fd);
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child: only async-signal-safe calls from here on.
        ::close(ready[0]);
        if (::setgid(uid) != 0 || ::setuid(uid) != 0 || ::listen(fd, 16) != 0) ::_exit(1);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
        ::close(ready[1]);
        for (;;) // connections wait in the backlog, never answered
            ::pause();
    }
    ::close(fd);
    ::close(ready[1]);
    char byte = 0;
    // read returns 1 only after the child's write. A child that exits first leaves no open write
    // end, since the parent closed its own, so read returns 0.
    const bool listening = pid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (listening) {
        pid_ = pid;
    } else if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

ForeignListener::~ForeignListener() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::unlink(QFile::encodeName(path_).constData());
}
