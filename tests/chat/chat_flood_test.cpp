// A flood of short connections from many addresses, each with pipelined requests, against
// a chat server with its default settings: the server keeps running, keeps answering and
// keeps its state. The sanitizer build runs a smaller flood (TAVI_CHAT_FLOOD sets the count).

#include "chat_fixture.h"
#include "support/raw_peer.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using chat_test::ChatFixture;
using chat_test::Client;
using media_test::waitFor;
using peer_test::ChatFlooder;

namespace {

class ChatFloodTest : public ::testing::Test, public ChatFixture {};

} // namespace

TEST_F(ChatFloodTest, TenThousandConnectionsWithPipelinedRequests) {
    start();
    server->page_for("CHAT.HTML?NICKNAME=Anna ", "127.0.0.2");
    server->page_for("UNTEN.HTML?NICKNAME=Anna&SENDTEXT=vorher ", "127.0.0.2");
    server->sperr_user_ip("Mallory", "127.0.0.66");
    // The heartbeat, as the main window runs it.
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [this] {
        server->heartbeat_pending();
        server->heartbeat_watchdog();
    });
    heartbeat.start(1000);

    // Eight flooders: while one waits for a retry of its connection (the listen queue
    // overflows, as it does in a real flood), the others keep the server busy.
    const int total = peer_test::flood_size(10000);
    constexpr int kThreads = 8;
    std::vector<std::unique_ptr<ChatFlooder>> flooders;
    std::vector<std::thread> threads;
    std::atomic<int> finished{0};
    const auto made = [&] {
        int n = 0;
        for (const auto& f : flooders)
            n += f->made;
        return n;
    };
    for (int t = 0; t < kThreads; ++t)
        flooders.push_back(std::make_unique<ChatFlooder>());
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            flooders[t]->run(port(), total / kThreads, t * (total / kThreads));
            ++finished;
        });
    // The event loop runs at full speed, as the program's does; a browser from elsewhere
    // is answered while the flood runs. The flood fills every slot again and again (until
    // the heartbeat drops its connections), so the browser, refused, tries again, as a
    // browser's reload would.
    int answeredDuring = 0;
    int tries = 0;
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (answeredDuring == 0 && made() > 0 && finished.load() < kThreads) {
            ++tries;
            Client probe(QStringLiteral("127.0.0.99"));
            if (probe.connectTo(port(), 1000) && probe.get("LOGIN.HTML", 1000)) ++answeredDuring;
        }
        if (finished.load() == kThreads) loop.quit();
    });
    watch.start(50);
    loop.exec();
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(finished.load(), kThreads);
    EXPECT_GE(made(), total * 9 / 10);
    EXPECT_EQ(answeredDuring, 1) << tries << " tries";

    // Afterwards: listening, answering, every slot back, the state whole.
    EXPECT_TRUE(server->listening());
    EXPECT_TRUE(waitFor([&] { return server->send_socket_count() == 0; }, 10000))
        << server->send_socket_count();
    Client after(QStringLiteral("127.0.0.98"));
    ASSERT_TRUE(after.connectTo(port()));
    const QString links = after.page("LINKS.HTML");
    EXPECT_TRUE(links.contains("<b>Flut")) << links.toStdString();
    // The flood's names have pushed the idle ones out of the bounded user table; the ban
    // has stayed.
    EXPECT_TRUE(server->is_banned("Mallory", "127.0.0.66"));
    EXPECT_LE(server->get_users().size(), 2 * ChatTables::kMaxUsers + 2);
    EXPECT_EQ(server->get_lines().size(), server->ChatZeilen() + 1);
}
