/*
 * Holds an accepted socket, made its child so both go together, with the peer address and two
 * timers: one for the time since the last request, one that runs only while unsent answers are
 * over the limit.
 */
#include "chat/chat_connection.h"

#include <QHostAddress>
#include <QTcpSocket>

ChatConnection::ChatConnection(QTcpSocket* socket, QObject* parent)
    : QObject(parent), socket_(socket), address_(address_text(socket->peerAddress())) {
    socket_->setParent(this);
    // What waits unread (a flooder's data) stays bounded; the peer then waits for us.
    socket_->setReadBufferSize(2 * ChatRequestReader::kMaxRequestBytes);
    activity_.start();
}

// A stall timer that is already running is left alone, so stalled_ms counts from the first time
// the limit was passed.
void ChatConnection::set_stalled(bool over) {
    if (!over)
        stalled_.invalidate();
    else if (!stalled_.isValid())
        stalled_.start();
}

QString address_text(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}
