#pragma once

// A misbehaving FTP server on 127.0.0.1 for the tests of the FTP client's limits. It logs
// anybody in and answers the commands the client sends, but misbehaves in the way its Kind
// names. It runs on a thread of its own, so it floods as fast as the connection takes it
// while keeping at most 256 KiB in its own queue (a client that stops reading stops it),
// and it stops by itself after its lifetime or once it has sent its budget of bytes.

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

class HostileFtpServer : public QThread {
public:
    enum class Kind {
        ReplyFlood,      // a greeting of "220-" lines of 72 bytes without end
        ShortLineFlood,  // a greeting of "220-" lines of 6 bytes without end
        ReplyDrip,       // a greeting of one "220-" line every dripMs, without end
        EndlessLine,     // "220 " and then "x" without end of line
        EndlessLineDrip, // the same, 16 bytes every dripMs
        CwdReplyFlood,   // CWD answered by "250-" lines without end
        ListingFlood,    // LIST: a listing without end, as fast as it goes
        ListingDrip,     // LIST: a listing without end, one line every dripMs
        PreliminaryDrip, // LIST answered by "150" every dripMs, without end
        FolderLoop,      // every folder holds the folder "loop" (listed after dripMs)
        FolderTree,      // every folder holds the folders "aa" and "bb"
    };
    struct Options {
        Kind kind = Kind::ReplyFlood;
        int dripMs = 5;
        int lifetimeMs = 20000;
        qint64 budget = 192LL * 1024 * 1024; // bytes it sends at most
    };

    explicit HostileFtpServer(const Options& options) : options_(options) {
        start();
        ready_.acquire();
    }
    ~HostileFtpServer() override {
        quit();
        wait();
    }
    HostileFtpServer(const HostileFtpServer&) = delete;
    HostileFtpServer& operator=(const HostileFtpServer&) = delete;

    // 0 when it could not listen.
    int port() const { return port_; }
    // The bytes it has sent so far.
    qint64 sent() const { return sent_; }

protected:
    void run() override {
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost, 0)) port_ = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket* control = server.nextPendingConnection())
                serve(control);
        });
        QTimer::singleShot(options_.lifetimeMs, &server, [this] { quit(); });
        ready_.release();
        if (port_ != 0) exec();
    }

private:
    static constexpr qint64 kQueueBytes = 256 * 1024;

    // What one control connection has going on.
    struct Session {
        QTcpSocket* control = nullptr;
        QTcpServer* passive = nullptr;
        QPointer<QTcpSocket> data;
        bool listing = false; // LIST came, its data connection is still awaited
    };

    static QByteArray folder_line(const QByteArray& name) {
        return "drwxr-xr-x 2 owner group 4096 Jan 01 00:00 " + name + "\r\n";
    }

    bool may_send(QTcpSocket* socket) const {
        return socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < kQueueBytes && sent_ < options_.budget;
    }
    void send(QTcpSocket* socket, const QByteArray& bytes) {
        socket->write(bytes);
        sent_ += bytes.size();
    }
    // block again and again, as fast as the connection takes it.
    void flood(QTcpSocket* socket, const QByteArray& block) {
        const auto top_up = [this, socket, block] {
            while (may_send(socket))
                send(socket, block);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, top_up);
        top_up();
    }
    // block every dripMs.
    void drip(QTcpSocket* socket, const QByteArray& block) {
        auto* timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, block] {
            if (may_send(socket)) send(socket, block);
        });
        timer->start(options_.dripMs);
    }

    void serve(QTcpSocket* control) {
        auto session = std::make_shared<Session>();
        session->control = control;
        session->passive = new QTcpServer(control);
        session->passive->listen(QHostAddress::LocalHost, 0);
        QObject::connect(session->passive, &QTcpServer::newConnection, control, [this, session] {
            while (QTcpSocket* data = session->passive->nextPendingConnection()) {
                session->data = data;
                if (session->listing) send_listing(*session);
            }
        });
        QObject::connect(control, &QTcpSocket::readyRead, control, [this, session] {
            while (session->control->canReadLine())
                answer(*session, session->control->readLine().trimmed());
        });
        switch (options_.kind) {
        case Kind::ReplyFlood:
            flood(control, QByteArray("220-" + QByteArray(66, 'x') + "\r\n").repeated(256));
            break;
        case Kind::ShortLineFlood:
            flood(control, QByteArray("220-\r\n").repeated(2048));
            break;
        case Kind::ReplyDrip:
            drip(control, "220-still greeting\r\n");
            break;
        case Kind::EndlessLine:
            send(control, "220 ");
            flood(control, QByteArray(16 * 1024, 'x'));
            break;
        case Kind::EndlessLineDrip:
            send(control, "220 ");
            drip(control, QByteArray(16, 'x'));
            break;
        default:
            send(control, "220 hostile server ready\r\n");
            break;
        }
    }

    void answer(Session& session, const QByteArray& line) {
        QTcpSocket* control = session.control;
        const QByteArray word = line.split(' ').first().toUpper();
        if (word == "USER") {
            send(control, "331 password please\r\n");
        } else if (word == "PASS") {
            send(control, "230 logged in\r\n");
        } else if (word == "PWD") {
            send(control, "257 \"/\" is current\r\n");
        } else if (word == "TYPE") {
            send(control, "200 ok\r\n");
        } else if (word == "CWD") {
            if (options_.kind == Kind::CwdReplyFlood)
                flood(control, QByteArray("250-" + QByteArray(66, 'y') + "\r\n").repeated(256));
            else
                send(control, "250 ok\r\n");
        } else if (word == "PASV") {
            const quint16 port = session.passive->serverPort();
            send(control, "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) +
                              ',' + QByteArray::number(port % 256) + ")\r\n");
        } else if (word == "LIST") {
            if (options_.kind == Kind::PreliminaryDrip) {
                drip(control, "150 still opening\r\n");
                return;
            }
            send(control, "150 here it comes\r\n");
            session.listing = true;
            if (session.data) send_listing(session);
        } else if (word == "QUIT") {
            send(control, "221 bye\r\n");
            control->disconnectFromHost();
        } else {
            send(control, "500 what\r\n");
        }
    }

    void send_listing(Session& session) {
        // Each data connection carries one listing.
        session.listing = false;
        QTcpSocket* data = session.data;
        session.data = nullptr;
        QTcpSocket* control = session.control;
        const auto finish = [this, data, control](const QByteArray& listing) {
            if (data) {
                send(data, listing);
                data->disconnectFromHost();
            }
            send(control, "226 done\r\n");
        };
        switch (options_.kind) {
        case Kind::ListingFlood:
            flood(data, folder_line("folder").repeated(256));
            break;
        case Kind::ListingDrip:
            drip(data, folder_line("folder"));
            break;
        case Kind::FolderLoop: {
            const QPointer<QTcpSocket> alive(data);
            QTimer::singleShot(options_.dripMs, control, [finish, alive] {
                if (alive) finish(folder_line("loop"));
            });
            break;
        }
        case Kind::FolderTree:
            finish(folder_line("aa") + folder_line("bb"));
            break;
        default:
            finish(QByteArray());
            break;
        }
    }

    const Options options_;
    QSemaphore ready_;
    std::atomic<int> port_{0};
    std::atomic<qint64> sent_{0};
};
