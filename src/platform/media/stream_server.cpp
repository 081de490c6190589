/*
 * Runs a single-threaded epoll HTTP server that streams ASF packets, JPEG pictures and browser
 * video to viewers. Producer threads call setHeader, publish and publishPicture, which push items
 * into a mutex-guarded inbox and signal an eventfd. The server thread in run() drains that inbox.
 * It caches the packets since the last key frame so a new viewer can start on one, and it queues
 * shared immutable byte buffers on each client, which flush() writes with scatter sendmsg.
 * listen() must come before publishing, because the inbox ignores items while there is no eventfd.
 * close() stops the thread, whose endStreams() gives Windows Media viewers a short grace period to
 * take the end-of-stream chunk.
 */
#include "platform/media/stream_server.h"

#include "platform/media/ffmpeg_util.h"

#include <QDateTime>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace media {

namespace {

// A client accepted at 0 that sends its first byte at 1500 has its deadline moved from 2000 to
// 10000, because onReadable re-bases it on the accept time, not on the first byte.
constexpr int64_t kRequestTimeoutMs = 10000;  // for the whole request, from the connection
constexpr int64_t kFirstByteTimeoutMs = 2000; // for its first byte
constexpr int kAcceptsPerEvent = 64;          // then the other sockets get their turn
constexpr int kReadsPerEvent = 16;            // of 4 KB each, likewise
// When the cached group since the last key frame grows past this, it is dropped, and new viewers
// wait for the next key frame instead of replaying it.
constexpr size_t kMaxGopBytes = 8 * 1024 * 1024;
// A queue longer than this takes several sendmsg calls inside the loop in flush().
constexpr int kMaxIov = 64;
// After accept fails for lack of descriptors or memory, the listener stays unwatched this long;
// remove() ends the wait early because a descriptor is freed.
constexpr int64_t kAcceptRetryMs = 1000;
// Both defaults are lowered further by the descriptor budget in defaultLimits().
constexpr int kDefaultMaxViewers = 4000;
constexpr int kDefaultMaxRequests = 256;
constexpr int64_t kFreshPictureMs = 1000; // a snapshot older than this waits for the next one
constexpr int64_t kEndGraceMs = 1000;     // for a Windows Media viewer to take the end of stream
// Must match the boundary named in the Content-Type of kPicturesResponse, since each part header
// written in drainInbox starts with it.
const char kBoundary[] = "tavipicture";

// Plain ASF viewers get this header, then m_header as it stands, then packets with no chunk prefix
// (enqueuePacket adds the prefix only for framed viewers).
const char kOkResponse[] = "HTTP/1.0 200 OK\r\n"
                           "Server: Tavi\r\n"
                           "Content-Type: video/x-ms-asf\r\n"
                           "Cache-Control: no-cache\r\n"
                           "Pragma: no-cache\r\n"
                           "Connection: close\r\n\r\n";
// Windows Media clients: the describe answer (header chunks only) and the play answer.
std::string framedResponse(bool play, uint32_t clientId, size_t contentLength) {
    std::string r = "HTTP/1.0 200 OK\r\n"
                    "Server: Tavi\r\n";
    r += play ? "Content-Type: application/x-mms-framed\r\n"
              : "Content-Type: application/vnd.ms.wms-hdr.asfv1\r\n";
    // Only the describe answer has a length: its whole body is the framed header that follows. The
    // play answer streams until the connection closes.
    if (!play) r += "Content-Length: " + std::to_string(contentLength) + "\r\n";
    r += "Cache-Control: no-cache\r\n"
         "Pragma: no-cache\r\n"
         "Pragma: client-id=" +
         std::to_string(clientId) +
         "\r\n"
         "Pragma: features=\"broadcast\"\r\n"
         "Connection: close\r\n\r\n";
    return r;
}
// Browser viewers get this once, then each picture as one part: the part header from drainInbox,
// the JPEG, then kPartEnd (see sendPicture).
const char kPicturesResponse[] = "HTTP/1.0 200 OK\r\n"
                                 "Server: Tavi\r\n"
                                 "Content-Type: multipart/x-mixed-replace; boundary=tavipicture\r\n"
                                 "Cache-Control: no-cache, no-store\r\n"
                                 "Access-Control-Allow-Origin: *\r\n"
                                 "Pragma: no-cache\r\n"
                                 "Connection: close\r\n\r\n";
const char kPartEnd[] = "\r\n";
const char kRefusedResponse[] = "HTTP/1.0 405 Method Not Allowed\r\n"
                                "Server: Tavi\r\n"
                                "Allow: GET\r\n"
                                "Content-Length: 0\r\n"
                                "Connection: close\r\n\r\n";
const char kBusyResponse[] = "HTTP/1.0 503 Service Unavailable\r\n"
                             "Server: Tavi\r\n"
                             "Content-Length: 0\r\n"
                             "Connection: close\r\n\r\n";

// Copies the text into a new shared, immutable buffer, so one answer can sit in a client queue
// without being copied again.
std::shared_ptr<const std::vector<uint8_t>> bytesOf(const char* text, size_t size) {
    return std::make_shared<const std::vector<uint8_t>>(text, text + size);
}

QString addressOf(const sockaddr_storage& sa) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (sa.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(sa).sin_addr, buf, sizeof buf);
    } else {
        const auto& a6 = reinterpret_cast<const sockaddr_in6&>(sa);
        inet_ntop(AF_INET6, &a6.sin6_addr, buf, sizeof buf);
    }
    QString s = QString::fromLatin1(buf);
    if (s.startsWith(QStringLiteral("::ffff:")) && s.contains(QLatin1Char('.'))) s = s.mid(7);
    return s;
}

// Whose connection it is, for the limit per address: an IPv4 address (also written as an
// IPv6 one), or the /64 network of an IPv6 address, since one host may take any address of it.
std::string addressKey(const sockaddr_storage& sa) {
    if (sa.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(sa).sin_addr;
        // The key is the raw 4 address bytes.
        return std::string(reinterpret_cast<const char*>(&a), 4);
    }
    const auto& a6 = reinterpret_cast<const sockaddr_in6&>(sa).sin6_addr;
    const char* bytes = reinterpret_cast<const char*>(&a6);
    // Bytes 12 to 15 of a mapped address are the IPv4 address, so it gets the same key as a plain
    // IPv4 connection from that host.
    if (IN6_IS_ADDR_V4MAPPED(&a6)) return std::string(bytes + 12, 4);
    // The key is '6' plus the first 8 bytes (the /64 prefix): 9 bytes, so it can never equal a
    // 4-byte IPv4 key.
    return std::string(1, '6') + std::string(bytes, 8);
}

} // namespace

StreamServer::~StreamServer() {
    close();
}

// Example: a limit of 1024 gives a reserve of clamp(256, 32, 1024) = 256 and a budget of 768, so
// 576 viewers and 192 requests. A limit of 2^20 reaches the caps, 4000 and 256. A limit of 20
// gives a budget of max(-12, 4) = 4, so 3 viewers and 1 request. The cap at 2^30 keeps the int
// conversions in range.
StreamServer::Limits StreamServer::defaultLimits(uint64_t descriptorLimit) {
    const int64_t limit = int64_t(std::min<uint64_t>(descriptorLimit, 1u << 30));
    const int64_t reserve = std::clamp<int64_t>(limit / 4, 32, 1024);
    const int64_t budget = std::max<int64_t>(limit - reserve, 4);
    return {int(std::min<int64_t>(kDefaultMaxViewers, budget * 3 / 4)),
            int(std::min<int64_t>(kDefaultMaxRequests, budget / 4))};
}

void StreamServer::setConnectionLimits(int viewers, int requests) {
    // Negative values become 0, and listen() treats 0 as "use the automatic limit".
    m_limitSetting = {std::max(0, viewers), std::max(0, requests)};
}

bool StreamServer::listen(int port, QString* error) {
    // Any earlier listener, thread and clients are shut down first, so calling listen() again
    // restarts the server.
    close();
    // Undoes whatever was opened so far. The wake descriptor is cleared under the inbox mutex,
    // because publishers check it under that lock.
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        if (m_listenFd >= 0) ::close(m_listenFd);
        if (m_epollFd >= 0) ::close(m_epollFd);
        m_listenFd = m_epollFd = -1;
        std::lock_guard lock(m_inboxMutex);
        if (m_wakeFd >= 0) ::close(m_wakeFd);
        m_wakeFd = -1;
        m_inbox.clear();
        return false;
    };
    if (port <= 0 || port > 65535) return fail(QStringLiteral("invalid port %1").arg(port));
    int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1, zero = 0;
    if (fd >= 0) {
        // Turning V6ONLY off lets one socket take IPv4 clients too; they appear as IPv4-mapped
        // addresses, which addressOf and addressKey handle.
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_any;
        a.sin6_port = htons(uint16_t(port));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
            const int e = errno;
            ::close(fd);
            fd = -1;
            // A port in use or not permitted ends here. Other bind errors (such as no IPv6
            // address) set fd to -1 and fall through to the IPv4 attempt.
            if (e == EADDRINUSE || e == EACCES)
                return fail(QStringLiteral("port %1: %2")
                                .arg(port)
                                .arg(QString::fromLocal8Bit(strerror(e))));
        }
    }
    if (fd < 0) { // no IPv6 on this machine
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return fail(QString::fromLocal8Bit(strerror(errno)));
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(uint16_t(port));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
            const QString e = QString::fromLocal8Bit(strerror(errno));
            ::close(fd);
            return fail(QStringLiteral("port %1: %2").arg(port).arg(e));
        }
    }
    m_listenFd = fd;
    // Backlog of 512 pending connections in the kernel; accept() takes them only while the request
    // limit allows.
    if (::listen(fd, 512) < 0) return fail(QString::fromLocal8Bit(strerror(errno)));
    m_epollFd = epoll_create1(EPOLL_CLOEXEC);
    const int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    {
        std::lock_guard lock(m_inboxMutex);
        m_wakeFd = wakeFd;
    }
    if (m_epollFd < 0 || m_wakeFd < 0) return fail(QString::fromLocal8Bit(strerror(errno)));
    epoll_event ev{};
    ev.events = EPOLLIN;
    // Events carry the address of a member as their tag. run() compares tags with &m_wakeFd and
    // &m_listenFd and treats any other tag as a Client pointer.
    ev.data.ptr = &m_wakeFd;
    epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_wakeFd, &ev);
    // Reset so that watchListener(true) really adds the new listener instead of returning early.
    m_listenerWatched = false;
    watchListener(true);
    rlimit files{};
    // An unknown or unlimited descriptor limit is treated as 2^20.
    const Limits automatic =
        defaultLimits(getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                          ? uint64_t(files.rlim_cur)
                          : uint64_t(1) << 20);
    // A setting above 0 wins; otherwise the limit is taken from the descriptor budget.
    m_maxViewers = m_limitSetting.viewers > 0 ? m_limitSetting.viewers : automatic.viewers;
    m_maxRequests = m_limitSetting.requests > 0 ? m_limitSetting.requests : automatic.requests;
    m_acceptRetryMs = 0;
    m_open = m_streaming = 0;
    m_waitingByAddress.clear();
    m_pending = 0;
    m_port = port;
    m_stop = false;
    m_header.reset();
    m_framedHeader.reset();
    m_packetNumber = 0;
    m_gop.clear();
    m_gopBytes = 0;
    m_gopValid = false;
    m_lastFanoutMs = 0;
    m_fanoutDue = false;
    // Started last: run() reads all of this state on its own thread without locks.
    m_thread = std::thread([this] { run(); });
    return true;
}

void StreamServer::setHeader(const QByteArray& header) {
    std::lock_guard lock(m_inboxMutex);
    if (m_wakeFd < 0) return;
    // The flags mark a header that is not a key frame; drainInbox resets packet numbering and the
    // cache when it handles it.
    m_inbox.push_back({bytesOf(header.constData(), size_t(header.size())), true, false});
    eventfd_write(m_wakeFd, 1);
}

void StreamServer::publish(AsfPacketPtr packet) {
    if (!packet) return;
    Bytes bytes(packet, &packet->bytes); // shares the packet's lifetime
    std::lock_guard lock(m_inboxMutex);
    if (m_wakeFd < 0) return;
    // The packet itself goes along so drainInbox can take its send time and bytesFor can rewrite
    // its time fields per viewer.
    m_inbox.push_back({std::move(bytes), false, packet->startsKeyFrame, false, packet});
    eventfd_write(m_wakeFd, 1);
}

void StreamServer::publishPicture(std::shared_ptr<const std::vector<uint8_t>> jpeg) {
    // Null or empty pictures are ignored, so m_picture is never empty once set.
    if (!jpeg || jpeg->empty()) return;
    std::lock_guard lock(m_inboxMutex);
    if (m_wakeFd < 0) return;
    Item item{std::move(jpeg), false, false};
    item.picture = true;
    m_inbox.push_back(std::move(item));
    eventfd_write(m_wakeFd, 1);
}

void StreamServer::close() {
    if (m_thread.joinable()) {
        // The eventfd wakes epoll_wait at once instead of after its timeout; join() then waits for
        // endStreams() to finish.
        m_stop = true;
        eventfd_write(m_wakeFd, 1);
        m_thread.join();
    }
    for (auto& c : m_clients)
        if (c->fd >= 0) remove(c.get(), true);
    m_clients.clear();
    // Publishes an empty viewer list now that m_clients is empty.
    updateSnapshot();
    m_pending = 0;
    m_pictureViewers = 0;
    m_pictureDemand = 0;
    m_picture.reset();
    m_picturePart.reset();
    closeBrowserVideo();
    // Closed only after the thread has joined, since run() and endStreams() use both descriptors.
    for (int* fd : {&m_listenFd, &m_epollFd})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    m_listenerWatched = false;
    std::lock_guard lock(m_inboxMutex);
    if (m_wakeFd >= 0) ::close(m_wakeFd);
    m_wakeFd = -1;
    m_inbox.clear();
}

QList<ClientInfo> StreamServer::clients() const {
    // Other threads read this copy; only the server thread builds it, in updateSnapshot().
    std::lock_guard lock(m_snapshotMutex);
    return m_snapshot;
}

int StreamServer::clientCount() const {
    std::lock_guard lock(m_snapshotMutex);
    return int(m_snapshot.size());
}

void StreamServer::run() {
    std::vector<epoll_event> events(256);
    while (!m_stop) {
        // The 200 ms base makes deadlines and m_stop get checked at least that often. It is
        // shortened to the next due fanout or accept retry. Example: last fanout at 1000, a tick
        // of 40 and now at 1030 give a timeout of 10.
        int timeout = 200;
        if (m_fanoutDue)
            timeout = int(
                std::clamp<int64_t>(m_lastFanoutMs + m_fanoutTickMs - monotonicMs(), 0, timeout));
        if (m_acceptRetryMs > 0)
            timeout = int(std::clamp<int64_t>(m_acceptRetryMs - monotonicMs(), 0, timeout));
        const int n = epoll_wait(m_epollFd, events.data(), int(events.size()), timeout);
        // On EINTR, n is negative, so the event loop is skipped and the timers below still run.
        if (n < 0 && errno != EINTR) break;
        bool changed = false;
        for (int i = 0; i < n; ++i) {
            void* tag = events[size_t(i)].data.ptr;
            const uint32_t ev = events[size_t(i)].events;
            if (tag == &m_listenFd) {
                accept();
            } else if (tag == &m_wakeFd) {
                eventfd_t v;
                eventfd_read(m_wakeFd, &v);
                drainInbox();
            } else {
                onClientEvent(static_cast<Client*>(tag), ev);
            }
        }
        const int64_t now = monotonicMs();
        if (m_fanoutDue && now - m_lastFanoutMs >= m_fanoutTickMs) fanout();
        browserTick(now);
        for (auto& c : m_clients) {
            // Only connections that are not streaming have deadlines: requests that are waiting,
            // being answered or waiting for a picture.
            if (c->fd < 0 || c->streaming || now <= c->deadlineMs) continue;
            if (c->waitingForPicture) { // no picture came in time
                c->waitingForPicture = false;
                // m_pictureDemand mirrors m_pictureViewers after every change so other code can
                // read the demand.
                m_pictureDemand = --m_pictureViewers;
                refuse(c.get(), kBusyResponse, sizeof kBusyResponse - 1);
            } else {
                // An expired request that never streamed is closed without announcing it.
                remove(c.get(), false);
            }
        }
        const size_t before = m_clients.size();
        // remove() only marks a client closed, so Client pointers used as epoll tags in this round
        // stay valid. The objects are freed here, after their descriptors have left epoll.
        std::erase_if(m_clients, [](const auto& c) { return c->fd < 0; });
        changed = changed || before != m_clients.size();
        if (changed) updateSnapshot();
        // Connections accepted but not streaming: requests still being read or answered.
        m_pending = m_open - m_streaming;
        updateAccepting(now);
    }
    endStreams();
}

void StreamServer::endStreams() {
    drainInbox(); // what was published before close() still goes out
    watchListener(false);
    // A single buffer holds the end chunk, and every framed viewer's queue shares it.
    const Bytes end = std::make_shared<const std::vector<uint8_t>>(endOfStreamChunk());
    for (auto& c : m_clients) {
        if (c->fd < 0) continue;
        if (!c->streaming || !c->framed) { // plain and browser viewers, requests: closed now
            remove(c.get(), true);
            continue;
        }
        enqueue(c.get(), end); // after everything queued for it
        // flush() removes the client as soon as its queue, end chunk included, has gone out.
        c->closeWhenSent = true;
        flush(c.get());
    }
    const auto open = [this] {
        return std::any_of(m_clients.begin(), m_clients.end(),
                           [](const auto& c) { return c->fd >= 0; });
    };
    // The loop below only pumps writes; it ends when all connections are gone or after
    // kEndGraceMs, whichever comes first.
    const int64_t until = monotonicMs() + kEndGraceMs;
    std::vector<epoll_event> events(256);
    while (open()) {
        const int64_t left = until - monotonicMs();
        if (left <= 0) break; // close() drops whoever has not taken it by now
        const int n = epoll_wait(m_epollFd, events.data(), int(events.size()), int(left));
        if (n < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            void* tag = events[size_t(i)].data.ptr;
            const uint32_t ev = events[size_t(i)].events;
            if (tag == &m_wakeFd) { // the stream has ended: later data is not sent
                eventfd_t v;
                eventfd_read(m_wakeFd, &v);
                continue;
            }
            // The listener was unwatched above; a stale event from it is ignored.
            if (tag == &m_listenFd) continue;
            onClientEvent(static_cast<Client*>(tag), ev);
        }
    }
}

void StreamServer::updateAccepting(int64_t now) {
    // An expired retry is cleared here, so the listener can be watched again in the same call.
    if (m_acceptRetryMs > 0 && now >= m_acceptRetryMs) m_acceptRetryMs = 0;
    // New connections are taken only when no retry is pending and the requests in progress are
    // below m_maxRequests.
    watchListener(m_acceptRetryMs == 0 && m_open - m_streaming < m_maxRequests);
}

void StreamServer::watchListener(bool on) {
    if (on == m_listenerWatched) return;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = &m_listenFd;
    // The flag changes only on success, so a failed add or delete is tried again on the next call.
    if (epoll_ctl(m_epollFd, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, m_listenFd, &ev) == 0)
        m_listenerWatched = on;
}

void StreamServer::accept() {
    // At most 64 per event, and never beyond the request limit; the rest stay in the kernel
    // backlog until updateAccepting watches the listener again.
    for (int taken = 0; taken < kAcceptsPerEvent && m_open - m_streaming < m_maxRequests; ++taken) {
        sockaddr_storage sa{};
        socklen_t len = sizeof sa;
        const int fd = accept4(m_listenFd, reinterpret_cast<sockaddr*>(&sa), &len,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            switch (errno) {
            // The backlog is empty.
            case EAGAIN:
#if EWOULDBLOCK != EAGAIN
            case EWOULDBLOCK:
#endif
                return;
            case EINTR:
            case ECONNABORTED: // the connection went, or brought a network error of its own
            case EPROTO:
            case ENOPROTOOPT:
            case EHOSTDOWN:
            case ENONET:
            case EHOSTUNREACH:
            case EOPNOTSUPP:
            case ENETUNREACH:
            case ENETDOWN:
            case EPERM: // refused by a firewall rule
                // These errors concern only that one connection; the loop goes on to the next, and
                // the attempt still counts toward the 64.
                continue;
            default: // out of descriptors (EMFILE, ENFILE) or memory: the connection stays queued
                m_acceptRetryMs = monotonicMs() + kAcceptRetryMs;
                watchListener(false);
                return;
            }
        }
        std::string key = addressKey(sa);
        // Each address (or IPv6 /64) may have at most kMaxWaitingPerAddress connections whose
        // request is still being read; more are closed at once.
        if (const auto at = m_waitingByAddress.find(key);
            at != m_waitingByAddress.end() && at->second >= kMaxWaitingPerAddress) {
            ++m_refusedAtAddressLimit; // counted before the peer can see the close
            ::close(fd);               // that address keeps enough connections waiting already
            continue;
        }
        auto c = std::make_unique<Client>();
        c->fd = fd;
        c->address = addressOf(sa);
        c->acceptedMs = monotonicMs();
        // Until the first byte arrives, the deadline is kFirstByteTimeoutMs; onReadable extends
        // it.
        c->deadlineMs = c->acceptedMs + kFirstByteTimeoutMs;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.ptr = c.get();
        if (epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &ev) < 0) {
            ::close(fd);
            continue;
        }
        // Counted only once the client is registered, so each increment is matched by the
        // decrement in stopWaiting().
        ++m_waitingByAddress[key];
        c->addressKey = std::move(key);
        c->waiting = true;
        ++m_open;
        m_clients.push_back(std::move(c));
    }
}

void StreamServer::drainInbox() {
    // The inbox is swapped out under the lock, so producers wait only for the swap, not for the
    // sending; items are handled in the order they were published.
    std::vector<Item> items;
    {
        std::lock_guard lock(m_inboxMutex);
        items.swap(m_inbox);
    }
    for (Item& item : items) {
        if (item.mp4) {
            onMp4Item(item);
            continue;
        }
        if (item.picture) {
            // The picture and its arrival time decide freshness for snapshot() and
            // startStreaming(). The part header is built once, here, and shared by every browser
            // viewer.
            m_picture = item.data;
            m_pictureMs = monotonicMs();
            std::string part = "--";
            part.append(kBoundary)
                .append("\r\nContent-Type: image/jpeg\r\nContent-Length: ")
                .append(std::to_string(item.data->size()))
                .append("\r\n\r\n");
            m_picturePart = bytesOf(part.data(), part.size());
            for (auto& c : m_clients) {
                if (c->fd < 0) continue;
                if (c->waitingForPicture) {
                    sendSnapshot(c.get());
                } else if (c->streaming && c->kind == ViewerKind::Browser) {
                    // Browser viewers only get queued here; the actual sending waits for fanout().
                    sendPicture(c.get());
                    m_fanoutDue = true;
                }
            }
            continue;
        }
        if (item.header) {
            // A new header starts packet numbers at 0 again and drops the cached group, whose
            // packets belong to the old header.
            m_header = item.data;
            m_framedHeader = std::make_shared<const std::vector<uint8_t>>(
                framedHeader(item.data->data(), item.data->size()));
            m_packetNumber = 0;
            m_gop.clear();
            m_gopBytes = 0;
            m_gopValid = false;
            continue;
        }
        // A key frame starts a new cached group. Its send time becomes the time base that joiners
        // will get.
        if (item.key) {
            m_gop.clear();
            m_gopBytes = 0;
            m_gopValid = true;
            m_gopTimeBaseMs = item.packet ? item.packet->sendTimeMs : 0;
        }
        // The chunk prefix is built once per packet and numbered in publish order; each framed
        // viewer shares it.
        Framed packet{std::make_shared<const std::vector<uint8_t>>(
                          chunkPrefix(ChunkType::Data, m_packetNumber++, 0, item.data->size())),
                      item.data,
                      std::move(item.packet),
                      {}};
        for (auto& c : m_clients) {
            // Browser and Mp4 viewers do not take ASF packets.
            if (c->fd < 0 || !c->streaming || c->kind == ViewerKind::Browser ||
                c->kind == ViewerKind::Mp4)
                continue;
            // A viewer that joined with no valid cache starts on the next key frame and skips
            // everything before it.
            if (c->waitingForKey) {
                if (!item.key) continue;
                c->waitingForKey = false;
            }
            enqueuePacket(c.get(), packet);
            m_fanoutDue = true;
        }
        if (m_gopValid) {
            // The cache keeps the copy for those who join now; the others go with their queues.
            std::erase_if(packet.copies,
                          [&](const auto& copy) { return copy.first != m_gopTimeBaseMs; });
            m_gopBytes += item.data->size();
            m_gop.push_back(std::move(packet));
            if (m_gopBytes > kMaxGopBytes) { // too long to replay: joiners wait for a key frame
                m_gop.clear();
                m_gopBytes = 0;
                m_gopValid = false;
            }
        }
    }
    // Fans out at most once per m_fanoutTickMs; otherwise run() does it when the tick has passed.
    if (m_fanoutDue && monotonicMs() - m_lastFanoutMs >= m_fanoutTickMs) fanout();
}

void StreamServer::fanout() {
    // Packets arriving between ticks build up in the queues and go out together in the next
    // fanout.
    m_lastFanoutMs = monotonicMs();
    m_fanoutDue = false;
    for (auto& c : m_clients) {
        if (c->fd < 0 || !c->streaming || c->queue.empty()) continue;
        // A viewer still waiting for room in its socket is sent to when the room comes.
        if (!c->wantWrite && !flush(c.get())) continue;
        // Only what the viewer could not take counts against it, not what the tick held back.
        if (c->queued > m_backlogLimit) {
            // A slow viewer whose unsent bytes pass m_backlogLimit is dropped, counted in
            // m_dropped and announced.
            ++m_dropped;
            remove(c.get(), true);
        }
    }
}

void StreamServer::onClientEvent(Client* c, uint32_t ev) {
    if (c->fd < 0) return;
    // On a hangup or error the client is closed at once and announced if it was streaming.
    if (ev & (EPOLLHUP | EPOLLERR)) {
        remove(c, true);
        return;
    }
    if (ev & EPOLLIN) onReadable(c);
    // onReadable may have removed the client, so its fd is checked again before writing.
    if (c->fd >= 0 && (ev & EPOLLOUT)) flush(c);
}

void StreamServer::onReadable(Client* c) {
    char buf[4096];
    bool ended = false;
    // At most 16 reads of 4 KB per event, so that one busy peer cannot hold up the loop.
    for (int reads = 0; reads < kReadsPerEvent; ++reads) {
        const ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
        if (n == 0) {
            ended = true;
            break;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            if (errno == EINTR) continue;
            remove(c, true);
            return;
        }
        // Viewers and answered requests have nothing more to say.
        if (!c->waiting) continue;
        if (c->request.empty()) c->deadlineMs = c->acceptedMs + kRequestTimeoutMs; // it began
        // A request head that grows too long closes the connection without an answer.
        if (c->request.add(std::string_view(buf, size_t(n))) == RequestHead::State::TooLong) {
            remove(c, false);
            return;
        }
    }
    // After end-of-input the socket stays readable: stop asking, or epoll reports it forever.
    if (ended) stopReading(c);
    if (!c->waiting) return;
    if (c->request.state() != RequestHead::State::Complete) {
        if (ended) remove(c, false); // the request can no longer be completed
        return;
    }
    // From here the request is answered, so it no longer counts against its address.
    stopWaiting(c);
    const ViewerRequest request = parseViewerRequest(c->request.head());
    // The head buffer is released once parsed, since the connection reads nothing more.
    c->request.release();
    if (request.target == ViewerRequest::Target::Invalid) {
        refuse(c, kRefusedResponse, sizeof kRefusedResponse - 1);
    } else if (request.target == ViewerRequest::Target::Describe) {
        describe(c);
    } else if (request.target == ViewerRequest::Target::Snapshot) {
        snapshot(c);
    } else if (serveBrowserVideo(c, request)) {
    } else if (m_streaming + m_hlsViewerCount >= m_maxViewers) {
        ++m_refused;
        refuse(c, kBusyResponse, sizeof kBusyResponse - 1);
    } else {
        startStreaming(c, request);
    }
}

void StreamServer::refuse(Client* c, const char* response, size_t size) {
    // The answer is sent and then the connection closes. The new deadline gives the peer 10 s to
    // take it, because run() checks deadlines for non-streaming clients.
    c->closeWhenSent = true;
    c->deadlineMs = monotonicMs() + kRequestTimeoutMs; // to take the answer
    enqueue(c, bytesOf(response, size));
    flush(c);
}

void StreamServer::describe(Client* c) {
    if (!m_framedHeader) { // nothing to describe before the stream has a header
        refuse(c, kBusyResponse, sizeof kBusyResponse - 1);
        return;
    }
    // Each answer carries a new client id from a counter that only goes up.
    const std::string response = framedResponse(false, ++m_clientId, m_framedHeader->size());
    c->closeWhenSent = true;
    c->deadlineMs = monotonicMs() + kRequestTimeoutMs;
    enqueue(c, bytesOf(response.data(), response.size()));
    enqueue(c, m_framedHeader);
    flush(c);
}

void StreamServer::snapshot(Client* c) {
    // A picture under 1 s old is sent at once: a picture at 5000 serves a request at 5800, while
    // one at 6200 waits for the next picture, and run() answers 503 if none comes within 10 s.
    if (m_picture && monotonicMs() - m_pictureMs < kFreshPictureMs) {
        sendSnapshot(c);
        return;
    }
    c->waitingForPicture = true;
    c->deadlineMs = monotonicMs() + kRequestTimeoutMs;
    m_pictureDemand = ++m_pictureViewers;
}

void StreamServer::sendSnapshot(Client* c) {
    // Called straight from snapshot() or from drainInbox() once a picture arrives; either way
    // m_picture is set. If the client was waiting, it leaves the picture demand count.
    if (c->waitingForPicture) {
        c->waitingForPicture = false;
        m_pictureDemand = --m_pictureViewers;
    }
    const std::string head = "HTTP/1.0 200 OK\r\n"
                             "Server: Tavi\r\n"
                             "Content-Type: image/jpeg\r\n"
                             "Content-Length: " +
                             std::to_string(m_picture->size()) +
                             "\r\n"
                             "Cache-Control: no-store\r\n"
                             "Access-Control-Allow-Origin: *\r\n"
                             "Connection: close\r\n\r\n";
    c->closeWhenSent = true;
    c->deadlineMs = monotonicMs() + kRequestTimeoutMs; // to take the answer
    enqueue(c, bytesOf(head.data(), head.size()));
    enqueue(c, m_picture);
    flush(c);
}

void StreamServer::sendPicture(Client* c) {
    // One shared part-end buffer is used for all viewers. Nothing is flushed here: startStreaming
    // flushes, and drainInbox leaves it to fanout().
    static const Bytes partEnd = bytesOf(kPartEnd, sizeof kPartEnd - 1);
    enqueue(c, m_picturePart);
    enqueue(c, m_picture);
    enqueue(c, partEnd);
}

void StreamServer::startStreaming(Client* c, const ViewerRequest& request) {
    c->streaming = true;
    c->kind = request.kind;
    c->framed = request.kind == ViewerKind::WindowsMedia;
    ++m_streaming;
    // Wall-clock time, for display in ClientInfo; deadlines and pacing use monotonicMs().
    c->connectedAtMs = QDateTime::currentMSecsSinceEpoch();
    if (c->kind == ViewerKind::Mp4) {
        startMp4(c);
        return;
    }
    if (c->kind == ViewerKind::Browser) {
        enqueue(c, bytesOf(kPicturesResponse, sizeof kPicturesResponse - 1));
        if (m_picture && monotonicMs() - m_pictureMs < kFreshPictureMs) sendPicture(c);
        // A browser viewer counts toward picture demand for as long as it streams; remove() takes
        // it off again.
        m_pictureDemand = ++m_pictureViewers;
        updateSnapshot();
        if (m_handlers.connected) m_handlers.connected(c->address, c->kind);
        flush(c);
        return;
    }
    if (c->framed) {
        const std::string response = framedResponse(true, ++m_clientId, 0);
        enqueue(c, bytesOf(response.data(), response.size()));
        if (m_framedHeader) enqueue(c, m_framedHeader);
    } else {
        enqueue(c, bytesOf(kOkResponse, sizeof kOkResponse - 1));
        if (m_header) enqueue(c, m_header);
    }
    if (m_gopValid) {
        // Replaying the cached group lets the viewer start decoding at once from its key frame;
        // otherwise it waits for the next one (see drainInbox).
        for (auto& p : m_gop)
            enqueuePacket(c, p);
    } else {
        c->waitingForKey = true;
    }
    updateSnapshot();
    if (m_handlers.connected) m_handlers.connected(c->address, c->kind);
    flush(c);
}

void StreamServer::enqueuePacket(Client* c, Framed& p) {
    // Framed viewers get the chunk prefix in front of each packet; plain viewers get the packet
    // alone.
    if (c->framed) enqueue(c, p.frame);
    // The first packet a viewer gets fixes its time base, and every later packet is rewritten
    // relative to it by bytesFor().
    if (!c->timed) {
        c->timed = true;
        c->timeBaseMs = p.packet ? p.packet->sendTimeMs : 0;
    }
    enqueue(c, bytesFor(p, c->timeBaseMs));
}

StreamServer::Bytes StreamServer::bytesFor(Framed& p, uint32_t timeBaseMs) {
    // A base of 0, no packet or a packet with no time fields gets the original bytes. Otherwise
    // one rewritten copy per base is made and kept in p.copies, so viewers with the same base
    // share it.
    if (timeBaseMs == 0 || !p.packet || p.packet->timeFieldCount == 0) return p.data;
    Bytes& copy = p.copies[timeBaseMs];
    if (!copy)
        copy =
            std::make_shared<const std::vector<uint8_t>>(p.packet->bytesWithTimesFrom(timeBaseMs));
    return copy;
}

void StreamServer::enqueue(Client* c, const Bytes& b) {
    c->queue.push_back({b, 0});
    // queued is the total not yet sent, counted across the queue; flush() lowers it and fanout()
    // compares it with m_backlogLimit.
    c->queued += b->size();
}

bool StreamServer::flush(Client* c) {
    while (!c->queue.empty()) {
        iovec iov[kMaxIov];
        int count = 0;
        // Up to kMaxIov chunks are gathered, each starting at its own offset, since the front
        // chunk may be half sent.
        for (auto it = c->queue.begin(); it != c->queue.end() && count < kMaxIov; ++it, ++count) {
            iov[count].iov_base = const_cast<uint8_t*>(it->data->data()) + it->offset;
            iov[count].iov_len = it->data->size() - it->offset;
        }
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = size_t(count);
        // MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE.
        const ssize_t sent = ::sendmsg(c->fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                setWantWrite(c, true);
                // The socket is full: EPOLLOUT is requested and the rest goes when room comes.
                // true means the client is still open.
                return true;
            }
            // A write error closes the client and announces it only if it was streaming.
            remove(c, c->streaming);
            return false;
        }
        m_bytesSent += uint64_t(sent);
        size_t left = size_t(sent);
        c->queued -= left;
        // Sent bytes are taken off the front. Example: chunks of 100 and 300 with 250 sent: the
        // first is popped and the second's offset becomes 150.
        while (left > 0 && !c->queue.empty()) {
            Chunk& front = c->queue.front();
            const size_t rest = front.data->size() - front.offset;
            if (left >= rest) {
                left -= rest;
                c->queue.pop_front();
            } else {
                front.offset += left;
                left = 0;
            }
        }
    }
    setWantWrite(c, false);
    if (c->closeWhenSent) {
        remove(c, true); // a viewer that got the end of stream leaves like any other
        return false;
    }
    return true;
}

void StreamServer::setWantWrite(Client* c, bool on) {
    // The epoll registration is changed only when the flag really changes, and never after
    // remove().
    if (c->wantWrite == on || c->fd < 0) return;
    c->wantWrite = on;
    watch(c);
}

void StreamServer::stopReading(Client* c) {
    // Done once, so that a closed client is never modified in epoll.
    if (c->inputClosed || c->fd < 0) return;
    c->inputClosed = true;
    watch(c);
}

void StreamServer::watch(Client* c) {
    epoll_event ev{};
    // Events are rebuilt from both flags, so turning one off keeps the other; epoll still reports
    // hangups and errors with neither set.
    ev.events =
        (c->inputClosed ? 0u : uint32_t(EPOLLIN)) | (c->wantWrite ? uint32_t(EPOLLOUT) : 0u);
    ev.data.ptr = c;
    epoll_ctl(m_epollFd, EPOLL_CTL_MOD, c->fd, &ev);
}

void StreamServer::stopWaiting(Client* c) {
    if (!c->waiting) return;
    c->waiting = false;
    const auto at = m_waitingByAddress.find(c->addressKey);
    // The entry is erased at zero, so the map only holds addresses with waiting connections.
    if (at != m_waitingByAddress.end() && --at->second <= 0) m_waitingByAddress.erase(at);
}

void StreamServer::remove(Client* c, bool announce) {
    // Repeat calls do nothing. The Client object stays in m_clients until run() erases closed
    // ones.
    if (c->fd < 0) return;
    stopWaiting(c);
    epoll_ctl(m_epollFd, EPOLL_CTL_DEL, c->fd, nullptr);
    ::close(c->fd);
    c->fd = -1;
    c->queue.clear();
    c->queued = 0;
    --m_open;
    browserClientGone(c);
    if (c->streaming) --m_streaming;
    // Browser viewers and snapshot requests still waiting leave the picture demand count.
    if ((c->streaming && c->kind == ViewerKind::Browser) || c->waitingForPicture) {
        c->waitingForPicture = false;
        m_pictureDemand = --m_pictureViewers;
    }
    m_acceptRetryMs = 0; // a descriptor is free again
    if (announce && c->streaming && m_handlers.disconnected)
        m_handlers.disconnected(c->address, c->kind);
    // Cleared after the announcement, which reads kind and address, so m_streaming is never
    // lowered twice.
    c->streaming = false;
}

void StreamServer::updateSnapshot() {
    QList<ClientInfo> list;
    for (const auto& c : m_clients)
        if (c->fd >= 0 && c->streaming) list.append({c->address, c->connectedAtMs, c->kind});
    addHlsViewers(list);
    // The list is built without the lock; only the swap is locked, so clients() waits as little as
    // possible.
    std::lock_guard lock(m_snapshotMutex);
    m_snapshot = std::move(list);
}

} // namespace media
