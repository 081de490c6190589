#pragma once

// What the chat server tests share: a private program folder with the shipped templates
// and languages, a server of their own on a free loopback port, and a small HTTP client
// that can send from another loopback address (Linux routes all of 127/8 to lo).

#include "chat/chat_class.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/settings_store.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>

namespace chat_test {

// One answer of the chat server.
struct Response {
    QByteArray head; // status line and header lines, without the empty line
    QByteArray body;
};

// A keep-alive HTTP client on one connection, bound to a loopback source address.
class Client {
public:
    explicit Client(const QString& source = QStringLiteral("127.0.0.1")) {
        socket_.bind(QHostAddress(source), 0);
        QObject::connect(&socket_, &QTcpSocket::connected, [this] { wasConnected_ = true; });
    }

    // Whether the connection was made (the server may have closed it at once since).
    bool connectTo(int port, int timeoutMs = 5000) {
        socket_.connectToHost(QHostAddress::LocalHost, quint16(port));
        media_test::waitFor(
            [&] { return wasConnected_ || socket_.state() == QAbstractSocket::UnconnectedState; },
            timeoutMs);
        return wasConnected_;
    }

    void send(const QByteArray& bytes) {
        socket_.write(bytes);
        socket_.flush();
    }
    void sendGet(const QString& path) {
        send("GET /" + path.toUtf8() +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n");
    }

    // The next complete answer, nothing when none comes in time or the server closes.
    std::optional<Response> receive(int timeoutMs = 5000) {
        std::optional<Response> r;
        media_test::waitFor(
            [&] {
                buffer_ += socket_.readAll();
                r = take();
                return r.has_value() || socket_.state() != QAbstractSocket::ConnectedState;
            },
            timeoutMs);
        if (!r) r = take();
        return r;
    }

    std::optional<Response> get(const QString& path, int timeoutMs = 5000) {
        sendGet(path);
        return receive(timeoutMs);
    }
    // The body of the answer, "<no answer>" when there is none.
    QString page(const QString& path) {
        const std::optional<Response> r = get(path);
        return r ? QString::fromUtf8(r->body) : QStringLiteral("<no answer>");
    }

    QTcpSocket& socket() { return socket_; }
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

private:
    std::optional<Response> take() {
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0) return std::nullopt;
        Response r;
        r.head = buffer_.left(end);
        qsizetype length = 0;
        for (const QByteArray& line : r.head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer_.size() < end + 4 + length) return std::nullopt;
        r.body = buffer_.mid(end + 4, length);
        buffer_.remove(0, end + 4 + length);
        return r;
    }

    QTcpSocket socket_;
    QByteArray buffer_;
    bool wasConnected_ = false;
};

// Two free neighbouring ports p and p - 1 (the fallback goes downwards).
inline int free_port_pair() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int p = media_test::freePort();
        QTcpServer probe;
        if (p > 1025 && probe.listen(QHostAddress::LocalHost, quint16(p - 1))) return p;
    }
    return media_test::freePort();
}

// A private program folder (templates, languages), the logs on, and a server of the
// test's own listening on loopback only.
class ChatFixture {
public:
    ChatFixture() {
        media_test::ensureApp();
        env.install_shipped(QStringLiteral("Lang"));
        env.install_shipped(QStringLiteral("Templates"),
                            {QStringLiteral("Chat_Template_Login.html"),
                             QStringLiteral("Chat_Template_Chat.html"),
                             QStringLiteral("Chat_Template_Links.html"),
                             QStringLiteral("Chat_Template_Rechts.html"),
                             QStringLiteral("Chat_Template_Unten.html")});
        set_dialogs(&answers);
        languages().reset();
        languages().load_language();
        start_logs_for_test();
    }
    ~ChatFixture() {
        server.reset();
        set_dialogs(nullptr);
    }

    // Stores the port (and more settings by key), then Init_ChatServer + apply_settings.
    Chat_Class& start(int port = 0, const QList<std::pair<QString, QString>>& settings = {}) {
        port_ = port ? port : media_test::freePort();
        save_setting(QStringLiteral("ChatServer_Class"), QStringLiteral("mvarServerPort"),
                     QString::number(port_));
        for (const auto& [key, value] : settings)
            save_setting(QStringLiteral("ChatServer_Class"), key, value);
        server = std::make_unique<Chat_Class>();
        server->setListenAddress(QHostAddress::LocalHost);
        server->Init_ChatServer();
        server->apply_settings();
        return *server;
    }
    int port() const { return server ? server->ListenPort() : port_; }

    TempEnv env;
    ScriptedDialogs answers;
    std::unique_ptr<Chat_Class> server;

private:
    int port_ = 0;
};

} // namespace chat_test
