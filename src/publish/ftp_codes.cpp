/*
 * Translates FTP reply codes and Qt socket errors into the client's numeric error codes, and turns
 * those codes into fixed message texts. Each function is a switch or a table lookup with no state,
 * so the order of calls does not matter. The results chain together: a reply goes through
 * reply_error_code and then fixed_message. A socket error goes through socket_error_number and,
 * inside a command step, through run_time_code.
 */
#include "publish/ftp_codes.h"

#include <array>
#include <utility>

namespace ftp_codes {

// The listed 1xx and 2xx replies fall into the nullopt group, so they never change the error code.
// Each failure reply from 331 to 553 has its own code from 38 to 57, rising with the reply number.
// For example, 425 gives 42, and fixed_message(42) then yields the data-connection text.
std::optional<qint32> reply_error_code(int reply) {
    switch (reply) {
    case 110:
    case 120:
    case 125:
    case 150:
    case 200:
    case 202:
    case 211:
    case 212:
    case 213:
    case 214:
    case 215:
    case 220:
    case 221:
    case 225:
    case 226:
    case 227:
    case 230:
    case 250:
    case 257:
        return std::nullopt;
    case 331:
        return kReply331;
    case 332:
        return kReply332;
    case 350:
        return kReply350;
    case 421:
        return kReply421;
    case 425:
        return 42;
    case 426:
        return kReply426;
    case 450:
        return 44;
    case 451:
        return 45;
    case 452:
        return 46;
    case 500:
        return 47;
    case 501:
        return 48;
    case 502:
        return 49;
    case 503:
        return 50;
    case 504:
        return 51;
    case 530:
        return kNotLoggedIn;
    case 532:
        return 53;
    case 550:
        return kReply550;
    case 551:
        return 55;
    case 552:
        return 56;
    case 553:
        return 57;
    // An unlisted reply, such as 554, yields nullopt just like a success, so a caller cannot tell
    // an unknown reply from a positive one by this result alone.
    default:
        return std::nullopt;
    }
}

// Only codes 41 … 61 have a fixed text. Codes 37 to 40 fall to the default and yield nullopt, and
// so does any socket-derived number such as 0 … 36 or 10061.
std::optional<QString> fixed_message(qint32 code) {
    switch (code) {
    case 41:
        return QStringLiteral("Service not available, closing control connection.");
    case 42:
        return QStringLiteral("Can't open data connection.");
    case 43:
        return QStringLiteral("Connection closed; transfer aborted.");
    case 44:
        return QStringLiteral("Requested file action not taken.");
    case 45:
        return QStringLiteral("Requested action aborted: local error in processing.");
    case 46:
        return QStringLiteral("Requested action not taken. Insufficient storage space in system.");
    case 47:
        return QStringLiteral("Syntax error, command unrecognized.");
    case 48:
        return QStringLiteral("Syntax error in parameters or arguments.");
    case 49:
        return QStringLiteral("Command not implemented.");
    case 50:
        return QStringLiteral("Bad sequence of commands.");
    case 51:
        return QStringLiteral("Command not implemented for that parameter.");
    case 52:
        return QStringLiteral("Not logged in.");
    case 53:
        return QStringLiteral("Need account for storing files.");
    case 54:
        return QStringLiteral(
            "Requested action not taken. File unavailable (e.g., file not found, no access).");
    case 55:
        return QStringLiteral("Requested action aborted: page type unknown.");
    case 56:
        return QStringLiteral("Requested file action aborted. Exceeded storage allocation (for "
                              "current directory or dataset).");
    case 57:
        return QStringLiteral("Requested action not taken. File name not allowed.");
    case 58:
        return QStringLiteral("A time-out occurred while communicating with the server.");
    case 59:
        return QStringLiteral("Cannot execute the command. Transfer in progress.");
    case 60:
        return QStringLiteral(
            "Application is busy. Wait until the current operation will be completed.");
    case 61:
        return QStringLiteral("The operation was canceled by user.");
    default:
        return std::nullopt;
    }
}

// Each proxy variant shares the number of its direct counterpart: ProxyConnectionRefusedError
// gives 10061 just like ConnectionRefusedError, so the result does not show whether a proxy was
// involved.
qint32 socket_error_number(QAbstractSocket::SocketError error) {
    using E = QAbstractSocket::SocketError;
    switch (error) {
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
        return 10061;
    case E::RemoteHostClosedError:
    case E::ProxyConnectionClosedError:
        return 10054;
    case E::HostNotFoundError:
    case E::ProxyNotFoundError:
        return 11001;
    case E::SocketAccessError:
        return 10013;
    case E::SocketResourceError:
        return 10055;
    case E::SocketTimeoutError:
    case E::ProxyConnectionTimeoutError:
        return 10060;
    case E::DatagramTooLargeError:
        return 10040;
    case E::NetworkError:
        return 10050;
    case E::AddressInUseError:
        return 10048;
    case E::SocketAddressNotAvailableError:
        return 10049;
    case E::UnsupportedSocketOperationError:
        return 10043;
    case E::UnfinishedSocketOperationError:
        return 10036;
    case E::TemporaryError:
        return 10035;
    case E::OperationError:
        return 10057;
    default: // TLS failures, proxy protocol errors, unknown errors
        return 10053;
    }
}

// Scans the 37 pairs linearly and returns the second value of the first pair whose first value
// equals number. Each first value appears once, and the results run 0 … 36 in table order. For
// example, socket_error_number(ConnectionRefusedError) is 10061, which sits seventh in the table
// and gives 6.
std::optional<qint32> run_time_code(qint32 number) {
    static constexpr std::array<std::pair<qint32, qint32>, 37> kTable{{
        {10048, 0},  {10049, 1},  {10037, 2},  {10056, 3},  {40006, 4},  {10053, 5},  {10061, 6},
        {10054, 7},  {394, 8},    {11001, 9},  {11002, 10}, {10036, 11}, {40014, 12}, {10014, 13},
        {40020, 14}, {380, 15},   {10040, 16}, {10052, 17}, {10050, 18}, {10051, 19}, {10055, 20},
        {11004, 21}, {11003, 22}, {10057, 23}, {10093, 24}, {10038, 25}, {10004, 26}, {7, 27},
        {40021, 28}, {10043, 29}, {383, 30},   {10058, 31}, {40017, 32}, {10060, 33}, {40018, 34},
        {10035, 35}, {40026, 36},
    }};
    for (const auto& [from, code] : kTable)
        if (from == number) return code;
    return std::nullopt;
}

} // namespace ftp_codes
