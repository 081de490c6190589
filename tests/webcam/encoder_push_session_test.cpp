// A webcam's encoder pushing to a real RTMP ingest: the stored settings and key reach the
// engine at the start, the push goes live beside the local stream, and the key appears in
// no log line.

#include "core/kept_secret.h"
#include "core/secret_store.h"
#include "encoder_fixture.h"
#include "network/netzwerk.h"
#include "support/fake_secret_store.h"
#include "support/log_lines.h"
#include "support/rtmp_ingest.h"
#include "support/test_peers.h"
#include "webcam/encoder_push.h"

#include <QDir>

#include <algorithm>

using media_test::probeStreams;
using media_test::waitFor;

namespace {

// This key must reach the ingest URL but no log entry, which the scan at the end checks.
const QString kKey = QStringLiteral("geheim-cam1");

class EncoderPushSession : public EncoderFixture {
protected:
    // The recordings folder must exist before a start, and the address check is switched off.
    // Secrets go to the fake store, and the keyring silence is reset so that no earlier test's
    // state carries over. Without a running ingest, TAVI_PEER_MISSING is raised instead of running
    // the test.
    void SetUp() override {
        EncoderFixture::SetUp();
        QDir().mkpath(program("Files"));
        netzwerk().set_auto_IPcheck(false);
        set_secret_store(&store_);
        KeptSecret::reset_keyring_silence();
        if (!ingest_.start()) TAVI_PEER_MISSING(ingest_.error().toStdString());
    }
    // The fixture's teardown destroys the encoders first, and only then is the secret store taken
    // away from them.
    void TearDown() override {
        EncoderFixture::TearDown();
        set_secret_store(nullptr);
        KeptSecret::reset_keyring_silence();
    }
    // The push address ends at the application path; the key is kept apart and only joined on by
    // the engine.
    QString address() const {
        return QStringLiteral("rtmp://127.0.0.1:%1/live").arg(ingest_.rtmpPort());
    }

    FakeSecretStore store_;
    RtmpIngest ingest_;
};

TEST_F(EncoderPushSession, StoredPushGoesLiveBesideTheLocalStreamAndStopsWithIt) {
    storeFor("mvarPush_Aktiv", "1");
    storeFor("mvarPush_Adresse", address());
    Encoder_Class& e = makeStreaming();
    e.push().setKey(kKey);

    e.starte_Encoder();
    ASSERT_TRUE(waitForState(e, QStringLiteral("RUNNING"), 15000));
    ASSERT_TRUE(waitFor([&] { return e.push().state() == EncoderPush::State::Live; }, 20000))
        << ingest_.log().toStdString();

    // probeStreams returns one description per stream, a video entry beginning with its codec name
    // and a comma.
    const QStringList pushed = probeStreams(ingest_.url(kKey), 20000);
    ASSERT_FALSE(pushed.isEmpty()) << ingest_.log().toStdString();
    const bool h264 = std::any_of(pushed.begin(), pushed.end(),
                                  [](const QString& s) { return s.startsWith(u"h264,"); });
    EXPECT_TRUE(h264 && pushed.contains(QStringLiteral("aac")))
        << pushed.join(u' ').toStdString(); // the sample has sound
    // The local stream goes on as before.
    const QStringList local =
        probeStreams(QStringLiteral("http://127.0.0.1:%1/").arg(e.Pull_Port()), 20000);
    EXPECT_FALSE(local.isEmpty());

    e.stoppe_Encoder();
    ASSERT_TRUE(waitForState(e, QStringLiteral("STOPPED"), 15000));
    EXPECT_EQ(e.push().state(), EncoderPush::State::Off);

    // Every entry of every log is scanned: none may hold the key, and at least one must name the
    // address.
    bool liveLine = false;
    for (Log_Class* log : all_logs())
        for (const LogEntry& entry : log->entries()) {
            EXPECT_FALSE(entry.text.contains(kKey)) << entry.text.toStdString();
            liveLine = liveLine || entry.text.contains(address());
        }
    EXPECT_TRUE(liveLine); // the connection is named, without its key
}

TEST_F(EncoderPushSession, PushSwitchedOffLeavesTheIngestAlone) {
    storeFor("mvarPush_Aktiv", "0");
    storeFor("mvarPush_Adresse", address());
    Encoder_Class& e = makeStreaming();
    e.push().setKey(kKey);

    e.starte_Encoder();
    ASSERT_TRUE(waitForState(e, QStringLiteral("RUNNING"), 15000));
    // Three seconds give a push time to start if it wrongly would.
    media_test::spin(3000);
    EXPECT_EQ(e.push().state(), EncoderPush::State::Off);
    EXPECT_FALSE(ingest_.log().contains(kKey));
    e.stoppe_Encoder();
    ASSERT_TRUE(waitForState(e, QStringLiteral("STOPPED"), 15000));
}

} // namespace
