#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

// A small HTTP server on 127.0.0.1 for the update tests: each path answers with a file
// (200 with Content-Length) or with a raw answer written as it stands; unknown paths get
// 404. The answer is written in pieces and the connection closed after it.
class HttpTestServer {
public:
    HttpTestServer() {
        // Port 0 lets the system pick a free port, which port() and host() report.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* peer = server_.nextPendingConnection()) {
                QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer] { read(peer); });
                // Each socket deletes itself after disconnecting; its buffer entry was already
                // removed once a full header arrived.
                QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QString host() const { return QStringLiteral("127.0.0.1:") + QString::number(port()); }

    void file(const QByteArray& path, const QByteArray& content) {
        raw(path, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                      QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n" +
                      content);
    }
    void raw(const QByteArray& path, const QByteArray& answer) { answers_[path] = answer; }
    const QList<QByteArray>& requests() const { return requests_; }

private:
    void read(QTcpSocket* peer) {
        QByteArray& buffer = buffers_[peer];
        buffer += peer->readAll();
        // Only the header is used. Any body, and any bytes after the blank line, are dropped with
        // the buffer.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray request = buffer.left(end);
        buffers_.remove(peer);
        requests_ << request;
        // The request line "GET /a.bin HTTP/1.1" splits into method "GET" and path "/a.bin".
        // Matching is exact, so a query string must be part of the stored path.
        const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
        const QByteArray method = first.value(0);
        const QByteArray path = first.value(1);
        QByteArray answer = answers_.value(
            path,
            "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
        // HEAD keeps the status line and headers through the blank line, so Content-Length still
        // gives the body's size.
        if (method == "HEAD") answer = answer.left(answer.indexOf("\r\n\r\n") + 4);
        // Writes in 4096-byte pieces, e.g. a 10000-byte answer goes out as 4096, 4096 and 1808.
        for (qsizetype at = 0; at < answer.size(); at += 4096) {
            peer->write(answer.mid(at, 4096));
            peer->flush();
        }
        peer->disconnectFromHost();
    }

    QTcpServer server_;
    QMap<QByteArray, QByteArray> answers_;
    QMap<QTcpSocket*, QByteArray> buffers_;
    QList<QByteArray> requests_;
};
