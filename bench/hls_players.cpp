// Simulated HLS players for the viewer benchmark: each one fetches the playlist once a target
// duration (a second) and every segment it lists that the player has not fetched yet, one HTTP
// request per connection as the server answers, from the 200 loopback addresses 127.0.1.2 …
// 127.0.1.201 (several players behind each, as households behind their routers).
// One epoll thread drives them all.

#include "hls_players.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One player keeps at most one connection open; fd is -1 between requests, and answer collects the
// whole reply until the server closes.
struct Player {
    int fd = -1;
    bool playlist = false; // the request in flight is the playlist's
    std::string request;
    // Bytes of request already written; a partial send goes on at the next EPOLLOUT.
    size_t sent = 0;
    std::string answer;
    // The highest segment number queued so far; -1 makes every segment in the first playlist count
    // as new.
    long long lastSegment = -1;
    std::deque<long long> queue; // segments to fetch
    // When the next playlist request may start, checked only while the player is idle.
    Clock::time_point nextPoll;
    long segments = 0;
    long errors = 0;
    long long bytes = 0;
};

} // namespace

HlsPlayersResult runHlsPlayers(int port, int count, double seconds) {
    const int ep = epoll_create1(0);
    std::vector<Player> players(static_cast<size_t>(count));
    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(long(seconds * 1000));
    // Example: 4 players start at 0, 250, 500 and 750 ms.
    for (int i = 0; i < count; ++i) // spread over the first second
        players[size_t(i)].nextPoll = start + std::chrono::milliseconds(1000L * i / count);

    auto open = [&](size_t i, const std::string& path, bool playlist) {
        Player& p = players[i];
        p.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7f000102u + uint32_t(i % 200));
        bind(p.fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(p.fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        p.playlist = playlist;
        p.request =
            "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: tavi-bench-hls\r\n\r\n";
        p.sent = 0;
        p.answer.clear();
        epoll_event ev{};
        ev.events = EPOLLOUT | EPOLLIN;
        ev.data.u64 = i;
        epoll_ctl(ep, EPOLL_CTL_ADD, p.fd, &ev);
    };
    // Opens the oldest queued segment. When the queue is empty it opens nothing, and the main
    // loop's poll check starts the next playlist request once nextPoll has passed.
    auto next = [&](size_t i) { // the next segment, or the next playlist poll
        Player& p = players[i];
        if (!p.queue.empty()) {
            const long long n = p.queue.front();
            p.queue.pop_front();
            open(i, "/hls/" + std::to_string(n) + ".m4s", false);
        }
    };
    // Runs when the server closes or a receive fails. The reply counts only if it starts with
    // "HTTP/1.0 200" and has a complete head; otherwise one error is counted and the queue is
    // dropped, so the player waits for its next poll.
    auto finish = [&](size_t i) {
        Player& p = players[i];
        epoll_ctl(ep, EPOLL_CTL_DEL, p.fd, nullptr);
        close(p.fd);
        p.fd = -1;
        const size_t body = p.answer.find("\r\n\r\n");
        const bool ok = p.answer.rfind("HTTP/1.0 200", 0) == 0 && body != std::string::npos;
        if (!ok) {
            ++p.errors;
            p.queue.clear();
            return;
        }
        // Body bytes only: everything after the empty line that ends the head.
        p.bytes += (long long)(p.answer.size() - body - 4);
        if (!p.playlist) {
            ++p.segments;
            next(i);
            return;
        }
        // "hls/N.m4s" lines: the ones after the newest fetched.
        size_t at = 0;
        // Example: a playlist with hls/init.mp4, hls/7.m4s and hls/8.m4s, and lastSegment 7,
        // queues only 8.
        while ((at = p.answer.find("hls/", at)) != std::string::npos) {
            at += 4;
            const long long n = std::atoll(p.answer.c_str() + at);
            if (p.answer.compare(at, 4, "init") != 0 && n > p.lastSegment) {
                p.queue.push_back(n);
                p.lastSegment = n;
            }
        }
        next(i);
    };

    std::vector<epoll_event> evs(1024);
    static char buf[65536];
    while (Clock::now() < end) {
        const auto now = Clock::now();
        for (size_t i = 0; i < players.size(); ++i) {
            Player& p = players[i];
            // A poll starts only when the player is idle and its time has come. nextPoll is set a
            // second ahead when the request starts, so slow segment fetches delay the next poll
            // rather than pile polls up.
            if (p.fd < 0 && p.queue.empty() && now >= p.nextPoll) {
                p.nextPoll = now + std::chrono::seconds(1);
                open(i, "/live.m3u8", true);
            }
        }
        // The 20 ms timeout makes the poll times above get checked about every 20 ms, even with no
        // traffic.
        const int n = epoll_wait(ep, evs.data(), int(evs.size()), 20);
        for (int k = 0; k < n; ++k) {
            const size_t i = size_t(evs[size_t(k)].data.u64);
            Player& p = players[i];
            // Skips events for a connection that finish already closed earlier in this batch.
            if (p.fd < 0) continue;
            if ((evs[size_t(k)].events & EPOLLOUT) && p.sent < p.request.size()) {
                const ssize_t s =
                    send(p.fd, p.request.data() + p.sent, p.request.size() - p.sent, MSG_NOSIGNAL);
                if (s > 0) p.sent += size_t(s);
                // Once the request is out, only read events are wanted; otherwise level-triggered
                // EPOLLOUT would wake the loop at every pass.
                if (p.sent == p.request.size()) {
                    epoll_event ev{};
                    ev.events = EPOLLIN;
                    ev.data.u64 = i;
                    epoll_ctl(ep, EPOLL_CTL_MOD, p.fd, &ev);
                }
            }
            if (evs[size_t(k)].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
                // Reads until the socket would block. 0 means the server has closed and the answer
                // is complete; any other error also ends the request through finish.
                for (;;) {
                    const ssize_t got = recv(p.fd, buf, sizeof buf, MSG_DONTWAIT);
                    if (got > 0) {
                        p.answer.append(buf, size_t(got));
                        continue;
                    }
                    if (got == 0 || (errno != EAGAIN && errno != EINTR)) finish(i);
                    break;
                }
            }
        }
    }
    // Connections still open at the end are closed without being counted. segmentsMin starts at -1
    // so the first player sets it, and the average is 0 when there are no players.
    HlsPlayersResult r;
    r.players = count;
    r.segmentsMin = -1;
    double sum = 0;
    for (Player& p : players) {
        if (p.fd >= 0) close(p.fd);
        r.fetchedAny += p.segments > 0 ? 1 : 0;
        r.withErrors += p.errors > 0 ? 1 : 0;
        r.errors += p.errors;
        r.bytes += p.bytes;
        sum += double(p.segments);
        if (r.segmentsMin < 0 || p.segments < r.segmentsMin) r.segmentsMin = p.segments;
    }
    r.segmentsAvg = count ? sum / count : 0;
    close(ep);
    return r;
}
