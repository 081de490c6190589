// The web client as the encoder's partner on a real engine: starting and stopping the
// encoder regenerates the page with the stream address of the chosen kind.

#include "fake_secret_store.h"
#include "network/netzwerk.h"
#include "publish/ftp_password.h"
#include "publish/webclient_class.h"
#include "webcam/encoder_fixture.h"

#include <QDir>

namespace {

// Adds Files and Web folders to the encoder fixture's program folder, pins the network's current
// address and installs a keyring that answers at once, so each address the page can carry is known
// before the test runs.
class WebClientWithEncoder : public EncoderFixture {
protected:
    void SetUp() override {
        EncoderFixture::SetUp();
        QDir().mkpath(program("Files"));
        QDir().mkpath(program("Web"));
        // With both automatic checks off, nothing replaces the address set next, so the internet
        // address the test builds from it stays valid.
        netzwerk().set_auto_IPcheck(false);
        netzwerk().set_auto_IPcheck_website(false);
        netzwerk().set_akt_IP(QStringLiteral("203.0.113.9"));
        keyring_.mode = FakeSecretStore::Mode::Immediate;
        set_secret_store(&keyring_);
        FtpPassword::reset_keyring_silence();
    }
    void TearDown() override {
        // The keyring is uninstalled before the base fixture tears down, so later code does not
        // reach keyring_, which dies with the fixture.
        set_secret_store(nullptr);
        EncoderFixture::TearDown();
    }
    FakeSecretStore keyring_;
};

} // namespace

// Each start and stop of the encoder rewrites the page while automatic generation is on. The
// assertions show option 0 giving the local address and option 2 the internet address; a stop
// gives the offline video.
TEST_F(WebClientWithEncoder, StartAndStopRegenerateThePage) {
    Encoder_Class& e = makeStreaming();
    WebClient_Class client;
    client.WebcamName = e.WebcamName;
    client.WebcamIndex = e.WebcamIndex;
    client.Init_WebClient();
    client.setOption_Adresse(0);
    // The web client is passed as the encoder's second partner; the first stays empty.
    e.setPartners(nullptr, &client);
    const QString page = program("Web/WebClient_WEBCAM_1.html");
    const QString local = QStringLiteral("http://127.0.0.1:%1").arg(e.Pull_Port());
    const QString internet = QStringLiteral("http://203.0.113.9:%1").arg(e.Pull_Port());

    e.starte_Encoder();
    ASSERT_TRUE(waitForState(e, "RUNNING"));
    QByteArray html = read_all(page);
    // On failure, only the first 400 bytes of the page are printed.
    EXPECT_TRUE(html.contains(("<EMBED SRC=\"" + local + "\"").toUtf8())) << html.left(400).data();
    EXPECT_TRUE(html.contains(("data-address=\"" + local + "\"").toUtf8()));

    e.stoppe_Encoder();
    ASSERT_TRUE(waitForState(e, "STOPPED"));
    html = read_all(page);
    EXPECT_TRUE(html.contains("<EMBED SRC=\"offline.wmv\""));
    EXPECT_TRUE(QFile::exists(program("Web/offline.wmv")));

    client.setOption_Adresse(2);
    e.starte_Encoder();
    ASSERT_TRUE(waitForState(e, "RUNNING"));
    EXPECT_TRUE(read_all(page).contains(("<EMBED SRC=\"" + internet + "\"").toUtf8()));

    // Without automatic generation the page stays as it is.
    client.setAuto_generate(false);
    e.stoppe_Encoder();
    ASSERT_TRUE(waitForState(e, "STOPPED"));
    EXPECT_TRUE(read_all(page).contains(("<EMBED SRC=\"" + internet + "\"").toUtf8()));
    // Detaches the partners before `client`, a local, is destroyed, so the encoder keeps no
    // pointer to it.
    e.setPartners(nullptr, nullptr);
}
