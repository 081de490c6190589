// The chat server's socket events: connection requests on the listen socket, data and
// errors on the send sockets, the flood rules that guard them, and the limits that keep
// every connection's memory and time bounded.

#include "chat/chat_class.h"

#include "chat/chat_connection.h"
#include "chat/chat_debug.h"
#include "chat/chat_pages.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace {

// The main window's name: the source of the socket handlers' lines.
const QString kWindow = QStringLiteral("Tavi_MDI");
const QString kNotActive = QStringLiteral("Chat not active, but received anything");

// Flood protection: connection requests handled at once, connections per address (more
// are refused), connections per address (more ban the address), unanswered requests per
// connection (more ban its address) and the count from which it is no longer banned again.
constexpr int kMaxPending = 5;
constexpr int kMaxConnections = 10;
constexpr int kBanConnections = 5;
constexpr int kMaxUnanswered = 10;
constexpr int kIgnoreFrom = 15;

// What one read takes from a socket.
constexpr qint64 kReadChunk = 2 * ChatRequestReader::kMaxRequestBytes;

void refuse(QTcpSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

} // namespace

void Chat_Class::chat_listen_ConnectionRequest() {
    // One signal may stand for several connections.
    while (listen_ && listen_->hasPendingConnections())
        connection_request(listen_->nextPendingConnection());
}

void Chat_Class::connection_request(QTcpSocket* socket) {
    if (!socket) return;
    if (!serverAktiv_) {
        log_debug(kWindow, kNotActive);
        refuse(socket);
        return;
    }
    ++pending_;
    const QString address = address_text(socket->peerAddress());
    const int same = count_chat_connections(address);
    if (floodSchutz_ && (pending_ > kMaxPending || same > kMaxConnections)) {
        // Refused; the pending counter stays raised until the heartbeat lowers it, by one a
        // second. It rises no further than just over the limit, so that once a flood has
        // ended everyone is let in again within a second or two, however many it sent.
        pending_ = std::min(pending_, kMaxPending + 1);
        refuse(socket);
        return;
    }
    if (same >= kMaxConnectionsPerAddress || send_socket_count() >= kMaxSendElements) {
        // Beyond what any household needs, or every slot is taken: the connection is not
        // taken, so no single address can fill the server. The heartbeat resets a full
        // server.
        chat_debug(kWindow,
                   QStringLiteral("Chat-Connect abgewiesen (zu viele Verbindungen): ") + address);
        refuse(socket);
        pending_ = 0;
        return;
    }
    const QString id = QString::number(socket->socketDescriptor());
    auto* c = new ChatConnection(socket, this);
    chat_debug(kWindow, QStringLiteral("Start chat_listen_ConnectionRequest ") + id);
    if (floodSchutz_ && same > kBanConnections) {
        log_status(kWindow, QStringLiteral("Chatflooder wird gesperrt : ") + address);
        sperr_user_ip(QString(), address);
    }
    log_status(kWindow, QStringLiteral("Neuer Chat-Connect: ") + address);
    chat_debug(kWindow, QStringLiteral("Freie Chat-Slots: ") +
                            QString::number(kMaxSendElements - 1 - send_socket_count()));
    connections_.append(c);
    c->setIndex(int(connections_.size()));
    QTcpSocket* s = c->socket();
    // The connection is the context of its handlers: once it is gone, nothing of it is
    // delivered any more, also not what was queued before.
    connect(s, &QTcpSocket::readyRead, c, [this, c] { chat_send_DataArrival(c); });
    connect(s, &QTcpSocket::errorOccurred, c, [this, c] { chat_send_Error(c); });
    // Answers held back for a slow reader go on as the earlier ones leave.
    connect(s, &QTcpSocket::bytesWritten, c, [this, c] {
        if (!over_unsent_limit(c)) c->set_stalled(false);
        if (!c->queued.isEmpty() || c->socket()->bytesAvailable() > 0) chat_send_DataArrival(c);
    });
    // Its slot is given back when the peer has gone: from the event loop, so that no
    // handler of it can still be running.
    connect(
        s, &QTcpSocket::disconnected, c, [this, c] { connection_closed(c); }, Qt::QueuedConnection);
    // What came with the connection is answered; a peer that has already gone leaves at once.
    if (s->bytesAvailable() > 0) chat_send_DataArrival(c);
    if (s->state() != QAbstractSocket::ConnectedState) connection_closed(c);
    chat_debug(kWindow, QStringLiteral("Ende chat_listen_ConnectionRequest ") + id);
    pending_ = 0;
}

void Chat_Class::chat_send_DataArrival(ChatConnection* c) {
    if (!serverAktiv_) {
        log_debug(kWindow, kNotActive);
        return;
    }
    if (c->busy) return; // cannot happen while no handler lets events run; kept as a guard
    c->busy = true;
    QTcpSocket* s = c->socket();
    QString path;
    bool more = true;
    while (more) {
        const QString answered = answer_queued(c);
        if (!answered.isNull()) path = answered;
        // Nothing more is read while answers wait: the peer's requests stay in its own
        // buffers (TCP holds it back) instead of piling up here.
        if (!c->queued.isEmpty() || over_unsent_limit(c) || s->bytesAvailable() <= 0) break;
        chat_debug(kWindow, QStringLiteral("Start chat_send_DataArrival "));
        if (floodSchutz_ && c->counter >= kMaxUnanswered) {
            // A flooder: its data is dropped unread and never answered.
            c->counter += 1;
            s->skip(s->bytesAvailable());
            if (c->counter < kIgnoreFrom) sperr_user_ip(QString(), c->address());
            more = false;
        } else {
            c->queued += c->reader.add(s->read(kReadChunk));
        }
        chat_debug(kWindow, QStringLiteral("Ende chat_send_DataArrival ") + path);
    }
    c->set_stalled(over_unsent_limit(c));
    c->busy = false;
    if (c->closed) release(c);
}

QString Chat_Class::answer_queued(ChatConnection* c) {
    QString path;
    while (!c->queued.isEmpty() && !over_unsent_limit(c) && !c->closed) {
        const ChatRequestReader::Request request = c->queued.takeFirst();
        c->touch();
        c->counter += 1;
        if (floodSchutz_ && c->counter > kMaxUnanswered) {
            if (c->counter < kIgnoreFrom) sperr_user_ip(QString(), c->address());
            continue;
        }
        if (request.oversize) {
            answer_oversize(c);
            continue;
        }
        path = request_path(QString::fromUtf8(request.head));
        answer(c, path);
    }
    return path;
}

bool Chat_Class::over_unsent_limit(const ChatConnection* c) const {
    return c->socket()->bytesToWrite() > limits_.maxUnsentBytes;
}

void Chat_Class::chat_send_Error(ChatConnection* c) {
    chat_debug(QStringLiteral("UDP-Error ") + QString::number(c->index()),
               c->socket()->errorString());
}

void Chat_Class::connection_closed(ChatConnection* c) {
    c->closed = true;
    if (!c->busy) release(c);
}

void Chat_Class::release(ChatConnection* c) {
    const qsizetype at = connections_.indexOf(c);
    if (at < 0) return; // already dropped by a reset
    connections_.removeAt(at);
    for (qsizetype i = at; i < connections_.size(); ++i)
        connections_[i]->setIndex(int(i + 1));
    drop(c);
}

void Chat_Class::sweep_connections() {
    const QList<ChatConnection*> open = connections_;
    for (ChatConnection* c : open) {
        if (c->busy) continue;
        if (c->stalled_ms() > limits_.stallCloseMs) {
            log_status(kWindow, QStringLiteral("Chat-Verbindung geschlossen (liest nicht): ") +
                                    c->address());
        } else if (c->queued.isEmpty() && c->socket()->bytesToWrite() == 0 &&
                   c->idle_ms() > limits_.idleCloseMs) {
            chat_debug(kWindow,
                       QStringLiteral("Chat-Verbindung geschlossen (untätig): ") + c->address());
        } else {
            continue;
        }
        release(c);
    }
}
