#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// How much a server may send the FTP client before the client stops listening to it.
//
// A server's replies and listings are read into memory, so each has a ceiling far above
// what a real server sends and far below what would hurt the program. Past a ceiling the
// client drops the connection and the operation fails with the socket layer's "message too
// long" (10040, code 16 of the run-time table) and a description naming the limit.
// Pure functions, no state.
namespace ftp_limits {

// The bytes of one reply, all its lines: the longest replies of real servers (FEAT, HELP,
// a login banner of 230) are a few kilobytes.
inline constexpr qsizetype kReplyBytes = 64 * 1024;
// The lines of one reply: real multi-line replies have a few dozen.
inline constexpr qsizetype kReplyLines = 1000;
// A reply line still without its end: the longest real lines are 257 replies naming a
// folder (a path of up to 4096 bytes, its quotes doubled).
inline constexpr qsizetype kReplyLineBytes = 16 * 1024;
// A directory listing: about half a million entries of the usual "ls -l" form, far more
// than a folder of a web space holds.
inline constexpr qsizetype kListingBytes = 32 * 1024 * 1024;
// Preliminary replies (150, 125) to one transfer command: a server sends one.
inline constexpr int kPreliminaryReplies = 5;
// The socket layer's number for a message too long.
inline constexpr qint32 kMessageTooLong = 10040;

// What is wrong with the bytes a server has sent towards its replies and the client has
// not taken yet; nullopt while they keep within the limits.
std::optional<QString> reply_overrun(const QByteArray& pending);

// What is wrong with a listing of size bytes; nullopt within the limit.
std::optional<QString> listing_overrun(qint64 size);

} // namespace ftp_limits
