#pragma once

#include <QtGlobal>

#include <optional>
#include <sys/types.h>

// The user id of the process at the other end of a connected local socket (SO_PEERCRED:
// the one that connected, or that listened for a server); nothing when it cannot be told.
std::optional<uid_t> socket_peer_uid(qintptr socket);

// Whether that process runs as our user. A peer of another user is never taken for ours.
bool socket_peer_is_us(qintptr socket);
