#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Reads the answer to the update program's GET as it arrives over the socket: the header
// (collected until the empty line, also when it comes in several pieces), then the body.
//
// Only a "200" answer of HTTP/1.0 or HTTP/1.1 with a Content-Length is taken: without a
// length the download cannot tell a whole file from a cut one, so it is refused with the
// text "lngContentLength = 0". A length above the reader's limit is refused as well, before
// any byte of the body is handed on; bytes past the announced length are dropped. So no
// more than the limit ever leaves the reader.
class HttpResponseReader {
public:
    // maxBody: the largest body taken (bytes).
    explicit HttpResponseReader(qint64 maxBody = kDefaultMaxBody) : maxBody_(maxBody) {}

    struct Piece {
        QByteArray body; // body bytes of this arrival (may be empty)
        QString problem; // set once the answer is refused; nothing more is read then
    };

    static constexpr qsizetype kMaxHeaderBytes = 16 * 1024;
    static constexpr qint64 kDefaultMaxBody = 512LL * 1024 * 1024;

    Piece feed(const QByteArray& data);

    bool headerSeen() const { return headerSeen_; }
    qint64 contentLength() const { return contentLength_; }
    qint64 received() const { return received_; }
    // The whole announced body has arrived.
    bool complete() const { return headerSeen_ && !refused_ && received_ == contentLength_; }
    bool refused() const { return refused_; }
    qint64 maxBody() const { return maxBody_; }

private:
    Piece refuse(const QString& problem);

    qint64 maxBody_;
    QByteArray header_;
    bool headerSeen_ = false;
    bool refused_ = false;
    qint64 contentLength_ = 0;
    qint64 received_ = 0;
};
