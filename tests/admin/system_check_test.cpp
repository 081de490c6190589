/*
 * Tests SystemCheck and loopback_test on real sockets, against a local HTTP server that serves the
 * check's test page and the IP echo page. Fake encoder, WebClient and chat-server views stand
 * around it. The fixture feeds the network a private local address and makes the echo page answer
 * another private address, so the tests that need a public address fail with a known reason. A
 * SystemCheck reaches the chat server only through FakeChat's callbacks, which record every switch
 * and apply.
 */
#include "admin/loopback_test.h"
#include "admin/system_check.h"

#include "core/setting.h"
#include "network/fake_webclient_view.h"
#include "network/network_fixture.h"
#include "publish/fake_encoder_view.h"
#include "support/http_test_server.h"
#include "support/media_support.h"

#include <QTcpServer>

namespace {

const QString kSource = QStringLiteral("System Check");

// A chat server as the check sees it: port, active flag, and what was done to it.
struct FakeChat {
    int port = 0;
    bool active = true;
    QStringList calls;

    // Hands out four callbacks over this object: the port, the active flag, a setter that records
    // "active" or "inactive", and an apply that records "apply". The FakeChat must outlive the
    // check that holds them.
    SystemCheck::ChatServer access() {
        return {[this] { return port; }, [this] { return active; },
                [this](bool on) {
                    active = on;
                    calls << (on ? "active" : "inactive");
                },
                [this] { calls << "apply"; }};
    }
};

class SystemCheckTest : public NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        // /test answers with one address and /ip with a private one. The /ip page is the only
        // address source, with automatic IP checking off and the website check on.
        page_.file("/test", "203.0.113.9\n");
        page_.file("/ip", "10.1.2.3\n");
        save_setting("Tavi_SysCheck", "mvarTestPage", "http://" + page_.host() + "/test");
        Netzwerk& net = netzwerk();
        feed(net, {{"192.168.1.20"}});
        net.set_fetch_timeout_ms(5000);
        net.add_ip_website("http://" + page_.host() + "/ip");
        net.set_IPWebsite("http://" + page_.host() + "/ip");
        net.set_auto_IPcheck(false);
        net.set_auto_IPcheck_website(true);
        encoder_.port = media_test::freePort();
    }

    HttpTestServer page_;
    FakeEncoderView encoder_;
    FakeWebClientView client_{"WEBCAM 1", 2};
};

} // namespace

TEST_F(SystemCheckTest, LoopbackOnRealSockets) {
    const int port = media_test::freePort();
    // On a free port the loopback test succeeds with the empty text.
    EXPECT_EQ(loopback_test("127.0.0.1", quint16(port), "Test8081"), "");

    // The port is taken by another program: the test cannot listen.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::Any, quint16(port)));
    // With the port taken, the answer starts with text 113 for that port.
    EXPECT_TRUE(loopback_test("127.0.0.1", quint16(port), "Test8081")
                    .startsWith(language_text(113, port, QString())));
    other.close();

    // Nobody answers under the address: no connection within the tries.
    LoopbackTiming quick;
    // Three tries of 50 ms keep the unreachable case short.
    quick.connectTries = 3;
    quick.connectTryMs = 50;
    const QString target = "192.0.2.1:" + QString::number(port);
    const QString unreached = loopback_test("192.0.2.1", quint16(port), "Test8081", quick);
    // For an address nothing answers under, either text counts: text 115, or a text starting with
    // 114 for the same target.
    EXPECT_TRUE(unreached == language_text(115, target) ||
                unreached.startsWith(language_text(114, target, QString())))
        << unreached.toStdString();
}

TEST_F(SystemCheckTest, AllSixTestsReportHonestly) {
    FakeChat chat;
    chat.port = media_test::freePort();
    SystemCheck check(kSource);
    check.set_chat_server(chat.access());
    QList<QPair<int, SystemCheck::State>> seen;
    check.set_observer([&](int i, SystemCheck::State s) { seen.append({i, s}); });

    ASSERT_TRUE(check.start_Tests());

    using S = SystemCheck::State;
    // Tests 1 and 5 pass, 0 fails as offline, 2 and 3 fail on the private address, and 4 fails as
    // well.
    const S expected[] = {S::Failed, S::Passed, S::Failed, S::Failed, S::Failed, S::Passed};
    for (int i = 0; i < SystemCheck::kTests; ++i) {
        EXPECT_EQ(check.state(i), expected[i]) << "test " << i;
        // A reason is given exactly for the failed tests.
        EXPECT_EQ(check.reason(i).isEmpty(), expected[i] == S::Passed) << "test " << i;
        EXPECT_TRUE(has_line(debug_log(), kSource,
                             "Status Systemtest " + QString::number(i) + ": " +
                                 SystemCheck::state_text(expected[i])))
            << "test " << i;
        EXPECT_TRUE(has_line(status_log(), kSource, "Start Systemtest " + QString::number(i)));
    }
    EXPECT_EQ(check.reason(0), language_text(105, "OFFLINE"));
    // The echo page told a private address: nothing to reach from outside.
    EXPECT_EQ(netzwerk().akt_IP(), "10.1.2.3");
    // In the program's language (German here), like every text the operator reads.
    EXPECT_EQ(check.reason(2), "Die aktuelle Internet-Adresse ist nicht öffentlich: 10.1.2.3");
    EXPECT_EQ(check.reason(3), check.reason(2));
    EXPECT_TRUE(has_line(debug_log(), kSource, "error at test2: " + check.reason(2)));
    // The chat server was left alone.
    EXPECT_TRUE(chat.calls.isEmpty());
    // Every field went reset, then running and its result, in order.
    ASSERT_EQ(seen.size(), 3 * SystemCheck::kTests);
    for (int i = 0; i < SystemCheck::kTests; ++i) {
        // Entries 0 to 5 are the six resets, and test i's running and result states follow at 6 +
        // 2i and 7 + 2i; test 2, for example, is at 10 and 11.
        EXPECT_EQ(seen[i], qMakePair(i, S::Reset));
        EXPECT_EQ(seen[6 + 2 * i], qMakePair(i, S::Running));
        EXPECT_EQ(seen[7 + 2 * i], qMakePair(i, expected[i]));
    }
    EXPECT_TRUE(has_line(debug_log(), kSource, "Ende Systemtest"));
}

TEST_F(SystemCheckTest, WhileTheFirstWebcamRunsOnlyTheWarning) {
    SystemCheck check(kSource);
    ASSERT_TRUE(check.start_Tests());
    const SystemCheck::State before = check.state(1);
    encoder_.state.EncoderState = "RUNNING";
    int changes = 0;
    check.set_observer([&](int, SystemCheck::State) { ++changes; });
    dialogs_.clearAsked();
    // A running first webcam blocks a new start with warning text 20. No field changes, and the
    // last results stay.
    EXPECT_FALSE(check.start_Tests());
    ASSERT_EQ(dialogs_.asked().size(), 1);
    EXPECT_EQ(dialogs_.asked()[0].text, languages().text(20));
    EXPECT_EQ(dialogs_.asked()[0].icon, MsgIcon::Warning);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(check.state(1), before);
}

TEST_F(SystemCheckTest, PortTestsReachTheirPortAndTheChatServerIsRestored) {
    for (bool wasActive : {true, false}) {
        FakeChat chat;
        chat.port = media_test::freePort();
        chat.active = wasActive;
        SystemCheck check(kSource);
        check.set_chat_server(chat.access());
        check.set_target_address("127.0.0.1");
        EXPECT_EQ(check.run_test(3), "");
        EXPECT_EQ(check.run_test(4), "") << wasActive;
        EXPECT_EQ(chat.active, wasActive);
        // Around the port tests the chat server is switched off and applied, then set back to its
        // earlier state and applied again, whether it was on or off.
        EXPECT_EQ(chat.calls,
                  (QStringList{"inactive", "apply", wasActive ? "active" : "inactive", "apply"}));
    }
    // Without a chat server test 4 fails.
    SystemCheck none(kSource);
    none.set_target_address("127.0.0.1");
    EXPECT_EQ(none.run_test(4), language_text(110));
}

TEST_F(SystemCheckTest, WebClientAddressOption) {
    struct Case {
        qint16 option;
        bool passes;
    };
    // Only address option 2 lets test 5 pass.
    for (const Case& c : {Case{2, true}, Case{1, false}, Case{0, false}}) {
        client_.setOption_Adresse(c.option);
        SystemCheck check(kSource);
        EXPECT_EQ(check.run_test(5).isEmpty(), c.passes) << c.option;
    }
}

TEST_F(SystemCheckTest, WebClientOfTheFirstWebcamOnly) {
    encoder_.name = "WEBCAM 2";
    SystemCheck check(kSource);
    // The first webcam's name is now WEBCAM 2, but the WebClient belongs to WEBCAM 1, so test 5
    // fails with a reason naming WEBCAM 2.
    EXPECT_EQ(check.run_test(5), language_text(111, "WEBCAM 2"));
}
