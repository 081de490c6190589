// The stream server against idle and slow connections: the limit of connections one address
// may keep waiting for their request, and the deadlines for a request's first byte and for the
// whole request.

#include "platform/media/stream_server.h"

#include "stream_viewer.h"
#include "support/media_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sys/wait.h>
#include <vector>

using namespace media;
using namespace stream_test;

namespace {

const QByteArray kHeader("HEADER");
const std::string kCache = "HEADER" + std::string(500, 'K');
constexpr int kLimit = StreamServer::kMaxWaitingPerAddress;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// `count` connections from 127.0.0.1 that send nothing, held by a child process (a descriptor
// table of its own, so the test's own descriptors are not at stake) until the object goes.
class Flood {
public:
    Flood(int port, int count) {
        std::vector<pollfd> fds(static_cast<size_t>(count)); // the child must not allocate
        int report[2], hold[2];
        if (pipe2(report, O_CLOEXEC) != 0) return;
        if (pipe2(hold, O_CLOEXEC) != 0) {
            ::close(report[0]);
            ::close(report[1]);
            return;
        }
        m_child = fork();
        if (m_child == 0) holdConnections(port, fds, report[1], hold[0]);
        ::close(report[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        if (m_child < 0 || ::read(report[0], &m_opened, sizeof m_opened) != sizeof m_opened)
            m_opened = 0;
        ::close(report[0]);
    }
    ~Flood() {
        ::close(m_hold); // the child reads end-of-input and ends, closing its connections
        if (m_child > 0) waitpid(m_child, nullptr, 0);
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;
    // Connections whose handshake completed.
    int opened() const { return m_opened; }

private:
    // In the child: only system calls from here on (another thread may hold the heap's lock).
    [[noreturn]] static void holdConnections(int port, std::vector<pollfd>& fds, int report,
                                             int hold) {
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
            for (int fd = 3; fd < int(std::min<rlim_t>(files.rlim_cur, 1 << 20)); ++fd)
                if (fd != report && fd != hold) ::close(fd); // the parent's, server's included
            files.rlim_cur = files.rlim_max;
            setrlimit(RLIMIT_NOFILE, &files);
        }
        for (pollfd& p : fds) {
            p.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            p.events = POLLOUT;
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(uint16_t(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (p.fd >= 0) ::connect(p.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        // Waits (three seconds at most) until every handshake is through.
        int opened = 0;
        for (int round = 0; round < 30; ++round) {
            opened = 0;
            ::poll(fds.data(), fds.size(), 100);
            for (const pollfd& p : fds)
                opened += (p.revents & POLLOUT) ? 1 : 0;
            if (opened == int(fds.size())) break;
        }
        (void)!::write(report, &opened, sizeof opened);
        char c;
        (void)!::read(hold, &c, 1);
        _exit(0);
    }
    pid_t m_child = -1;
    int m_hold = -1;
    int m_opened = 0;
};

class StreamFlood : public ::testing::Test {
protected:
    void SetUp() override {
        m_port = media_test::freePort();
        QString error;
        ASSERT_TRUE(m_server.listen(m_port, &error)) << error.toStdString();
        m_server.setHeader(kHeader);
        m_server.publish(packet('K', 500, true));
    }
    void TearDown() override {
        m_publishing = false;
        if (m_pictures.joinable()) m_pictures.join();
    }
    // A picture every 100 ms, as an encoder makes them while someone wants them.
    void publishPictures() {
        m_publishing = true;
        m_pictures = std::thread([this] {
            const auto jpeg = std::make_shared<const std::vector<uint8_t>>(2000, uint8_t('J'));
            while (m_publishing) {
                m_server.publishPicture(jpeg);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    StreamServer m_server;
    int m_port = 0;
    std::atomic<bool> m_publishing{false};
    std::thread m_pictures;
};

} // namespace

// Idle connections from one address used to take every request slot for 10 s each: a viewer
// arriving meanwhile waited 10 s (300 idle connections) or 29 s (1000).
TEST_F(StreamFlood, ViewerFromAnotherAddressIsServedPromptlyWhileOneAddressFloods) {
    publishPictures();
    for (const int idle : {300, 1000}) {
        SCOPED_TRACE(idle);
        const uint64_t refusedBefore = m_server.refusedAtAddressLimit();
        Flood flood(m_port, idle);
        EXPECT_EQ(flood.opened(), idle);

        const auto start = Clock::now();
        Viewer viewer(m_port, kGet, 0, "127.0.0.2");
        ASSERT_TRUE(viewer.ok());
        EXPECT_EQ(viewer.readBody(kCache.size()), kCache);
        EXPECT_LT(secondsSince(start), 3.0) << "the stream's header came late";

        const auto snapshotStart = Clock::now();
        Viewer snapshot(m_port, "GET /snapshot.jpg HTTP/1.0\r\n\r\n", 0, "127.0.0.2");
        ASSERT_TRUE(snapshot.ok());
        EXPECT_TRUE(snapshot.readToEnd());
        EXPECT_EQ(snapshot.head().substr(0, 13), "HTTP/1.0 200 ");
        EXPECT_LT(secondsSince(snapshotStart), 3.0) << "the snapshot came late";

        // Of the flood, the address limit kept the first connections and closed the others.
        EXPECT_TRUE(waitFor([&] {
            return m_server.refusedAtAddressLimit() - refusedBefore == uint64_t(idle - kLimit);
        })) << m_server.refusedAtAddressLimit() - refusedBefore;
        EXPECT_FALSE(viewer.endedByServer());
    }
    EXPECT_EQ(m_server.clientCount(), 2);
}

TEST_F(StreamFlood, WaitingConnectionsOfOneAddressBeyondTheLimitAreClosedAtOnce) {
    // Each has sent the first byte of a request, so the first-byte deadline does not close it.
    std::vector<std::unique_ptr<Viewer>> waiting;
    for (int i = 0; i < kLimit + 8; ++i) {
        waiting.push_back(std::make_unique<Viewer>(m_port, "G"));
        ASSERT_TRUE(waiting.back()->ok());
    }
    ASSERT_TRUE(waitFor([&] { return m_server.refusedAtAddressLimit() == 8; }));
    auto endedCount = [&] {
        return std::count_if(waiting.begin(), waiting.end(),
                             [](const auto& v) { return v->endedByServer(); });
    };
    EXPECT_TRUE(waitFor([&] { return endedCount() == 8; }));
    EXPECT_EQ(m_server.pendingRequests(), kLimit);
    std::erase_if(waiting, [](const auto& v) { return v->endedByServer(); });
    ASSERT_EQ(int(waiting.size()), kLimit);

    // Another address is served; a further connection from the full address is closed unanswered.
    Viewer other(m_port, kGet, 0, "127.0.0.2");
    EXPECT_EQ(other.readBody(kCache.size()), kCache);
    Viewer refused(m_port);
    EXPECT_TRUE(refused.readToEnd());
    EXPECT_EQ(refused.head(), "");
    EXPECT_EQ(m_server.refusedAtAddressLimit(), 9u);

    // A waiting connection that completes its request becomes a viewer and frees its place.
    ASSERT_TRUE(waiting.front()->send("ET / HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(waiting.front()->readBody(kCache.size()), kCache);
    ASSERT_TRUE(waitFor([&] { return m_server.pendingRequests() == kLimit - 1; }));
    Viewer next(m_port);
    EXPECT_EQ(next.readBody(kCache.size()), kCache);
    // Waiting connections that go free their places as well.
    waiting.erase(waiting.begin() + 1, waiting.begin() + 5);
    ASSERT_TRUE(waitFor([&] { return m_server.pendingRequests() == kLimit - 5; }));
    std::vector<std::unique_ptr<Viewer>> more;
    for (int i = 0; i < 4; ++i)
        more.push_back(std::make_unique<Viewer>(m_port, std::string("GE")));
    EXPECT_TRUE(waitFor([&] { return m_server.pendingRequests() == kLimit - 1; }));
    for (const auto& v : more)
        EXPECT_FALSE(v->endedByServer());
    EXPECT_EQ(m_server.refusedAtAddressLimit(), 9u);
    EXPECT_EQ(m_server.clientCount(), 3);
}

TEST_F(StreamFlood, SilentConnectionsGoAfterTheFirstByteDeadlineSlowRequestsAreServed) {
    // Read in this order, each closing later than the one before.
    struct Case {
        const char* what;
        std::vector<std::string> pieces; // sent one a second, the first at once
        bool served;
        double closedFrom, closedBefore; // seconds after connecting, when not served
    };
    const std::string tooLong = "GET / HTTP/1.0\r\nX-Filler: " + std::string(9000, 'f');
    const std::vector<Case> cases = {
        {"sends a head longer than 8 KB", {tooLong}, false, 0, 1.9},
        {"sends nothing", {}, false, 1.9, 4.0},
        {"sends the first byte, then nothing", {"G"}, false, 9.9, 13.0},
        {"sends its request a piece a second",
         {"G", "ET", " / H", "TTP/1.0", "\r\n", "User-Agent: slow", "\r\n", "\r\n"},
         true,
         0,
         0},
    };
    const auto start = Clock::now();
    std::vector<std::unique_ptr<Viewer>> viewers;
    for (size_t i = 0; i < cases.size(); ++i) {
        viewers.push_back(std::make_unique<Viewer>(m_port, std::string()));
        ASSERT_TRUE(viewers.back()->ok());
    }
    std::thread sender([&] {
        for (size_t piece = 0; piece < 8; ++piece) {
            for (size_t i = 0; i < cases.size(); ++i)
                if (piece < cases[i].pieces.size()) viewers[i]->send(cases[i].pieces[piece]);
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        if (c.served) {
            EXPECT_EQ(viewers[i]->readBody(kCache.size()), kCache);
            EXPECT_FALSE(viewers[i]->closed());
            continue;
        }
        EXPECT_TRUE(viewers[i]->readToEnd());
        EXPECT_EQ(viewers[i]->head(), "");
        const double closedAfter = secondsSince(start);
        EXPECT_GE(closedAfter, c.closedFrom);
        EXPECT_LT(closedAfter, c.closedBefore);
    }
    sender.join();
    EXPECT_EQ(m_server.clientCount(), 1);
    EXPECT_EQ(m_server.refusedAtAddressLimit(), 0u);
}
