#pragma once

#include <QAbstractSocket>
#include <QString>
#include <QtGlobal>

#include <optional>

// The error codes of the FTP client (FtpGetLastError) and how replies and socket errors
// map onto them. Pure functions, no state.
//
//   0 … 36   a socket error raised by a command step, through run_time_code(); 16 (10040,
//            message too long) also for a server past a limit of ftp_limits.h
//   37 … 57  an FTP reply that is no success (reply_error_code())
//   58 … 61  time-out, transfer in progress, busy, cancelled
//   other    a socket error event: its socket error number (socket_error_number())
namespace ftp_codes {

inline constexpr qint32 kGreeting120 = 37;
inline constexpr qint32 kReply331 = 38;
inline constexpr qint32 kReply332 = 39;
inline constexpr qint32 kReply350 = 40;
inline constexpr qint32 kReply421 = 41;
inline constexpr qint32 kReply426 = 43;
inline constexpr qint32 kNotLoggedIn = 52;
inline constexpr qint32 kReply550 = 54;
inline constexpr qint32 kTimeout = 58;
inline constexpr qint32 kTransferInProgress = 59;
inline constexpr qint32 kBusy = 60;
inline constexpr qint32 kCancelled = 61;

// The number raised by Connect without a server name (800403E9 hexadecimal).
inline constexpr qint64 kServerUnspecified = 0x800403E9LL;

// The error code a reply sets when it is no success: 37 … 57 for the codes of the table,
// nullopt for the positive codes the table accepts and for codes it does not know (the
// last error then stays as it was).
std::optional<qint32> reply_error_code(int reply);

// The fixed message of codes 41 … 61; nullopt for the codes whose message stays as it was
// (37 … 40) and for all others.
std::optional<QString> fixed_message(qint32 code);

// The socket error number of a socket error event (the classic socket layer's numbers:
// 10061 connection refused, 11001 host not found, …); TLS failures count as an aborted
// connection (10053).
qint32 socket_error_number(QAbstractSocket::SocketError error);

// The code 0 … 36 of a socket error number raised inside a command step, nullopt for a
// number the table does not hold (the step then raises it to its caller).
std::optional<qint32> run_time_code(qint32 number);

} // namespace ftp_codes
