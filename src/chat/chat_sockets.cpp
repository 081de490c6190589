// The chat server's socket events: connection requests on the listen socket, data and
// errors on the send sockets, and the flood rules that guard them.

#include "chat/chat_class.h"

#include "chat/chat_connection.h"
#include "chat/chat_debug.h"
#include "chat/chat_pages.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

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

} // namespace

void Chat_Class::chat_listen_ConnectionRequest() {
    // One signal per connection; a handler entered again takes what is waiting as well.
    while (listen_ && listen_->hasPendingConnections())
        connection_request(listen_->nextPendingConnection());
}

void Chat_Class::connection_request(QTcpSocket* socket) {
    if (!socket) return;
    if (!serverAktiv_) {
        log_debug(kWindow, kNotActive);
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++pending_;
    const QString address = address_text(socket->peerAddress());
    const int same = count_chat_connections(address);
    if (floodSchutz_ && (pending_ > kMaxPending || same > kMaxConnections)) {
        // Refused; the pending counter stays raised until the heartbeat lowers it.
        socket->abort();
        socket->deleteLater();
        return;
    }
    const QString id = QString::number(socket->socketDescriptor());
    // The connection is ours from here, also while the lines below let events run.
    QPointer<ChatConnection> c = new ChatConnection(socket, this);
    chat_debug(kWindow, QStringLiteral("Start chat_listen_ConnectionRequest ") + id);
    if (floodSchutz_ && same > kBanConnections) {
        log_status(kWindow, QStringLiteral("Chatflooder wird gesperrt : ") + address);
        sperr_user_ip(QString(), address);
    }
    log_status(kWindow, QStringLiteral("Neuer Chat-Connect: ") + address);
    chat_debug(kWindow, QStringLiteral("Freie Chat-Slots: ") +
                            QString::number(kMaxSendElements - 1 - send_socket_count()));
    if (!c) return; // the server was reset meanwhile
    // Loaded also when the peer has already gone: it counts for its address until the
    // next reset, so that opening and closing at once does not escape the flood rules.
    connections_.append(c);
    c->setIndex(int(connections_.size()));
    connect(c->socket(), &QTcpSocket::readyRead, this,
            [this, conn = c.data()] { chat_send_DataArrival(conn); });
    connect(c->socket(), &QTcpSocket::errorOccurred, this,
            [this, conn = c.data()] { chat_send_Error(conn); });
    // Data read in while the lines above let events run found no receiver yet.
    if (c->socket()->bytesAvailable() > 0) chat_send_DataArrival(c);
    chat_debug(kWindow, QStringLiteral("Ende chat_listen_ConnectionRequest ") + id);
    pending_ = 0;
}

void Chat_Class::chat_send_DataArrival(ChatConnection* connection) {
    if (!serverAktiv_) {
        log_debug(kWindow, kNotActive);
        return;
    }
    QPointer<ChatConnection> c = connection;
    // A run further up reads what has come meanwhile.
    if (!c || c->busy) return;
    c->busy = true;
    while (c && c->socket()->bytesAvailable() > 0) {
        chat_debug(kWindow, QStringLiteral("Start chat_send_DataArrival "));
        QString path;
        if (floodSchutz_ && c->counter >= kMaxUnanswered) {
            // A flooder: its data is dropped unread and never answered.
            c->counter += 1;
            c->socket()->skip(c->socket()->bytesAvailable());
            if (c->counter < kIgnoreFrom) sperr_user_ip(QString(), c->address());
        } else {
            const QList<ChatRequestReader::Request> requests =
                c->reader.add(c->socket()->read(kReadChunk));
            for (const ChatRequestReader::Request& request : requests) {
                if (!c) break;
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
        }
        chat_debug(kWindow, QStringLiteral("Ende chat_send_DataArrival ") + path);
    }
    if (c) c->busy = false;
}

void Chat_Class::chat_send_Error(ChatConnection* connection) {
    chat_debug(QStringLiteral("UDP-Error ") + QString::number(connection->index()),
               connection->socket()->errorString());
}
