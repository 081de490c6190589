/*
 * Keeps a close-on-exec duplicate of a socket descriptor, half-closes its sending side at most
 * once, and closes it on destruction.
 */
#include "platform/held_connection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

HeldConnection::HeldConnection(qintptr descriptor) {
    if (descriptor >= 0) fd_ = ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
}

HeldConnection::~HeldConnection() {
    if (fd_ >= 0) ::close(fd_);
}

void HeldConnection::finish_sending() {
    if (fd_ < 0 || finished_) return;
    ::shutdown(fd_, SHUT_WR);
    finished_ = true;
}
