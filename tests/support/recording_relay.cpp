/*
 * Relays loopback clients to a target port on a thread of its own and records what each client
 * sent. The constructor listens and starts run. run polls the listener and every open link,
 * accepts new connections, and pumps each link both ways through buffers until both sides end. The
 * test thread reads connections, sent and ended under mutex_, which also guards additions to
 * links_. While stalled_ is set, links are left unserved but new connections are still accepted.
 */
#include "support/recording_relay.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Each record keeps at most 64 MiB; later bytes are relayed but not recorded.
constexpr qsizetype kMaxRecord = 64 * 1024 * 1024;
// With a full buffer a side is not read, so its kernel buffer fills and the sender is slowed.
constexpr qsizetype kMaxPending = 1024 * 1024; // per direction, then the relay stops reading

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool wouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}
} // namespace

struct RecordingRelay::Link {
    int client = -1;
    int upstream = -1;
    QByteArray toServer, toClient; // read from one side, not yet written to the other
    bool clientEnded = false, serverEnded = false;
    QByteArray record;  // under mutex_
    bool ended = false; // under mutex_
};

RecordingRelay::RecordingRelay(int targetPort, int receiveBuffer)
    : target_(targetPort), receiveBuffer_(receiveBuffer) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return;
    // Accepted connections take the listening socket's buffer size.
    if (receiveBuffer_ > 0)
        setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer_, sizeof receiveBuffer_);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    // Binding port 0 and reading the address back gives the port the system chose.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 ||
        ::listen(listenFd_, 16) < 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) < 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
    // The thread starts last, once listenFd_ and port_ are set.
    thread_ = std::thread([this] { run(); });
}

RecordingRelay::~RecordingRelay() {
    // run checks stop_ each round, and poll's 50 ms timeout bounds how long the join waits.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (auto& l : links_) {
        if (l->client >= 0) ::close(l->client);
        if (l->upstream >= 0) ::close(l->upstream);
    }
    if (listenFd_ >= 0) ::close(listenFd_);
}

int RecordingRelay::connections() const {
    std::lock_guard lock(mutex_);
    return int(links_.size());
}

QByteArray RecordingRelay::sent(int index) const {
    std::lock_guard lock(mutex_);
    // Indexes follow accept order, refused links included; an index out of range gives an empty
    // array.
    return index >= 0 && index < int(links_.size()) ? links_[size_t(index)]->record : QByteArray();
}

bool RecordingRelay::ended(int index) const {
    std::lock_guard lock(mutex_);
    return index >= 0 && index < int(links_.size()) && links_[size_t(index)]->ended;
}

void RecordingRelay::accept() {
    for (;;) {
        // The listener is non-blocking, so the loop drains every waiting connection and returns on
        // EAGAIN or any error.
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        auto l = std::make_unique<Link>();
        l->client = fd;
        l->upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in a = loopback(target_);
        // A blocking connect: on loopback it is answered at once, or refused.
        if (l->upstream >= 0 &&
            ::connect(l->upstream, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
            fcntl(l->upstream, F_SETFL, fcntl(l->upstream, F_GETFL) | O_NONBLOCK);
        } else {
            ::close(fd);
            if (l->upstream >= 0) ::close(l->upstream);
            l->client = l->upstream = -1;
            l->ended = true;
        }
        std::lock_guard lock(mutex_);
        links_.push_back(std::move(l));
    }
}

// Moves what one side sent to the other; false when the link is broken.
bool RecordingRelay::pump(Link& l, bool fromClient) {
    const int from = fromClient ? l.client : l.upstream;
    const int to = fromClient ? l.upstream : l.client;
    QByteArray& pending = fromClient ? l.toServer : l.toClient;
    bool& ended = fromClient ? l.clientEnded : l.serverEnded;
    char buf[65536];
    // Reading stops at the end of input or once kMaxPending bytes wait; e.g. with 1 MiB pending
    // nothing more is read until sends drain it.
    while (!ended && pending.size() < kMaxPending) {
        const ssize_t n = ::recv(from, buf, sizeof buf, 0);
        if (n < 0 && wouldBlock()) break;
        // An orderly close (0) or a hard error both end this side; only the client side sets the
        // flag the test reads.
        if (n <= 0) {
            ended = true;
            if (fromClient) {
                std::lock_guard lock(mutex_);
                l.ended = true;
            }
            break;
        }
        pending.append(buf, qsizetype(n));
        if (fromClient) {
            std::lock_guard lock(mutex_);
            // The min caps the record at kMaxRecord: with 10 bytes of room left, a 100-byte read
            // records 10.
            l.record.append(buf, std::min<qsizetype>(n, kMaxRecord - l.record.size()));
        }
    }
    while (!pending.isEmpty()) {
        const ssize_t n = ::send(to, pending.constData(), size_t(pending.size()), MSG_NOSIGNAL);
        if (n < 0 && wouldBlock()) break;
        if (n < 0) return false;
        pending.remove(0, qsizetype(n));
    }
    // Once the source has ended and all of it is forwarded, half-closing tells the other side the
    // stream ended while its reply can still flow back.
    if (ended && pending.isEmpty()) ::shutdown(to, SHUT_WR);
    return true;
}

void RecordingRelay::run() {
    while (!stop_) {
        // Slot 0 is the listener; link i uses slots 1 + 2i for the client and 2 + 2i for the
        // upstream, matching the index math below.
        std::vector<pollfd> fds{{listenFd_, POLLIN, 0}};
        std::vector<Link*> links;
        if (!stalled_) {
            std::lock_guard lock(mutex_);
            for (auto& l : links_) {
                // Raw pointers stay valid because links_ holds unique_ptrs and no entry is removed
                // while run runs.
                if (l->client < 0) continue;
                links.push_back(l.get());
                const auto want = [](bool ended, const QByteArray& in, const QByteArray& out) {
                    // POLLIN only while the side is open and its buffer has room; POLLOUT only
                    // when bytes wait to be written to this socket.
                    return short((!ended && in.size() < kMaxPending ? POLLIN : 0) |
                                 (out.isEmpty() ? 0 : POLLOUT));
                };
                fds.push_back({l->client, want(l->clientEnded, l->toServer, l->toClient), 0});
                fds.push_back({l->upstream, want(l->serverEnded, l->toClient, l->toServer), 0});
            }
        }
        // A timeout or interrupted poll starts the next round, which rebuilds the set.
        if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
        // Links added here are not in links yet; they join the poll set next round.
        if (fds[0].revents & POLLIN) accept();
        for (size_t i = 0; i < links.size(); ++i) {
            Link& l = *links[i];
            if (!fds[1 + 2 * i].revents && !fds[2 + 2 * i].revents) continue;
            // Both directions are pumped when either socket reports anything; the server direction
            // is skipped once the client direction fails.
            const bool ok = pump(l, true) && pump(l, false);
            const bool done =
                l.clientEnded && l.serverEnded && l.toServer.isEmpty() && l.toClient.isEmpty();
            if (!ok || done) {
                ::close(l.client);
                ::close(l.upstream);
                std::lock_guard lock(mutex_);
                l.client = l.upstream = -1;
                l.ended = true;
            }
        }
    }
}
