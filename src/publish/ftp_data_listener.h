#pragma once

#include <QTcpServer>

#include <functional>

// The listening end of an active-mode data connection: hands each incoming connection's
// descriptor to onIncoming, which takes it over (into the client's data socket).
class FtpDataListener : public QTcpServer {
public:
    using QTcpServer::QTcpServer;
    std::function<void(qintptr descriptor)> onIncoming;

protected:
    void incomingConnection(qintptr descriptor) override;
};
