// What a chat connection may cost, whatever its peer does: a peer that sends requests and
// never reads its answers, and one that holds its connection without asking anything.

#include "chat_fixture.h"
#include "support/raw_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using chat_test::ChatFixture;
using chat_test::Client;
using media_test::spin;
using media_test::waitFor;
using peer_test::RawPeer;
using peer_test::resident_bytes;

namespace {

class ChatLimitsTest : public ::testing::Test, public ChatFixture {
protected:
    Chat_Class& start_with(const Chat_Class::ConnectionLimits& limits) {
        start();
        server->setConnectionLimits(limits);
        return *server;
    }
};

} // namespace

TEST_F(ChatLimitsTest, APeerThatNeverReadsIsHeldBackAndClosed) {
    Chat_Class::ConnectionLimits limits;
    limits.stallCloseMs = 2000;
    limits.sweepMs = 100;
    start_with(limits);
    // A long user list makes every answer of the user frame big (about 8 KB).
    for (int i = 0; i < ChatTables::kMaxUsers; ++i)
        server->page_for(QStringLiteral("CHAT.HTML?NICKNAME=%1%2 ")
                             .arg(QString(28, u'n'))
                             .arg(i, 3, 10, QLatin1Char('0')),
                         "127.0.0.3");
    server->page_for("UNTEN.HTML?NICKNAME=Anna&SENDTEXT=bleibt ", "127.0.0.3");
    server->sperr_user_ip("", "127.0.0.66");

    // 5 MB of pipelined requests; answered whole they would be about 1.4 GB.
    const QByteArray request = "GET /RECHTS.HTML HTTP/1.1\r\n\r\n";
    const QByteArray flood = request.repeated(5 * 1024 * 1024 / request.size());
    const qint64 before = resident_bytes();
    qint64 peak = before;
    std::atomic<bool> done{false};
    bool closed = false;
    qint64 sent = 0;
    RawPeer peer;
    ASSERT_TRUE(peer.connect_to(port()));
    std::thread writer([&] {
        sent = peer.push(flood, 20, closed);
        done = true;
    });
    waitFor(
        [&] {
            peak = std::max(peak, resident_bytes());
            return done.load();
        },
        30000);
    writer.join();
    EXPECT_LT(peak - before, 150 * 1024 * 1024) << "grew by " << (peak - before) / 1024 << " KB";
    // The server stopped reading, so the peer could not hand over all of it, and closed the
    // connection when the answers stayed unsent.
    EXPECT_TRUE(closed || peer.ended()) << sent << " bytes sent";
    EXPECT_LT(sent, flood.size());
    EXPECT_TRUE(
        has_line(status_log(), "Tavi_MDI", "Chat-Verbindung geschlossen (liest nicht): 127.0.0.1"));
    EXPECT_TRUE(waitFor([&] { return server->send_socket_count() == 0; }, 3000));

    // Everything else goes on: the tables are whole, others are answered.
    Client other(QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(other.connectTo(port()));
    EXPECT_TRUE(other.page("LINKS.HTML").contains("<b>Anna :</b> bleibt<br>"));
    EXPECT_TRUE(server->is_banned("", "127.0.0.66"));
}

TEST_F(ChatLimitsTest, AReaderThatCatchesUpGetsEveryAnswer) {
    // Reading paused is not reading refused: a slow reader gets all its answers in order.
    Chat_Class::ConnectionLimits limits;
    limits.maxUnsentBytes = 16 * 1024;
    start_with(limits);
    RawPeer peer;
    ASSERT_TRUE(peer.connect_to(port()));
    QByteArray requests;
    const int count = 300;
    for (int i = 0; i < count; ++i)
        requests += "GET /UNTEN.HTML?NICKNAME=Leser&SENDTEXT=" + QByteArray::number(i) +
                    " HTTP/1.1\r\n\r\n";
    std::atomic<int> answers{0};
    std::thread reader([&] {
        ASSERT_TRUE(peer.send_all(requests));
        QByteArray got;
        char buffer[4096];
        while (answers < count) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // slowly
            const ssize_t n = ::recv(peer.fd(), buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, n);
            answers = int(got.count("HTTP/1.1 200 OK"));
        }
    });
    waitFor([&] { return answers.load() >= count; }, 30000);
    reader.join();
    EXPECT_EQ(answers.load(), count);
    const QList<ChatEntry> lines = server->get_lines();
    EXPECT_EQ(lines.last(), (ChatEntry{"Leser", QString::number(count - 1)}));
}

TEST_F(ChatLimitsTest, IdleConnectionsAreClosedActiveOnesStay) {
    Chat_Class::ConnectionLimits limits;
    limits.idleCloseMs = 600;
    limits.sweepMs = 100;
    start_with(limits);
    Client idle(QStringLiteral("127.0.0.2"));
    Client busy(QStringLiteral("127.0.0.3"));
    ASSERT_TRUE(idle.connectTo(port()));
    ASSERT_TRUE(busy.connectTo(port()));
    ASSERT_TRUE(idle.get("LOGIN.HTML"));
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(busy.get("LINKS.HTML")) << i;
        spin(150);
    }
    EXPECT_FALSE(idle.connected());
    EXPECT_TRUE(busy.connected());
    EXPECT_EQ(server->send_socket_count(), 1);
}
