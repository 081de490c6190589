#pragma once

#include "chat/chat_request_reader.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

class QHostAddress;
class QTcpSocket;

// One accepted chat connection (a "send socket"): the socket, the address it came from,
// its element number and the count of its requests not yet answered. It lives while the
// peer keeps it open; the server releases it when it closes, or at the next reset.
// GUI thread only.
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
    // A handler is working on this connection: it is not released until that has ended.
    bool busy = false;
    // The peer has gone; the connection is released as soon as no handler holds it.
    bool closed = false;
    ChatRequestReader reader;
    // Requests read but not yet answered because the answers before them wait to be sent.
    QList<ChatRequestReader::Request> queued;

    // Milliseconds since the connection last received a request (or was accepted).
    qint64 idle_ms() const { return activity_.elapsed(); }
    void touch() { activity_.restart(); }
    // Milliseconds the unsent answers have been over the limit, 0 when they are not.
    qint64 stalled_ms() const { return stalled_.isValid() ? stalled_.elapsed() : 0; }
    // Marks whether the unsent answers are over the limit now.
    void set_stalled(bool over);

private:
    QTcpSocket* socket_;
    int index_ = 0;
    QString address_;
    QElapsedTimer activity_;
    QElapsedTimer stalled_;
};

// An address as the chat shows it: IPv4 addresses dotted, also when the socket reports
// them as IPv4-mapped IPv6 ("::ffff:127.0.0.1" -> "127.0.0.1").
QString address_text(const QHostAddress& address);
