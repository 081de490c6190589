#include "admin/loopback_test.h"

#include "core/funktionen.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

QString loopback_test(const QString& host, quint16 port, const QString& text,
                      const LoopbackTiming& timing) {
    QTcpServer listener;
    if (!listener.listen(QHostAddress::Any, port))
        return QStringLiteral("port ") + QString::number(port) +
               QStringLiteral(" cannot be opened: ") + listener.errorString();

    QString received;
    QPointer<QTcpSocket> accepted;
    QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&] {
        QTcpSocket* peer = listener.nextPendingConnection();
        if (!peer || accepted) return;
        // Only one connection is taken: the listening side closes once it has it.
        listener.close();
        accepted = peer;
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [&received, peer] {
            const QString data = QString::fromUtf8(peer->readAll());
            if (!data.isEmpty()) received += data;
        });
        QObject::connect(peer, &QTcpSocket::errorOccurred, peer, [&received, peer] {
            if (peer->error() != QAbstractSocket::RemoteHostClosedError)
                received = QStringLiteral("ERROR");
        });
    });

    QTcpSocket sender;
    QString sendError;
    QObject::connect(&sender, &QTcpSocket::errorOccurred, &sender,
                     [&] { sendError = sender.errorString(); });
    sender.connectToHost(host, port);
    for (int i = 0; i < timing.connectTries; ++i) {
        if (sender.state() == QAbstractSocket::ConnectedState || !sendError.isEmpty()) break;
        wait_with_events(timing.connectTryMs);
    }
    QString result;
    if (sender.state() != QAbstractSocket::ConnectedState) {
        result = QStringLiteral("no connection to ") + host + QLatin1Char(':') +
                 QString::number(port) +
                 (sendError.isEmpty() ? QStringLiteral(" (timed out)")
                                      : QStringLiteral(": ") + sendError);
    } else {
        sender.write(text.toUtf8());
        sender.flush();
        for (int i = 0; i < timing.receiveTries; ++i) {
            if (received.size() >= text.size() || received == QStringLiteral("ERROR")) break;
            wait_with_events(timing.receiveTryMs);
        }
        if (received != text)
            result = received.isEmpty()
                         ? QStringLiteral("nothing arrived on port ") + QString::number(port)
                         : QStringLiteral("arrived: ") + received;
    }
    sender.abort();
    if (accepted) {
        accepted->disconnect();
        accepted->abort();
        delete accepted.data();
    }
    return result;
}
