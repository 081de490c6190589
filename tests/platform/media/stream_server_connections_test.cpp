// The stream server under connection pressure: caps on viewers and waiting requests, running
// out of descriptors, and requests whose sender shut down its side.

#include "platform/media/stream_server.h"

#include "stream_viewer.h"
#include "support/media_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <memory>
#include <sys/eventfd.h>
#include <vector>

using namespace media;
using namespace stream_test;

namespace {

const QByteArray kHeader("HEADER");
const std::string kCache = "HEADER" + std::string(500, 'K');

class StreamConnections : public ::testing::Test {
protected:
    void SetUp() override { m_port = media_test::freePort(); }
    void listen(int viewers = 0, int requests = 0) {
        m_server.setConnectionLimits(viewers, requests);
        QString error;
        ASSERT_TRUE(m_server.listen(m_port, &error)) << error.toStdString();
        m_server.setHeader(kHeader);
        m_server.publish(packet('K', 500, true));
    }
    // A viewer that got the header and the key-frame cache (with what followed the key frame).
    std::unique_ptr<Viewer> streamingViewer() {
        auto v = std::make_unique<Viewer>(m_port);
        EXPECT_TRUE(v->ok());
        EXPECT_EQ(v->readBody(kCache.size()).substr(0, kCache.size()), kCache);
        return v;
    }
    StreamServer m_server;
    int m_port = 0;
};

// Lowers the descriptor limit to the descriptors in use and takes every free number below it,
// until release() or the end of the scope.
class DescriptorShortage {
public:
    DescriptorShortage() {
        if (getrlimit(RLIMIT_NOFILE, &m_saved) != 0) return;
        int highest = 0;
        if (DIR* d = opendir("/proc/self/fd")) {
            while (const dirent* e = readdir(d))
                highest = std::max(highest, std::atoi(e->d_name));
            closedir(d);
        }
        rlimit low = m_saved;
        low.rlim_cur = rlim_t(highest + 1);
        if (setrlimit(RLIMIT_NOFILE, &low) != 0) return;
        m_active = true;
        for (int fd; (fd = eventfd(0, EFD_CLOEXEC)) >= 0;)
            m_fillers.push_back(fd);
    }
    ~DescriptorShortage() { release(); }
    DescriptorShortage(const DescriptorShortage&) = delete;
    DescriptorShortage& operator=(const DescriptorShortage&) = delete;
    bool active() const { return m_active; }
    void release() {
        for (int fd : m_fillers)
            ::close(fd);
        m_fillers.clear();
        if (m_active) setrlimit(RLIMIT_NOFILE, &m_saved);
        m_active = false;
    }

private:
    rlimit m_saved{};
    std::vector<int> m_fillers;
    bool m_active = false;
};

// CPU the process spends in `seconds` while only the server thread has work.
double cpuSecondsOver(double seconds) {
    const double before = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return processCpuSeconds() - before;
}

} // namespace

TEST(StreamServerLimits, DefaultsStayBelowTheDescriptorLimit) {
    for (const uint64_t limit : {uint64_t(64), uint64_t(256), uint64_t(1024), uint64_t(4096),
                                 uint64_t(20000), uint64_t(1) << 20}) {
        SCOPED_TRACE(limit);
        const StreamServer::Limits l = StreamServer::defaultLimits(limit);
        EXPECT_GT(l.requests, 0);
        EXPECT_LT(l.requests, l.viewers);
        // Room is left for the listening socket, the archive, the sources and the program.
        EXPECT_LE(uint64_t(l.viewers + l.requests), limit - 32);
    }
    // The usual limit of 20000 descriptors serves the benchmark's 2000 viewers.
    EXPECT_GE(StreamServer::defaultLimits(20000).viewers, 2000);

    // The server applies the defaults of its own limit unless limits are set.
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    const auto expected = StreamServer::defaultLimits(files.rlim_cur);
    StreamServer server;
    QString error;
    ASSERT_TRUE(server.listen(media_test::freePort(), &error)) << error.toStdString();
    EXPECT_EQ(server.maxViewers(), expected.viewers);
    EXPECT_EQ(server.maxPendingRequests(), expected.requests);
    server.close();
    server.setConnectionLimits(7, 3);
    ASSERT_TRUE(server.listen(media_test::freePort(), &error)) << error.toStdString();
    EXPECT_EQ(server.maxViewers(), 7);
    EXPECT_EQ(server.maxPendingRequests(), 3);
}

TEST_F(StreamConnections, IdleConnectionsBeyondTheRequestCapWaitWithoutStoppingTheViewer) {
    listen(8, 3);
    auto viewer = streamingViewer();
    auto idle = std::make_unique<std::vector<std::unique_ptr<Viewer>>>();
    for (int i = 0; i < 30; ++i) {
        idle->push_back(std::make_unique<Viewer>(m_port, std::string()));
        ASSERT_TRUE(idle->back()->ok());
    }
    ASSERT_TRUE(waitFor([&] { return m_server.pendingRequests() == 3; }));
    // A viewer arriving during the flood queues behind the idle connections.
    Viewer late(m_port);
    ASSERT_TRUE(late.ok());

    std::string live;
    for (int i = 0; i < 20; ++i) {
        m_server.publish(packet(uint8_t('a' + i), 1000, false));
        live += std::string(1000, char('a' + i));
    }
    EXPECT_EQ(viewer->readBody(kCache.size() + live.size()), kCache + live);
    EXPECT_EQ(m_server.pendingRequests(), 3);
    EXPECT_EQ(m_server.clientCount(), 1);

    idle.reset(); // the flood ends
    EXPECT_EQ(late.readBody(kCache.size() + live.size()), kCache + live);
    Viewer fresh(m_port);
    EXPECT_EQ(fresh.readBody(kCache.size() + live.size()), kCache + live);
    EXPECT_TRUE(waitFor([&] { return m_server.clientCount() == 3; }));
    EXPECT_TRUE(waitFor([&] { return m_server.pendingRequests() == 0; }));
    EXPECT_FALSE(viewer->closed());
}

TEST_F(StreamConnections, RequestsBeyondTheViewerCapAreAnswered503UntilAViewerLeaves) {
    listen(2, 4);
    auto first = streamingViewer();
    auto second = streamingViewer();
    Viewer third(m_port);
    EXPECT_TRUE(third.readToEnd());
    EXPECT_EQ(third.head().substr(0, 13), "HTTP/1.0 503 ");
    EXPECT_EQ(m_server.clientsRefused(), 1u);
    EXPECT_EQ(m_server.clientCount(), 2);

    first.reset();
    m_server.publish(packet('a', 100, false)); // the send finds out that the viewer went
    ASSERT_TRUE(waitFor([&] { return m_server.clientCount() == 1; }));
    auto fourth = streamingViewer();
    EXPECT_TRUE(waitFor([&] { return m_server.clientCount() == 2; }));
    EXPECT_EQ(m_server.clientsRefused(), 1u);
}

// A process out of descriptors: accept() fails with EMFILE while connections stay queued on
// the listening socket, which keeps reporting them.
TEST_F(StreamConnections, RunningOutOfDescriptorsNeitherSpinsNorStopsTheViewer) {
    listen();
    auto viewer = streamingViewer();
    std::vector<int> queued(20);
    for (int& fd : queued) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
    }

    DescriptorShortage shortage;
    ASSERT_TRUE(shortage.active());
    for (int fd : queued)
        ASSERT_TRUE(connectTo(fd, m_port));

    std::string live;
    const double cpu = cpuSecondsOver(1.0);
    for (int i = 0; i < 10; ++i) {
        m_server.publish(packet(uint8_t('a' + i), 1000, false));
        live += std::string(1000, char('a' + i));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double cpuWhilePublishing = cpuSecondsOver(1.0);
    EXPECT_LT(cpu + cpuWhilePublishing, 0.3) << "the server thread spins on the listening socket";
    EXPECT_EQ(viewer->readBody(kCache.size() + live.size()), kCache + live);
    EXPECT_EQ(m_server.pendingRequests(), 0);

    for (int fd : queued)
        ::close(fd);
    shortage.release();
    Viewer fresh(m_port);
    EXPECT_EQ(fresh.readBody(kCache.size() + live.size()), kCache + live);
    EXPECT_TRUE(waitFor([&] { return m_server.clientCount() == 2; }));
    EXPECT_TRUE(waitFor([&] { return m_server.pendingRequests() == 0; }));
    EXPECT_FALSE(viewer->closed());
}

TEST_F(StreamConnections, RequestFollowedByEndOfInputIsAnsweredFirst) {
    listen();
    struct Case {
        const char* what;
        std::string request;
        std::string status; // empty: closed without an answer
    };
    const Case cases[] = {
        {"complete GET", kGet, "HTTP/1.0 200 "},
        {"complete GET with bare line feeds", "GET / HTTP/1.0\nUser-Agent: x\n\n", "HTTP/1.0 200 "},
        {"complete POST", "POST / HTTP/1.0\r\n\r\n", "HTTP/1.0 405 "},
        {"incomplete GET", "GET / HTTP/1.0\r\n", ""},
    };
    std::vector<std::unique_ptr<Viewer>> streaming;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = std::make_unique<Viewer>(m_port, c.request);
        ASSERT_TRUE(v->ok());
        v->halfClose();
        if (c.status == "HTTP/1.0 200 ") {
            EXPECT_EQ(v->readBody(kCache.size()), kCache);
            streaming.push_back(std::move(v));
            continue;
        }
        EXPECT_TRUE(v->readToEnd());
        EXPECT_EQ(v->head().substr(0, c.status.size()), c.status);
    }
    ASSERT_TRUE(waitFor([&] { return m_server.clientCount() == 2; }));
    // End-of-input stays pending on a streaming viewer's socket: it must not wake the server.
    EXPECT_LT(cpuSecondsOver(1.5), 0.3) << "the server thread spins on end-of-input";
    m_server.publish(packet('x', 700, false));
    for (auto& v : streaming) {
        EXPECT_EQ(v->readBody(kCache.size() + 700), kCache + std::string(700, 'x'));
        EXPECT_FALSE(v->closed());
    }
    EXPECT_EQ(m_server.clientCount(), 2);
    EXPECT_EQ(m_server.pendingRequests(), 0);
}
