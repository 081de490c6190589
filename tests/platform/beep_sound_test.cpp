// The beep of a new viewer: the file the build makes, and its sound on a real sound server
// (a private PulseAudio whose null sink's monitor the level meter listens to).

#include "platform/desktop.h"
#include "platform/media/audio_level.h"
#include "support/media_support.h"
#include "support/pulse_test_server.h"
#include "support/temp_env.h"
#include "support/test_peers.h"

#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QString built_beep() {
    return media_test::buildDir() + QStringLiteral("/beep.wav");
}

quint32 le32(const QByteArray& b, int at) {
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 |
           quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
}
quint16 le16(const QByteArray& b, int at) {
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// The loudest level the meter shows within ms.
int loudest(const media::AudioLevelMeter& meter, int ms) {
    int peak = 0;
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        peak = qMax(peak, meter.get_audiolevel());
        media_test::spin(10);
    }
    return peak;
}

} // namespace

TEST(BeepFile, TheBuildMakesAShortPcmBeep) {
    const QByteArray wav = read_all(built_beep());
    ASSERT_GE(wav.size(), 44) << "no beep.wav beside the program";
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le16(wav, 20), 1);  // PCM
    EXPECT_EQ(le16(wav, 22), 1);  // mono
    EXPECT_EQ(le16(wav, 34), 16); // bits
    const quint32 rate = le32(wav, 24);
    const quint32 bytes = le32(wav, 40);
    EXPECT_EQ(wav.size(), 44 + qsizetype(bytes));
    const double seconds = double(bytes) / 2 / rate;
    EXPECT_GT(seconds, 0.1);
    EXPECT_LT(seconds, 1.0); // a beep, not a tune
    EXPECT_NEAR(media_test::probeDuration(built_beep()), seconds, 0.01);
}

TEST(BeepSound, TheBeepIsHeardOnTheSoundServerOnlyWhenSwitchedOn) {
    media_test::ensureApp();
    PulseTestServer server;
    if (!server.start()) TAVI_PEER_MISSING(server.error().toStdString());
    TempEnv env;
    ASSERT_TRUE(QFile::copy(built_beep(), env.programDir() + "/beep.wav"));
    media::AudioLevelMeter meter; // listens to fake.monitor, the default source
    ASSERT_EQ(meter.init_audiolevel(), media::AudioLevelMeter::kMaximum);

    play_beep(0);
    EXPECT_LT(loudest(meter, 1500), 300); // switched off: silence

    play_beep(1);
    const int peak = loudest(meter, 5000);
    EXPECT_GT(peak, 12000); // the beep is at half the full scale
    EXPECT_LT(peak, 20000);
    meter.close();
}
