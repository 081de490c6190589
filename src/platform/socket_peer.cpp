/*
 * Reads a local socket peer's user id through SO_PEERCRED and compares it with our effective user
 * id.
 */
#include "platform/socket_peer.h"

#include <sys/socket.h>
#include <unistd.h>

std::optional<uid_t> socket_peer_uid(qintptr socket) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // A negative descriptor, a failed call or an answer of the wrong size all give nothing.
    if (socket < 0 || ::getsockopt(int(socket), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        len != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

bool socket_peer_is_us(qintptr socket) {
    const std::optional<uid_t> uid = socket_peer_uid(socket);
    return uid && *uid == ::geteuid();
}
