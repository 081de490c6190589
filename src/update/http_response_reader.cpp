/*
 * Reads the answer step by step: feed takes each arrival of socket bytes in order. Until the empty
 * line that ends the header, the bytes gather in header_. The status and Content-Length are then
 * checked once, and later body bytes are handed on, cut at the announced length. refuse sets a
 * flag that stays set: the problem text is given once, and every later feed returns an empty
 * Piece.
 */
#include "update/http_response_reader.h"

#include <QList>

namespace {

// The value of Content-Length in a header, -1 when there is none or it is no number.
qint64 content_length(const QByteArray& header) {
    // Splitting at LF and trimming also drops the CR. Index 0, the status line, is skipped.
    const QList<QByteArray> lines = header.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        if (line.left(colon).trimmed().toLower() != "content-length") continue;
        bool ok = false;
        const qint64 n = line.mid(colon + 1).trimmed().toLongLong(&ok);
        // The first Content-Length line decides; "12abc" or a negative number gives -1.
        return ok && n >= 0 ? n : -1;
    }
    return -1;
}

} // namespace

HttpResponseReader::Piece HttpResponseReader::refuse(const QString& problem) {
    refused_ = true;
    header_.clear();
    return {QByteArray(), problem};
}

HttpResponseReader::Piece HttpResponseReader::feed(const QByteArray& data) {
    if (refused_) return {};
    QByteArray rest = data;
    if (!headerSeen_) {
        header_ += data;
        // Searched in the whole collected header, so an empty line split across two arrivals is
        // found.
        const qsizetype end = header_.indexOf("\r\n\r\n");
        if (end < 0) {
            if (header_.size() > kMaxHeaderBytes)
                return refuse(QStringLiteral("HTTP header too long"));
            // The status line must at least begin the way an HTTP answer does.
            const QByteArray start = header_.left(7);
            // A shorter start only has to match the beginning: "HTT" waits for more bytes, "HTX"
            // is refused at once.
            if (!QByteArray("HTTP/1.").startsWith(start))
                return refuse(QStringLiteral("no HTTP answer"));
            return {};
        }
        const QByteArray header = header_.left(end + 4);
        // Bytes after the empty line in the same arrival are the first body bytes.
        rest = header_.mid(end + 4);
        header_.clear();
        headerSeen_ = true;
        const QByteArray statusLine = header.left(header.indexOf("\r\n"));
        const QList<QByteArray> parts = statusLine.split(' ');
        if (!statusLine.startsWith("HTTP/1.") || parts.size() < 2)
            return refuse(QStringLiteral("no HTTP answer"));
        if (parts[1] != "200")
            return refuse(QStringLiteral("HTTP status ") + QString::fromLatin1(parts[1]));
        const qint64 length = content_length(header);
        if (length <= 0) return refuse(QStringLiteral("lngContentLength = 0"));
        if (length > maxBody_)
            return refuse(QStringLiteral("the server announces %1 bytes, more than the %2 allowed")
                              .arg(length)
                              .arg(maxBody_));
        contentLength_ = length;
    }
    const qint64 room = contentLength_ - received_;
    // Example: length 100, received 90, an arrival of 25 bytes: 10 are kept, 15 dropped.
    if (rest.size() > room) rest.truncate(room);
    received_ += rest.size();
    return {rest, QString()};
}
