#pragma once

// A peer of a server outside Qt's event loop: plain sockets that a thread of the test drives
// while the server runs in the test's event loop (or in another process), so that the peer
// can do what a browser never does (send without reading, open and drop connections by the
// thousand).

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>

namespace peer_test {

class RawPeer {
public:
    RawPeer() = default;
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    ~RawPeer() { close(); }

    // Connects from `source` (any 127/8 address) within two seconds.
    bool connect_to(int port, const char* source = "127.0.0.1") {
        close();
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        timeval limit{2, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        // The port is chosen at connect, knowing the whole address pair: chosen at bind, it
        // may be one whose last connection to the server still lingers, and the new
        // connection would wait for a second's retry.
        const int yes = 1;
        ::setsockopt(fd_, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &yes, sizeof yes);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return false;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }

    // Sends all of `bytes` unless the connection fails; false when it failed.
    bool send_all(const QByteArray& bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::send(fd_, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += n;
        }
        return true;
    }

    // Sends as much of `bytes` as the connection takes within `seconds`, never reading.
    // Returns the bytes sent; `closed` tells whether the other side ended the connection.
    qint64 push(const QByteArray& bytes, int seconds, bool& closed) {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        qint64 done = 0;
        closed = false;
        while (done < bytes.size() && Clock::now() < end) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            if (p.revents & (POLLERR | POLLHUP)) {
                closed = true;
                break;
            }
            const ssize_t n = ::send(fd_, bytes.constData() + done, size_t(bytes.size() - done),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += n;
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                closed = true;
                break;
            }
        }
        return done;
    }

    // Whether the other side has ended the connection (reads and drops what waits).
    bool ended() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) return true;
            if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
        }
    }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Resident memory of this process in bytes.
inline qint64 resident_bytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long total = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &total, &resident);
    std::fclose(f);
    return read == 2 ? qint64(resident) * ::sysconf(_SC_PAGESIZE) : 0;
}

// Loads the environment's flood size: TAVI_CHAT_FLOOD, else `fallback`.
inline int flood_size(int fallback) {
    const int n = qEnvironmentVariableIntValue("TAVI_CHAT_FLOOD");
    return n > 0 ? n : fallback;
}

// One thread of a flood against the chat: connections from its share of 20 source addresses
// (127.0.2.1 ... 127.0.2.20), three pipelined requests with a line on each; every other
// connection is dropped at once without reading, the rest stay open for a while (up to 60
// per flooder), so the per-address and the server's caps and the heartbeat's reset are all
// reached.
struct ChatFlooder {
    std::atomic<int> made{0};

    void run(int port, int count, int first) {
        std::deque<std::unique_ptr<RawPeer>> open;
        for (int i = 0; i < count; ++i) {
            const QByteArray source = "127.0.2." + QByteArray::number(1 + (first + i) % 20);
            auto peer = std::make_unique<RawPeer>();
            if (!peer->connect_to(port, source.constData())) continue;
            const QByteArray n = QByteArray::number(first + i);
            QByteArray requests;
            for (int k = 0; k < 3; ++k)
                requests += "GET /UNTEN.HTML?NICKNAME=Flut" + n + "&SENDTEXT=Zeile+" + n +
                            " HTTP/1.1\r\nHost: x\r\n\r\n";
            peer->send_all(requests);
            ++made;
            if (i % 2 == 0) continue; // dropped here, unread
            open.push_back(std::move(peer));
            if (open.size() > 60) open.pop_front();
        }
    }
};

} // namespace peer_test
