#include "chat/chat_request_reader.h"

#include <algorithm>

namespace {

// The index just past the empty line that ends a head ("\r\n\r\n" or "\n\n"), -1 when the
// head is not complete yet.
qsizetype head_end(const QByteArray& data) {
    const qsizetype crlf = data.indexOf("\r\n\r\n");
    const qsizetype lf = data.indexOf("\n\n");
    if (crlf < 0) return lf < 0 ? -1 : lf + 2;
    if (lf < 0) return crlf + 4;
    return std::min(crlf + 4, lf + 2);
}

// The Content-Length a head announces; 0 when none or not a number.
qint64 content_length(const QByteArray& head) {
    static const QByteArray kName = "content-length:";
    for (const QByteArray& line : head.split('\n')) {
        if (line.size() < kName.size() || line.left(kName.size()).toLower() != kName) continue;
        bool ok = false;
        const qint64 n = line.mid(kName.size()).trimmed().toLongLong(&ok);
        return ok && n > 0 ? n : 0;
    }
    return 0;
}

// Keeps the last few bytes, so that an empty line split across two arrivals is found.
void keep_tail(QByteArray& data) {
    if (data.size() > 3) data.remove(0, data.size() - 3);
}

} // namespace

QList<ChatRequestReader::Request> ChatRequestReader::add(const QByteArray& bytes) {
    QList<Request> out;
    buffer_ += bytes;
    for (;;) {
        if (skipBody_ > 0) {
            const qsizetype n = qsizetype(std::min<qint64>(skipBody_, buffer_.size()));
            buffer_.remove(0, n);
            skipBody_ -= n;
            if (skipBody_ > 0) break;
        }
        if (buffer_.isEmpty()) break;
        const qsizetype end = head_end(buffer_);
        if (skipHead_) {
            if (end < 0) {
                keep_tail(buffer_);
                break;
            }
            buffer_.remove(0, end);
            skipHead_ = false;
            continue;
        }
        if (end < 0) {
            if (buffer_.size() > kMaxRequestBytes) {
                out.append(Request{QByteArray(), true});
                skipHead_ = true;
                keep_tail(buffer_);
            }
            break;
        }
        const qint64 body = content_length(buffer_.left(end));
        // Compared without adding: a peer may announce any length up to the largest number.
        if (body > kMaxRequestBytes - end)
            out.append(Request{QByteArray(), true});
        else
            out.append(Request{buffer_.left(end), false});
        buffer_.remove(0, end);
        skipBody_ = body;
    }
    return out;
}
