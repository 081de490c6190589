/*
 * Checks reachability by talking to itself: a QTcpServer listening on the port, a QTcpSocket
 * connecting to host:port and sending the text, and a comparison of what the accepted socket
 * collected with what was sent. Everything runs on the calling thread; the waits in
 * wait_with_events let the signal handlers fire. The handlers capture locals by reference, so the
 * sockets are aborted and the accepted one deleted before the function returns.
 */
#include "admin/loopback_test.h"

#include "core/funktionen.h"
#include "core/languages.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
constexpr int kCannotOpenText = 113;
constexpr int kNoConnectionText = 114;
constexpr int kTimedOutText = 115;
constexpr int kNothingArrivedText = 116;
constexpr int kOtherArrivedText = 117;
} // namespace

QString loopback_test(const QString& host, quint16 port, const QString& text,
                      const LoopbackTiming& timing) {
    QTcpServer listener;
    if (!listener.listen(QHostAddress::Any, port))
        return language_text(kCannotOpenText, int(port), listener.errorString());

    QString received;
    QPointer<QTcpSocket> accepted;
    QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&] {
        QTcpSocket* peer = listener.nextPendingConnection();
        // A second connection, arriving after one was accepted, is ignored.
        if (!peer || accepted) return;
        // Only one connection is taken: the listening side closes once it has it.
        listener.close();
        accepted = peer;
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [&received, peer] {
            const QString data = QString::fromUtf8(peer->readAll());
            if (!data.isEmpty()) received += data;
        });
        QObject::connect(peer, &QTcpSocket::errorOccurred, peer, [&received, peer] {
            // Any error other than the peer closing replaces the collected text with the marker
            // ERROR, which ends the receive wait early.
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
        // The wait ends at the first of: connected, an error reported, or connectTries waits; with
        // the defaults at most 50 × 100 ms = 5 s.
        if (sender.state() == QAbstractSocket::ConnectedState || !sendError.isEmpty()) break;
        wait_with_events(timing.connectTryMs);
    }
    QString result;
    if (sender.state() != QAbstractSocket::ConnectedState) {
        const QString target = host + u':' + QString::number(port);
        // No error text while still not connected means the tries ran out.
        result = sendError.isEmpty() ? language_text(kTimedOutText, target)
                                     : language_text(kNoConnectionText, target, sendError);
    } else {
        sender.write(text.toUtf8());
        sender.flush();
        for (int i = 0; i < timing.receiveTries; ++i) {
            // Waiting ends as soon as at least as many characters arrived as were sent, so a
            // longer or different reply is compared as it stands.
            if (received.size() >= text.size() || received == QStringLiteral("ERROR")) break;
            wait_with_events(timing.receiveTryMs);
        }
        // Any difference fails; at most 64 characters of what arrived go into the reason.
        if (received != text)
            result = received.isEmpty()
                         ? language_text(kNothingArrivedText, int(port))
                         : language_text(kOtherArrivedText, int(port), received.left(64));
    }
    sender.abort();
    if (accepted) {
        // The handlers are disconnected before the socket is deleted, so none of them can touch
        // received after the function returns.
        accepted->disconnect();
        accepted->abort();
        delete accepted.data();
    }
    return result;
}
