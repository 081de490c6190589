#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Cuts the bytes one chat connection receives into requests: a request is its head up to
// the empty line; a body (Content-Length) is skipped, since the chat reads only the
// request line. A request larger than kMaxRequestBytes, head and body together, is
// reported as oversize and never buffered whole: its bytes are dropped as they come, so a
// connection holds at most kMaxRequestBytes however much a peer sends.
class ChatRequestReader {
public:
    static constexpr qsizetype kMaxRequestBytes = 8192;

    struct Request {
        QByteArray head; // empty for an oversize request
        bool oversize = false;
    };

    // Takes the next received bytes; returns the requests they complete, in order.
    QList<Request> add(const QByteArray& bytes);

    // Bytes kept while a request is incomplete.
    qsizetype buffered() const { return buffer_.size(); }

private:
    QByteArray buffer_;
    qint64 skipBody_ = 0;   // body bytes still to drop
    bool skipHead_ = false; // dropping the rest of an oversize head
};
