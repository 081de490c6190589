#include "platform/media/stream_server.h"

#include "stream_viewer.h"
#include "support/media_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace media;
using namespace stream_test;

namespace {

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
    Viewer stalled(m_port, kGet, 4096);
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
