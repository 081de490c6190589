#pragma once

// Shared by the stream server tests: packets to publish and a raw HTTP viewer on loopback that
// reads only when asked to, so a test controls exactly what the server sees.

#include "platform/media/asf_format.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace stream_test {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);
inline const std::string kGet = "GET / HTTP/1.0\r\n\r\n";

inline media::AsfPacketPtr packet(uint8_t fill, size_t size, bool key) {
    auto p = std::make_shared<media::AsfPacket>();
    p->bytes.assign(size, fill);
    p->startsKeyFrame = key;
    return p;
}

// Polls condition() from this thread (the server runs its own) until it holds or patience ends.
template <typename F> bool waitFor(F condition) {
    const auto end = Clock::now() + kPatience;
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Binds an open TCP socket to a loopback address of its own ("127.0.0.2"), so the server sees
// another peer than 127.0.0.1.
inline bool bindTo(int fd, const char* address) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    return inet_pton(AF_INET, address, &a.sin_addr) == 1 &&
           ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

// Blocking connect of an open TCP socket to 127.0.0.1:port.
inline bool connectTo(int fd, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

// CPU time of this process so far (user and system), in seconds.
inline double processCpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// A viewer on loopback: sends `request` (nothing when empty: an idle connection), then reads
// only when asked to. It connects from 127.0.0.1 unless `from` names another loopback address.
class Viewer {
public:
    explicit Viewer(int port, const std::string& request = kGet, int receiveBuffer = 0,
                    const char* from = nullptr) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        m_ok = (!from || bindTo(m_fd, from)) && connectTo(m_fd, port) &&
               (request.empty() || ::send(m_fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                                       ssize_t(request.size()));
    }
    ~Viewer() { ::close(m_fd); }
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    bool ok() const { return m_ok; }
    // Sends more of a request; false when the server has closed the connection.
    bool send(const std::string& bytes) {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // Shuts down the sending side: the server sees end-of-input.
    void halfClose() { ::shutdown(m_fd, SHUT_WR); }
    // Reads until the stream body holds `bytes` bytes, the peer closes, or patience runs out.
    const std::string& readBody(size_t bytes) {
        readUntil([&] { return body().size() >= bytes; });
        m_body = body();
        return m_body;
    }
    // Reads until the peer closes or patience runs out; true when it closed.
    bool readToEnd() {
        readUntil([] { return false; });
        return m_closed;
    }
    // Status line and headers received so far.
    std::string head() const {
        const size_t end = m_all.find("\r\n\r\n");
        return end == std::string::npos ? m_all : m_all.substr(0, end);
    }
    bool closed() const { return m_closed; }
    // True when the server has closed the connection by now (nothing is read, nothing waited for).
    bool endedByServer() const {
        char c;
        const ssize_t n = ::recv(m_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

private:
    template <typename F> void readUntil(F done) {
        const auto end = Clock::now() + kPatience;
        while (!done() && !m_closed && Clock::now() < end) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[65536];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0) {
                m_closed = true;
                break;
            }
            m_all.append(buf, size_t(n));
        }
    }
    std::string body() const {
        const size_t end = m_all.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : m_all.substr(end + 4);
    }
    int m_fd = -1;
    bool m_ok = false;
    bool m_closed = false;
    std::string m_all, m_body;
};

} // namespace stream_test
