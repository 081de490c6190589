// Failures become error events with their codes; nothing crashes and the engine stays usable.

#include "engine_fixture.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace media_test;

namespace {

class EngineErrors : public EngineTest {};

struct Outcome {
    bool started;
    QList<quint32> errors;
    QList<int> runStates;
};

// Starts a fresh engine for each case so that no setting carries over, waits up to 5 s for run
// state 5 (the result of the wait is ignored), then stops and spins 50 ms so late events are still
// collected in the Outcome.
Outcome tryStart(const std::function<void(media::MediaEngine&)>& setup) {
    media::MediaEngine e;
    EventLog log;
    log.attach(e);
    e.setBroadcastPort(freePort());
    setup(e);
    Outcome o;
    o.started = e.start();
    // Each failing case is expected to end in run state 5 after state 1; if state 5 never arrives,
    // the Outcome simply holds whatever was logged in those 5 s.
    waitFor([&] { return !log.runStates.isEmpty() && log.runStates.last() == 5; }, 5000);
    e.stop();
    spin(50);
    o.errors = log.errors;
    o.runStates = log.runStates;
    return o;
}

} // namespace

TEST_F(EngineErrors, EachCauseHasItsCode) {
    const media::MediaProfile video = shippedProfile(kIsdn64, false);
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.wmv"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 bytes from a fixed formula give a file that exists but is not media, so the engine
        // must report SourceUnreadable rather than SourceNotFound.
        for (int i = 0; i < 4096; ++i)
            f.putChar(char((i * 7919) >> 3));
    }
    // Only the codec differs from the working profile, so CodecUnavailable can come from nothing
    // else.
    media::MediaProfile noCodec = video;
    noCodec.audience().videoCodec = QStringLiteral("wmv3"); // no free encoder exists
    struct Case {
        const char* what;
        std::function<void(media::MediaEngine&)> setup;
        quint32 code;
    };
    // Each case breaks or leaves out exactly one thing and names the code it must produce.
    const std::vector<Case> cases = {
        {"missing file",
         [&](media::MediaEngine& e) {
             e.setVideoSource(QStringLiteral("/nonexistent/clip.wmv"));
             e.setProfile(video);
         },
         media::error::SourceNotFound},
        {"file that is no media",
         [&](media::MediaEngine& e) {
             e.setVideoSource(junk);
             e.setProfile(video);
         },
         media::error::SourceUnreadable},
        {"missing camera",
         [&](media::MediaEngine& e) {
             e.setVideoSource(QStringLiteral("Device://No Such Camera"));
             e.setProfile(video);
         },
         media::error::SourceNotFound},
        {"missing microphone",
         [&](media::MediaEngine& e) {
             e.setVideoSource(samplePath());
             e.setAudioSource(QStringLiteral("Device://No Such Microphone"));
             e.setProfile(shippedProfile(kIsdn64, true));
         },
         media::error::SourceNotFound},
        {"codec without encoder",
         [&](media::MediaEngine& e) {
             e.setVideoSource(samplePath());
             e.setProfile(noCodec);
         },
         media::error::CodecUnavailable},
        {"no profile", [&](media::MediaEngine& e) { e.setVideoSource(samplePath()); },
         media::error::NoProfile},
        {"no source", [&](media::MediaEngine& e) { e.setProfile(video); }, media::error::NoSource},
        {"inverse telecine on 15 frames/s",
         [&](media::MediaEngine& e) {
             // The case name gives the sample as 15 frames/s, which the test expects the engine to
             // reject for inverse telecine.
             e.setVideoSource(samplePath());
             e.setOptimization(media::optimization::InverseTelecine);
             e.setProfile(video);
         },
         media::error::InvalidInputFps},
    };
    for (const auto& c : cases) {
        const Outcome o = tryStart(c.setup);
        EXPECT_FALSE(o.started) << c.what;
        EXPECT_EQ(o.errors.value(0), c.code)
            << c.what << " got " << media::errorHex(o.errors.value(0)).toStdString();
        EXPECT_EQ(o.runStates, (QList<int>{1, 5})) << c.what;
    }
}

TEST_F(EngineErrors, PortInUseIsAnErrorAndTheEngineCanRetry) {
    QTcpServer blocker;
    // Port 0 lets the system pick a free port; the engine is then given that occupied port so that
    // its bind fails.
    ASSERT_TRUE(blocker.listen(QHostAddress::Any, 0));
    media::MediaEngine e;
    EventLog log;
    log.attach(e);
    e.setVideoSource(samplePath(), true);
    e.setProfile(shippedProfile(kIsdn64, false));
    e.setBroadcastPort(blocker.serverPort());
    EXPECT_FALSE(e.start());
    ASSERT_TRUE(waitFor([&] { return !log.errors.isEmpty(); }, 3000));
    EXPECT_EQ(log.errors.value(0), media::error::PortInUse);
    EXPECT_EQ(media::errorName(log.errors.value(0)), QStringLiteral("PORT_IN_USE"));
    // The same engine is started again on a free port, which shows that a failed start leaves it
    // usable.
    e.setBroadcastPort(freePort());
    EXPECT_TRUE(e.start());
    EXPECT_TRUE(e.isRunning());
    e.stop();
}

TEST_F(EngineErrors, SettingsAreRefusedWhileRunning) {
    media::MediaEngine e;
    e.setVideoSource(samplePath(), true);
    e.setProfile(shippedProfile(kIsdn64, false));
    e.setBroadcastPort(freePort());
    ASSERT_TRUE(e.start());
    // While the engine runs, each setter returns false and leaves the old value in place, as
    // videoInput() shows; after stop() the same setter is accepted.
    EXPECT_FALSE(e.setVideoSource(offlinePath()));
    EXPECT_FALSE(e.setBroadcastPort(freePort()));
    EXPECT_FALSE(e.setProfile(shippedProfile(kDsl256, false)));
    EXPECT_FALSE(e.removeAllTransformPlugins());
    EXPECT_EQ(e.videoInput(), samplePath());
    e.stop();
    EXPECT_TRUE(e.setVideoSource(offlinePath()));
}

TEST(MediaCodes, NamesOfCodes) {
    // errorName and errorHex take the raw 32-bit code; optimizationName returns "Other" for a
    // value it has no name for, such as 0x5.
    EXPECT_EQ(media::errorName(0xC00D1B64), QStringLiteral("VIDEODEVICE_BUSY"));
    EXPECT_EQ(media::errorName(0xC00D1B81), QStringLiteral("INVALID_INPUTFPS"));
    EXPECT_EQ(media::errorName(0x80004005), QStringLiteral("ERROR"));
    EXPECT_EQ(media::errorHex(0xC00D1B79), QStringLiteral("C00D1B79"));
    EXPECT_EQ(media::optimizationName(0x2), QStringLiteral("DEINTERLACE"));
    EXPECT_EQ(media::optimizationName(0xB0), QStringLiteral("TELECINE_DD_BOTTOM"));
    EXPECT_EQ(media::optimizationName(0x3000), QStringLiteral("INTERLACED_BOTTOM_FIRST"));
    EXPECT_EQ(media::optimizationName(0x5), QStringLiteral("Other"));
}
