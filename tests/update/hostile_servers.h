#pragma once

// Update servers on 127.0.0.1 that misbehave on purpose: they announce sizes they never
// mean to keep and send far more than anyone asked for. Each runs on a thread of its own
// with plain blocking sockets, since the client under test runs on the test's event loop;
// every wait of theirs is bounded and they stop with their object.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hostile {

// A listening socket on 127.0.0.1 and a free port; -1 on failure.
inline int listen_loopback(quint16* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// Waits up to ms for fd to be ready for events; false on time-out or when stop is set.
inline bool wait_ready(int fd, short events, const std::atomic<bool>& stop, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop && std::chrono::steady_clock::now() < end) {
        pollfd p = {fd, events, 0};
        if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
}

inline int accept_within(int listener, const std::atomic<bool>& stop, int ms) {
    if (!wait_ready(listener, POLLIN, stop, ms)) return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// Writes all of data; false when the peer is gone (or stop is set).
inline bool send_all(int fd, const QByteArray& data, const std::atomic<bool>& stop) {
    for (qsizetype at = 0; at < data.size();) {
        if (!wait_ready(fd, POLLOUT, stop, 10000)) return false;
        const ssize_t n = ::send(fd, data.constData() + at, size_t(data.size() - at),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        at += n;
    }
    return true;
}

// Sends bytes of filler until count or the peer is gone; adds what left to sent.
inline bool send_flood(int fd, qint64 count, std::atomic<qint64>& sent,
                       const std::atomic<bool>& stop) {
    const QByteArray block(64 * 1024, 'x');
    for (qint64 done = 0; done < count;) {
        const QByteArray piece = block.left(qsizetype(qMin<qint64>(block.size(), count - done)));
        if (!send_all(fd, piece, stop)) return false;
        done += piece.size();
        sent += piece.size();
    }
    return true;
}

// One line (up to LF) from fd; false when the peer is gone or nothing comes for ms.
inline bool read_line(int fd, QByteArray* buffer, QByteArray* line, const std::atomic<bool>& stop,
                      int ms = 10000) {
    while (!buffer->contains('\n')) {
        if (buffer->size() > 64 * 1024 || !wait_ready(fd, POLLIN, stop, ms)) return false;
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer->append(chunk, n);
    }
    const qsizetype end = buffer->indexOf('\n');
    *line = buffer->left(end).trimmed();
    buffer->remove(0, end + 1);
    return true;
}

// An HTTP server that answers each path with the bytes it is given (a header, perhaps some
// body) and then as many bytes of filler as it is told, whatever the header said (unknown
// paths: 404). With holdOpen it keeps the connection open afterwards until the client
// closes it.
class HttpServer {
public:
    struct Answer {
        QByteArray start; // the header (up to and including the empty line) and more
        qint64 flood = 0;
        bool holdOpen = false;
    };

    HttpServer() {
        listener_ = listen_loopback(&port_);
        thread_ = std::thread([this] { run(); });
    }
    ~HttpServer() {
        stop_ = true;
        thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Set before the client asks.
    void answer(const QByteArray& path, const Answer& a) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_[path] = a;
    }
    QString host() const { return QStringLiteral("127.0.0.1:") + QString::number(port_); }
    // Body bytes that left the server, over all connections.
    qint64 sent() const { return sent_; }
    QStringList paths() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return paths_;
    }

private:
    void run() {
        while (!stop_) {
            const int peer = accept_within(listener_, stop_, 200);
            if (peer < 0) continue;
            serve(peer);
            ::close(peer);
        }
    }
    void serve(int peer) {
        QByteArray buffer;
        QByteArray line;
        if (!read_line(peer, &buffer, &line, stop_)) return;
        const QByteArray path = line.split(' ').value(1);
        while (read_line(peer, &buffer, &line, stop_) && !line.isEmpty()) {
        }
        Answer a{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", 0, false};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            paths_ << QString::fromLatin1(path);
            if (answers_.contains(path)) a = answers_.value(path);
        }
        if (!send_all(peer, a.start, stop_) || !send_flood(peer, a.flood, sent_, stop_)) return;
        if (!a.holdOpen) return;
        char chunk[256];
        while (wait_ready(peer, POLLIN, stop_, 60000) && ::recv(peer, chunk, sizeof chunk, 0) > 0) {
        }
    }

    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> sent_{0};
    mutable std::mutex mutex_;
    QMap<QByteArray, Answer> answers_;
    QStringList paths_;
    std::thread thread_;
};

// An FTP server (passive mode only) with files that are not what they say: the listing
// names a size of its own, the 150 reply may announce another, and RETR sends as many
// bytes as it is told. Understands what the update's client sends (USER, PASS, PWD, CWD,
// TYPE, PASV, LIST, RETR, QUIT); anything else gets 502.
class FtpServer {
public:
    struct File {
        QByteArray listedSize = "100";
        QByteArray announcement; // appended to the 150 reply, e.g. " (5000 bytes)"
        QByteArray content;      // what RETR sends first
        qint64 flood = 0;        // and then as many bytes of filler
    };

    FtpServer() {
        listener_ = listen_loopback(&port_);
        thread_ = std::thread([this] { run(); });
    }
    ~FtpServer() {
        stop_ = true;
        thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    void file(const QByteArray& name, const File& f) {
        std::lock_guard<std::mutex> lock(mutex_);
        files_[name] = f;
    }
    QString host() const { return QStringLiteral("127.0.0.1:") + QString::number(port_); }
    qint64 sent() const { return sent_; }
    QStringList commands() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }

private:
    void run() {
        while (!stop_) {
            const int control = accept_within(listener_, stop_, 200);
            if (control < 0) continue;
            session(control);
            ::close(control);
            if (dataListener_ >= 0) ::close(dataListener_);
            dataListener_ = -1;
        }
    }
    bool reply(int control, const QByteArray& text) {
        return send_all(control, text + "\r\n", stop_);
    }
    void session(int control) {
        QByteArray buffer;
        QByteArray line;
        if (!reply(control, "220 hostile")) return;
        while (read_line(control, &buffer, &line, stop_, 30000)) {
            const QByteArray verb = line.split(' ').value(0).toUpper();
            const QByteArray argument = line.mid(verb.size()).trimmed();
            QMap<QByteArray, File> files;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                commands_ << QString::fromLatin1(verb == "PASS" ? verb : line);
                files = files_;
            }
            bool ok = true;
            if (verb == "USER") {
                ok = reply(control, "331 password please");
            } else if (verb == "PASS") {
                ok = reply(control, "230 in");
            } else if (verb == "PWD") {
                ok = reply(control, "257 \"/\"");
            } else if (verb == "CWD") {
                ok = reply(control, "250 there");
            } else if (verb == "TYPE") {
                ok = reply(control, "200 type");
            } else if (verb == "PASV") {
                if (dataListener_ >= 0) ::close(dataListener_);
                quint16 port = 0;
                dataListener_ = listen_loopback(&port);
                ok = reply(control, "227 Entering Passive Mode (127,0,0,1," +
                                        QByteArray::number(port / 256) + "," +
                                        QByteArray::number(port % 256) + ")");
            } else if (verb == "LIST") {
                QByteArray listing;
                for (auto it = files.cbegin(); it != files.cend(); ++it)
                    listing += "-rw-r--r-- 1 ftp ftp " + it.value().listedSize + " Jan 01 00:00 " +
                               it.key() + "\r\n";
                ok = transfer(control, "150 listing", listing, 0) && reply(control, "226 done");
            } else if (verb == "RETR") {
                if (!files.contains(argument)) {
                    ok = reply(control, "550 no such file");
                } else {
                    const File f = files.value(argument);
                    const bool whole =
                        transfer(control, "150 sending" + f.announcement, f.content, f.flood);
                    ok = reply(control, whole ? "226 done" : "426 broken");
                }
            } else if (verb == "QUIT") {
                reply(control, "221 bye");
                return;
            } else {
                ok = reply(control, "502 not here");
            }
            if (!ok) return;
        }
    }
    // 150, the data connection, its content; false when the client left it early.
    bool transfer(int control, const QByteArray& preliminary, const QByteArray& content,
                  qint64 flood) {
        if (!reply(control, preliminary)) return false;
        const int data = accept_within(dataListener_, stop_, 10000);
        ::close(dataListener_);
        dataListener_ = -1;
        if (data < 0) return false;
        const bool whole = send_all(data, content, stop_) && send_flood(data, flood, sent_, stop_);
        ::close(data);
        return whole;
    }

    int listener_ = -1;
    int dataListener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> sent_{0};
    mutable std::mutex mutex_;
    QMap<QByteArray, File> files_;
    QStringList commands_;
    std::thread thread_;
};

} // namespace hostile
