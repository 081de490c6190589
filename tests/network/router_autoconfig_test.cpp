/*
 * Tests router_autoconfig, the routine that, after a question box, switches stopped webcams to
 * their internet address and the network settings to an echo-page check. SetUp starts a local HTTP
 * server whose /ip page reports an address and adds it as an echo page of the shared netzwerk()
 * object. It also sets the plain IP check and clears all logs, so only the run's own output is
 * checked. Three fake encoder views and three web client views with matching names stand in for
 * the webcams. The outcome is read from the scripted dialogs, the clients' address option and
 * unload count, and the Netzwerk state.
 */
#include "network/router_autoconfig.h"

#include "core/authorization.h"
#include "network/fake_webclient_view.h"
#include "network/network_fixture.h"
#include "publish/fake_encoder_view.h"
#include "support/http_test_server.h"

#include <memory>
#include <set>

namespace {

const QString kCaption = QStringLiteral("Router Check");

class RouterAutoConfig : public NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        echo_.file("/ip", "Current IP Address: 203.0.113.7\n");
        Netzwerk& net = netzwerk();
        // The echo page is fetched over a real local socket, so a finite timeout keeps a hung
        // fetch from stalling the test.
        net.set_fetch_timeout_ms(5000);
        net.add_ip_website("http://" + echo_.host() + "/ip");
        net.set_auto_IPcheck(true);
        net.set_auto_IPcheck_website(false);
        net.set_akt_IP("127.0.0.1");
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("WEBCAM %1").arg(i + 1);
            encoders_.push_back(std::make_unique<FakeEncoderView>());
            encoders_.back()->name = name;
            // Each client starts with address option 1, which the tests use as the value a client
            // keeps when it is not switched.
            clients_.push_back(std::make_unique<FakeWebClientView>(name, 1));
        }
        // Setting up the network writes log lines. Clearing afterwards keeps them out of the
        // checks.
        log_clear();
    }
    void TearDown() override {
        // Cases install their own password check, and this restores the empty one before the next
        // test.
        set_authorization_check({});
        NetworkFixture::TearDown();
    }
    static void log_clear() {
        for (Log_Class* log : all_logs())
            log->clear_entries();
    }
    void run() {
        // The callback counts how often router_autoconfig asks for its window to close.
        router_autoconfig(kCaption, [this] { ++windowCloses_; });
    }
    void set_running(int i) { encoders_[size_t(i)]->state.EncoderState = "RUNNING"; }
    qint16 option(int i) const { return clients_[size_t(i)]->Option_Adresse(); }
    QString last_message() const {
        return dialogs_.asked().isEmpty() ? QString() : dialogs_.asked().last().text;
    }

    HttpTestServer echo_;
    std::vector<std::unique_ptr<FakeEncoderView>> encoders_;
    std::vector<std::unique_ptr<FakeWebClientView>> clients_;
    int windowCloses_ = 0;
};

} // namespace

TEST_F(RouterAutoConfig, SwitchesEveryStoppedWebcamToItsInternetAddress) {
    set_running(1);
    dialogs_.addAnswer("yes");
    // Only the first webcam's state decides whether the routine starts. Stopped webcams are
    // switched and running ones are left alone.
    run();

    // The question (text 83) is followed by one information box (text 85), and the window is
    // closed exactly once.
    ASSERT_EQ(dialogs_.asked().size(), 2);
    EXPECT_EQ(dialogs_.asked()[0].text, languages().text(83));
    EXPECT_EQ(last_message(), languages().text(85));
    EXPECT_EQ(dialogs_.asked()[1].icon, MsgIcon::Information);
    EXPECT_EQ(windowCloses_, 1);
    // The first and third webcam are stopped: switched, their windows closed first.
    EXPECT_EQ(option(0), kOptionAdresseInternet);
    EXPECT_EQ(option(2), kOptionAdresseInternet);
    EXPECT_EQ(clients_[0]->unloads, 1);
    EXPECT_EQ(clients_[2]->unloads, 1);
    // The running second webcam keeps its address and its window.
    EXPECT_EQ(option(1), 1);
    EXPECT_EQ(clients_[1]->unloads, 0);
    EXPECT_EQ(log_lines(status_log(), kCaption),
              (QStringList{"Router autoConfig finished. webcam: 1",
                           "Router autoConfig finished. webcam: 3"}));
    // From now on the address comes from the first echo page.
    Netzwerk& net = netzwerk();
    // After the switch, the plain check is off and the website check uses the echo page from
    // SetUp. akt_IP becomes the address its page reports.
    EXPECT_FALSE(net.auto_IPcheck());
    EXPECT_TRUE(net.auto_IPcheck_website());
    EXPECT_EQ(net.IPWebsite(), "http://" + echo_.host() + "/ip");
    EXPECT_EQ(net.akt_IP(), "203.0.113.7");
    EXPECT_EQ(stored("mvarauto_IPcheck"), "0");
    EXPECT_EQ(stored("mvarakt_IP"), "203.0.113.7");
}

TEST_F(RouterAutoConfig, CasesThatChangeNoWebcam) {
    struct Case {
        const char* name;
        bool firstRunning;
        QString answer;
        std::set<int> refused; // protection numbers the password check refuses
        QString message;       // the last box
        bool networkChanged;
    };
    const Case cases[] = {
        {"first webcam runs", true, "yes", {}, languages().text(20), false},
        {"question answered No", false, "no", {}, languages().text(83), false},
        {"question cancelled", false, "cancel", {}, languages().text(83), false},
        {"network settings protected", false, "yes", {9}, languages().text(84), false},
        {"web client settings protected", false, "yes", {15}, languages().text(84), true},
    };
    // netzwerk(), the clients and the encoders live for the whole test, so each case resets their
    // state before running.
    for (const Case& c : cases) {
        for (auto& e : encoders_)
            e->state.EncoderState = "STOPPED";
        for (auto& client : clients_)
            client->setOption_Adresse(1);
        Netzwerk& net = netzwerk();
        net.set_auto_IPcheck(true);
        net.set_auto_IPcheck_website(false);
        net.set_akt_IP("127.0.0.1");
        dialogs_.clearAsked();
        if (c.firstRunning) set_running(0);
        // The check refuses only the protection numbers listed in the case, such as 9 for network
        // settings and 15 for web client settings.
        set_authorization_check([&](int n) { return !c.refused.count(n); });
        dialogs_.addAnswer(c.answer);
        run();
        EXPECT_EQ(last_message(), c.message) << c.name;
        if (c.firstRunning) {
            EXPECT_EQ(dialogs_.asked().size(), 1) << c.name;
            EXPECT_EQ(dialogs_.asked()[0].icon, MsgIcon::Warning) << c.name;
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(option(i), 1) << c.name << " webcam " << i + 1;
        // When number 15 is refused, the network settings have already switched and the echo
        // address has been read, but no webcam changed. So the network step comes before the web
        // client check.
        EXPECT_EQ(net.auto_IPcheck_website(), c.networkChanged) << c.name;
        EXPECT_EQ(net.akt_IP(), c.networkChanged ? "203.0.113.7" : "127.0.0.1") << c.name;
    }
}
