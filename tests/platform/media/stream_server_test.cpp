#include "platform/media/stream_server.h"

#include "support/media_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace media;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);

AsfPacketPtr packet(uint8_t fill, size_t size, bool key) {
    auto p = std::make_shared<AsfPacket>();
    p->bytes.assign(size, fill);
    p->startsKeyFrame = key;
    return p;
}

// A viewer on loopback: sends the request, then reads only when asked to.
class Viewer {
public:
    explicit Viewer(int port, int receiveBuffer = 0) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const char req[] = "GET / HTTP/1.0\r\n\r\n";
        m_ok = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
               ::send(m_fd, req, sizeof req - 1, MSG_NOSIGNAL) == ssize_t(sizeof req - 1);
    }
    ~Viewer() { ::close(m_fd); }
    bool ok() const { return m_ok; }
    // Reads until the stream body holds `bytes` bytes, the peer closes, or patience runs out.
    const std::string& readBody(size_t bytes) {
        const auto end = Clock::now() + kPatience;
        while (body().size() < bytes && !m_closed && Clock::now() < end) {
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
        m_body = body();
        return m_body;
    }
    bool closed() const { return m_closed; }

private:
    std::string body() const {
        const size_t end = m_all.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : m_all.substr(end + 4);
    }
    int m_fd = -1;
    bool m_ok = false;
    bool m_closed = false;
    std::string m_all, m_body;
};

template <typename F> bool waitFor(F condition) {
    const auto end = Clock::now() + kPatience;
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class StreamServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        m_port = media_test::freePort();
        ASSERT_TRUE(m_server.listen(m_port, &error)) << error.toStdString();
    }
    StreamServer m_server;
    int m_port = 0;
};

} // namespace

TEST_F(StreamServerTest, JoinerGetsHeaderAndKeyFrameCacheAtOnceThenLiveDataInOrder) {
    m_server.setHeader(QByteArray("HEADER"));
    m_server.publish(packet('a', 100, false)); // before any key frame: never replayed
    m_server.publish(packet('K', 100, true));
    m_server.publish(packet('b', 100, false));
    Viewer v(m_port);
    ASSERT_TRUE(v.ok());
    // Nothing more is published: the cache must come without waiting for new data.
    const std::string expected = "HEADER" + std::string(100, 'K') + std::string(100, 'b');
    EXPECT_EQ(v.readBody(expected.size()), expected);
    EXPECT_TRUE(waitFor([&] { return m_server.clientCount() == 1; }));

    // A burst faster than the fan-out tick arrives whole and in order.
    std::string live;
    for (int i = 0; i < 50; ++i) {
        const uint8_t fill = uint8_t('0' + i % 10);
        m_server.publish(packet(fill, 1000, i == 25));
        live += std::string(1000, char(fill));
    }
    EXPECT_EQ(v.readBody(expected.size() + live.size()), expected + live);
}

TEST_F(StreamServerTest, ViewerThatDoesNotReadIsDroppedWhileOthersGetEverything) {
    std::atomic<int> disconnected{0};
    m_server.close();
    m_server.setHandlers({nullptr, [&](const QString&) { ++disconnected; }});
    m_server.setBacklogLimit(64 * 1024);
    QString error;
    ASSERT_TRUE(m_server.listen(m_port, &error)) << error.toStdString();
    m_server.setHeader(QByteArray("H"));
    m_server.publish(packet('K', 8000, true));

    Viewer reader(m_port);
    Viewer stalled(m_port, 4096);
    ASSERT_TRUE(reader.ok() && stalled.ok());
    ASSERT_TRUE(waitFor([&] { return m_server.clientCount() == 2; }));

    constexpr int kPackets = 400; // 3.2 MB: far more than the stalled viewer's buffers hold
    std::thread feed([&] {
        for (int i = 0; i < kPackets; ++i) {
            m_server.publish(packet(uint8_t('a' + i % 26), 8000, false));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const std::string& got = reader.readBody(1 + 8000 * size_t(kPackets + 1));
    feed.join();
    EXPECT_EQ(got.size(), 1 + 8000 * size_t(kPackets + 1));
    EXPECT_FALSE(reader.closed());
    EXPECT_TRUE(waitFor([&] { return m_server.clientsDropped() == 1 && disconnected == 1; }));
    EXPECT_EQ(m_server.clientCount(), 1);
}
