// Live stream through real players: ffmpeg/ffprobe decode what viewers receive.

#include "engine_fixture.h"
#include "stream_viewer.h"

#include <QSize>

#include <QDir>
#include <QProcess>

#include <sys/resource.h>

using namespace media_test;

namespace {

class EngineStream : public EngineTest {};

// Starts an engine on the looping sample file under a fixed group name and description, with or
// without audio, and returns once run state 2 is logged, so callers begin with the broadcast
// running. Start errors are joined into the failure message.
void startFileEngine(media::MediaEngine& e, EventLog& log, int port, bool withAudio,
                     const QString& profile) {
    log.attach(e);
    e.setSourceGroupName(QStringLiteral("WEBCAM 1"));
    ASSERT_TRUE(e.setVideoSource(samplePath(), true));
    if (withAudio) {
        ASSERT_TRUE(e.setAudioSource(samplePath(), true));
    }
    ASSERT_TRUE(e.setProfile(shippedProfile(profile, withAudio)));
    ASSERT_TRUE(e.setBroadcastPort(port));
    // The first field, the title, is read back through ffprobe in the first test.
    e.setDescription({QStringLiteral("Kamera Süd"), QStringLiteral("Tavi"),
                      QStringLiteral("(c) Tavi"), QStringLiteral("Probe"), QStringLiteral("G")});
    ASSERT_TRUE(e.start()) << log.errorTexts.join(QLatin1Char(';')).toStdString();
    ASSERT_TRUE(waitFor([&] { return log.runStates.contains(2); }, 5000));
}

} // namespace

TEST_F(EngineStream, ViewersAtTheStartAndLaterDecodeVideoAndAudio) {
    media::MediaEngine e;
    EventLog log;
    const int port = freePort();
    startFileEngine(e, log, port, true, kIsdn64);
    // Only states 1 and 2 are logged by this point; 4 and 5 follow stop() at the end.
    EXPECT_EQ(log.runStates, (QList<int>{1, 2}));
    // Each pair is a media type and a state, using the catalog's media types: 2 for video and 1
    // for audio.
    EXPECT_TRUE(log.sourceStates.contains(qMakePair(2, 1)));
    EXPECT_TRUE(log.sourceStates.contains(qMakePair(1, 1)));

    // A 2.5 s decode at 10 frames/s gives about 25 video frames; asking for 15 leaves a margin for
    // the viewer's start-up.
    const Decoded first = decode(streamUrl(port), 2.5);
    EXPECT_GE(first.videoFrames, 15);
    EXPECT_GE(first.audioFrames, 20);
    EXPECT_TRUE(first.errors.isEmpty()) << first.errors.toStdString();

    spin(2500); // join in the middle of a key frame interval (8 s)
    // The late viewer joins between key frames and must still decode without errors.
    const Decoded late = decode(streamUrl(port), 2.5);
    EXPECT_GE(late.videoFrames, 15);
    EXPECT_GE(late.audioFrames, 20);
    EXPECT_TRUE(late.errors.isEmpty()) << late.errors.toStdString();

    const RunResult tags =
        run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("format_tags=title,author,copyright"), QStringLiteral("-of"),
             QStringLiteral("csv=p=0"), streamUrl(port)},
            15000);
    EXPECT_TRUE(QString::fromUtf8(tags.out).contains(QStringLiteral("Kamera Süd")))
        << tags.out.toStdString();

    // The two decodes and the probe make three connections, all from the loopback address; waiting
    // for three disconnects means the statistics below count none of them.
    ASSERT_TRUE(waitFor([&] { return log.disconnects.size() >= 3; }, 5000));
    EXPECT_EQ(log.connects.size(), 3);
    EXPECT_EQ(log.connects.value(0), QStringLiteral("127.0.0.1"));

    const media::EngineStatistics st = e.statistics();
    // More than 4 s, since the two 2.5 s decodes and the 2.5 s pause alone take longer than that.
    EXPECT_GT(st.encodingTimeMs, 4000);
    EXPECT_TRUE(st.video.present);
    EXPECT_TRUE(st.audio.present);
    EXPECT_GT(st.video.count, 40u);
    EXPECT_GT(st.video.bytes, 0u);
    // The expected figures come from the ISDN 64 profile: 40000 bit/s, and a rate of 10000, which
    // is 10 frames/s counted in thousandths. The current rate must be above half of that.
    EXPECT_EQ(st.video.expectedBitrate, 40000);
    EXPECT_EQ(st.video.expectedRate, 10000);
    EXPECT_GT(st.video.currentRate, 5000);
    // The audio count must exceed 22050 * 3 = 66150.
    EXPECT_GT(st.audio.count, 22050u * 3);
    EXPECT_EQ(st.clients, 0);
    EXPECT_GE(st.fileProgress, 0);
    EXPECT_LE(st.fileProgress, 100);

    e.stop();
    // runState() is Stopped as soon as stop() returns, but the logged state 5 arrives later, hence
    // the wait.
    EXPECT_EQ(e.runState(), media::RunState::Stopped);
    ASSERT_TRUE(waitFor([&] { return log.runStates.contains(5); }, 3000));
    EXPECT_EQ(log.runStates, (QList<int>{1, 2, 4, 5}));
    EXPECT_TRUE(log.errors.isEmpty());
}

TEST_F(EngineStream, VideoOnlyProfileServesALateViewer) {
    media::MediaEngine e;
    EventLog log;
    const int port = freePort();
    startFileEngine(e, log, port, false, kDsl256);
    // Three seconds in, the probe and the viewers below join mid-stream.
    spin(3000);
    const QStringList streams = probeStreams(streamUrl(port));
    // ffprobe lists exactly one stream, so the video-only profile adds no audio stream.
    EXPECT_EQ(streams, QStringList{QStringLiteral("wmv2,320,240")});
    const Decoded late = decode(streamUrl(port), 2);
    EXPECT_GE(late.videoFrames, 20);
    EXPECT_EQ(late.audioFrames, 0);
    EXPECT_TRUE(late.errors.isEmpty()) << late.errors.toStdString();
    // The viewer list while one watches.
    QProcess viewer;
    // This viewer runs for 20 s, so it is still connected while the client count is checked.
    viewer.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-i"),
                  streamUrl(port), QStringLiteral("-t"), QStringLiteral("20"), QStringLiteral("-f"),
                  QStringLiteral("null"), QStringLiteral("-")});
    ASSERT_TRUE(waitFor([&] { return e.statistics().clients == 1; }, 8000));
    EXPECT_EQ(e.statistics().clientList.value(0).address, QStringLiteral("127.0.0.1"));
    e.stop(); // the viewer is disconnected
    // It finishes well before its 20 s because stop() drops the connection.
    EXPECT_TRUE(viewer.waitForFinished(10000));
    // Every logged connection must also be logged as closed.
    EXPECT_TRUE(waitFor([&] { return log.disconnects.size() == log.connects.size(); }, 3000));
}

// The broadcast's connection limits and the connections still waiting for their request.
TEST_F(EngineStream, StatisticsShowTheConnectionLimitsAndWaitingConnections) {
    media::MediaEngine e;
    EventLog log;
    const int port = freePort();
    startFileEngine(e, log, port, false, kIsdn64);
    // The soft limit on open files; clients and pending requests together must fit below it.
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    media::EngineStatistics st = e.statistics();
    EXPECT_GT(st.maxPendingRequests, 0);
    EXPECT_GT(st.maxClients, st.maxPendingRequests);
    EXPECT_LT(uint64_t(st.maxClients + st.maxPendingRequests), uint64_t(files.rlim_cur));
    EXPECT_EQ(st.pendingRequests, 0);

    // Given an empty string, this viewer is expected to connect without completing a request, so
    // it counts as pending rather than as a client.
    auto idle = std::make_unique<stream_test::Viewer>(port, std::string());
    ASSERT_TRUE(idle->ok());
    EXPECT_TRUE(waitFor([&] { return e.statistics().pendingRequests == 1; }, 5000));
    // A normal viewer becomes a client while the idle one is still pending.
    stream_test::Viewer viewer(port);
    EXPECT_TRUE(waitFor([&] { return e.statistics().clients == 1; }, 5000));
    // Closing the idle connection takes the pending count back to 0, with nothing refused.
    idle.reset();
    EXPECT_TRUE(waitFor([&] { return e.statistics().pendingRequests == 0; }, 5000));
    st = e.statistics();
    EXPECT_EQ(st.clients, 1);
    EXPECT_EQ(st.clientsRefused, 0u);
    e.stop();
}

// Four engines side by side (the most webcams the program runs), each with the default
// devices of a machine without camera and sound server: the test picture and silence.
TEST_F(EngineStream, FourEnginesOnFourPortsWithTestPictureAndSilence) {
    constexpr int kEngines = 4;
    media::MediaEngine engines[kEngines];
    EventLog logs[kEngines];
    QList<int> ports;
    for (int i = 0; i < kEngines; ++i) {
        media::MediaEngine& e = engines[i];
        logs[i].attach(e);
        // A port already taken by an earlier engine is skipped by counting up, so the four ports
        // differ.
        int port = freePort();
        while (ports.contains(port))
            ++port;
        ports << port;
        ASSERT_TRUE(e.setVideoSource(QStringLiteral("Device://Default_Video_Device")));
        ASSERT_TRUE(e.setAudioSource(QStringLiteral("Device://Default_Audio_Device")));
        ASSERT_TRUE(e.setProfile(shippedProfile(kIsdn64, true)));
        e.setBroadcastPort(port);
    }
    // All four engines are configured before any of them starts, so they run at the same time.
    for (media::MediaEngine& e : engines)
        ASSERT_TRUE(e.start());

    QProcess viewers[kEngines];
    const QStringList args = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i")};
    // framecrc writes one line per packet to stdout, starting with the stream index.
    const QStringList tail = {QStringLiteral("-t"), QStringLiteral("2"), QStringLiteral("-f"),
                              QStringLiteral("framecrc"), QStringLiteral("-")};
    for (int i = 0; i < kEngines; ++i)
        viewers[i].start(QStringLiteral("ffmpeg"), args + QStringList{streamUrl(ports[i])} + tail);
    // Allows up to 40 s for all four viewers to finish their 2 s.
    ASSERT_TRUE(waitFor(
        [&] {
            for (const QProcess& p : viewers)
                if (p.state() != QProcess::NotRunning) return false;
            return true;
        },
        40000));
    for (int i = 0; i < kEngines; ++i) {
        const QByteArray out = viewers[i].readAllStandardOutput();
        // Stream 0 is video and stream 1 is audio; counting the lines that begin with each index
        // after a newline must give at least 10 of each.
        EXPECT_GE(out.count("\n0,"), 10) << "video frames of engine " << i;
        EXPECT_GE(out.count("\n1,"), 10) << "audio frames of engine " << i;
        EXPECT_TRUE(viewers[i].readAllStandardError().trimmed().isEmpty());
        // The fallbacks are reported, not errors.
        EXPECT_TRUE(logs[i].errors.isEmpty()) << "engine " << i;
    }
    // Only when there is no /dev/video node must engine 0 have fallen back to the test picture and
    // said so in a notice.
    if (QDir(QStringLiteral("/dev"))
            .entryList({QStringLiteral("video*")}, QDir::System)
            .isEmpty()) {
        EXPECT_TRUE(
            logs[0].notices.join(QLatin1Char('|')).contains(QStringLiteral("test picture")));
    }
    const media::Picture preview = engines[0].sourcePreview();
    // The default preview of engine 0 is 160 x 120 here.
    EXPECT_EQ(QSize(preview.width, preview.height), QSize(160, 120));
    for (media::MediaEngine& e : engines)
        e.stop();
}
