#pragma once

#include "chat/chat_request_reader.h"

#include <QObject>
#include <QString>

class QHostAddress;
class QTcpSocket;

// One accepted chat connection (a "send socket"): the socket, the address it came from,
// its element number and the count of its requests not yet answered. It lives until the
// server is reset, also after the peer has gone. GUI thread only.
class ChatConnection : public QObject {
    Q_OBJECT
public:
    // Takes the socket over.
    explicit ChatConnection(QTcpSocket* socket, QObject* parent = nullptr);

    QTcpSocket* socket() const { return socket_; }
    // The element number in the send socket array (from 1), 0 until it is loaded.
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    // The peer's address as it was when the connection was accepted.
    const QString& address() const { return address_; }

    // Requests received and not yet answered ("0" when accepted).
    int counter = 0;
    // A handler is reading from this connection (handlers may be re-entered).
    bool busy = false;
    ChatRequestReader reader;

private:
    QTcpSocket* socket_;
    int index_ = 0;
    QString address_;
};

// An address as the chat shows it: IPv4 addresses dotted, also when the socket reports
// them as IPv4-mapped IPv6 ("::ffff:127.0.0.1" -> "127.0.0.1").
QString address_text(const QHostAddress& address);
