#pragma once

// A TCP relay on loopback that makes a local client come from another address: it
// listens on 127.0.0.1 and forwards each connection to a target port on 127.0.0.1 from a
// socket bound to `source` (Linux routes all of 127/8 to lo), so the target sees the
// relayed client as `source`. For peers that cannot choose their own source address
// (a browser). Runs on the test's event loop.

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class LoopbackRelay : public QObject {
public:
    LoopbackRelay(const QString& source, int targetPort, QObject* parent = nullptr);

    // The port clients connect to, 0 when the relay could not listen.
    int port() const { return server_.isListening() ? server_.serverPort() : 0; }

private:
    void accept();

    QTcpServer server_;
    QHostAddress source_;
    int target_;
};
