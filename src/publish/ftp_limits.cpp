/*
 * Checks the bytes a server has sent towards a reply, and a listing's size, against the ftp_limits
 * ceilings, and returns a text naming the first limit broken or nullopt.
 */
#include "publish/ftp_limits.h"

namespace ftp_limits {

std::optional<QString> reply_overrun(const QByteArray& pending) {
    // The most precise finding first: a line without end also makes a reply too long.
    const qsizetype lineStart = pending.lastIndexOf('\n') + 1;
    if (pending.size() - lineStart > kReplyLineBytes)
        return QStringLiteral("the server sent a reply line longer than %1 bytes without its end")
            .arg(kReplyLineBytes);
    if (pending.count('\n') > kReplyLines)
        return QStringLiteral("the server's reply has more than %1 lines").arg(kReplyLines);
    if (pending.size() > kReplyBytes)
        return QStringLiteral("the server's reply is longer than %1 bytes").arg(kReplyBytes);
    return std::nullopt;
}

std::optional<QString> listing_overrun(qint64 size) {
    if (size > kListingBytes)
        return QStringLiteral("the server's directory listing is longer than %1 bytes")
            .arg(kListingBytes);
    return std::nullopt;
}

} // namespace ftp_limits
