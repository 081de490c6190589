/*
 * Accepts connections on a loopback port and opens a second socket toward the target port for each
 * one, then copies bytes both ways until either side ends. The constructor starts listening, and
 * accept runs from the server's newConnection signal on the caller's event loop.
 */
#include "support/loopback_relay.h"

#include <QTcpSocket>

LoopbackRelay::LoopbackRelay(const QString& source, int targetPort, QObject* parent)
    : QObject(parent), source_(source), target_(targetPort) {
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackRelay::accept);
    // Port 0 lets the system pick a free port, which port() reports.
    server_.listen(QHostAddress::LocalHost, 0);
}

void LoopbackRelay::accept() {
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        // Parented to the client, so the client's deleteLater frees the upstream socket with it.
        auto* upstream = new QTcpSocket(client);
        // Binding to source_ with port 0 makes the target see the connection as coming from that
        // address.
        upstream->bind(source_, 0);
        upstream->connectToHost(QHostAddress::LocalHost, quint16(target_));
        // What the client sends before the upstream is connected waits in its buffer.
        auto pump = [client, upstream] {
            if (upstream->state() == QAbstractSocket::ConnectedState)
                upstream->write(client->readAll());
        };
        connect(upstream, &QTcpSocket::connected, client, pump);
        connect(client, &QTcpSocket::readyRead, upstream, pump);
        connect(upstream, &QTcpSocket::readyRead, client,
                [client, upstream] { client->write(upstream->readAll()); });
        connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
        connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        connect(upstream, &QTcpSocket::errorOccurred, client, &QTcpSocket::disconnectFromHost);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}
