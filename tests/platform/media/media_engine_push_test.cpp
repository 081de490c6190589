// The push to an RTMP ingest beside the local stream, against nginx with the RTMP module:
// what the ingest receives, what its viewers get as HLS, and that a lost, slow or refused
// ingest never touches the local stream and the recording.

#include "engine_fixture.h"
#include "platform/media/push_output.h"
#include "support/recording_relay.h"
#include "support/rtmp_ingest.h"
#include "support/rtmp_messages.h"
#include "support/test_peers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <mutex>

using namespace media_test;

namespace {

const QString kDsl512 = QStringLiteral("Tavi-wmv7 Liveübertragung - (DSL 512 Kbit)");

struct PushLog {
    QList<int> events;
    QStringList texts;
    QList<int> retries;
    void attach(media::MediaEngine& e) {
        QObject::connect(&e, &media::MediaEngine::pushEvent,
                         [this](int ev, const QString& t, int r) {
                             events << ev;
                             texts << t;
                             retries << r;
                         });
    }
    int count(media::PushEvent e) const { return int(events.count(int(e))); }
};

// Largest step between the video packets of a recording, in seconds (-1 when unreadable).
double largestVideoGap(const QString& file) {
    const RunResult r = run(QStringLiteral("ffprobe"),
                            {QStringLiteral("-v"), QStringLiteral("error"),
                             QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                             QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"),
                             QStringLiteral("-of"), QStringLiteral("csv=p=0"), file},
                            30000);
    double last = -1, gap = -1;
    for (const QByteArray& line : r.out.split('\n')) {
        bool ok = false;
        const double t = line.trimmed().toDouble(&ok);
        if (!ok) continue;
        if (last >= 0) gap = std::max(gap, t - last);
        last = t;
    }
    return gap;
}

class EnginePush : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!ingest.start()) TAVI_PEER_MISSING(ingest.error().toStdString());
    }

    // A webcam stand-in (the sample with sound, looped) at DSL 512, recording and pushing.
    void configure(media::MediaEngine& e, const QString& pushUrl, int bitrate = 0) {
        e.setVideoSource(samplePath(), true);
        e.setAudioSource(samplePath(), true);
        ASSERT_TRUE(e.setProfile(shippedProfile(kDsl512, true)));
        e.setBroadcastPort(port);
        e.setArchiveFileName(archive());
        e.setAutoArchive(true);
        ASSERT_TRUE(e.setPushOutput(pushUrl, bitrate));
    }
    QString archive() const { return dir.path() + QStringLiteral("/push.wmv"); }

    RtmpIngest ingest;
    QTemporaryDir dir;
    int port = freePort();
};

bool hasStream(const QStringList& streams, const QString& codec) {
    for (const QString& s : streams)
        if (s.startsWith(codec + u',') || s == codec) return true;
    return false;
}

} // namespace

TEST_F(EnginePush, IngestGetsH264AndAacAndServesHls) {
    media::MediaEngine e;
    PushLog push;
    push.attach(e);
    configure(e, ingest.url(QStringLiteral("cam1")));
    ASSERT_TRUE(e.start());
    ASSERT_TRUE(waitFor([&] { return push.count(media::PushEvent::Live) == 1; }, 15000))
        << push.texts.join(u'\n').toStdString() << ingest.log().toStdString();

    const QStringList streams = probeStreams(ingest.url(QStringLiteral("cam1")), 20000);
    EXPECT_TRUE(streams.contains(QStringLiteral("h264,320,240")))
        << streams.join(u' ').toStdString();
    EXPECT_TRUE(hasStream(streams, QStringLiteral("aac"))) << streams.join(u' ').toStdString();

    // The shipped configuration turns it into HLS for browsers.
    const QString playlist =
        QStringLiteral("http://127.0.0.1:%1/hls/cam1.m3u8").arg(ingest.httpPort());
    QStringList hls;
    EXPECT_TRUE(waitFor(
        [&] {
            hls = probeStreams(playlist, 10000);
            return hasStream(hls, QStringLiteral("h264")) && hasStream(hls, QStringLiteral("aac"));
        },
        30000))
        << hls.join(u' ').toStdString();

    // The local stream runs beside it.
    const Decoded local = decode(streamUrl(port), 2);
    EXPECT_GE(local.videoFrames, 30);
    EXPECT_GE(local.audioFrames, 10);

    const media::PushStatistics st = e.statistics().push;
    EXPECT_TRUE(st.configured);
    EXPECT_EQ(st.state, media::PushState::Live);
    EXPECT_GT(st.bytes, 50000u);
    EXPECT_GT(st.currentBitrate, 100000);
    EXPECT_EQ(st.connects, 1u);
    EXPECT_EQ(st.reconnects, 0u);
    e.stop();
    EXPECT_EQ(e.statistics().push.state, media::PushState::Off);
}

// Killing the ingest costs the local stream and the recording nothing; once it is back the
// push is live again within the longest back-off. The back-off follows the engine's schedule
// (1, 2, 4 … 30 s by default, push_address_test), here a shorter one that still grows.
TEST_F(EnginePush, LostIngestLeavesTheLocalStreamAloneAndIsRetried) {
    std::mutex askedMutex; // before the engine: its sender asks the schedule until it ends
    QList<int> asked;      // the attempts the sender asked the schedule about
    media::MediaEngine e;
    PushLog push;
    push.attach(e);
    EventLog log;
    log.attach(e);
    e.setPushRetrySchedule([&](int attempt) {
        std::lock_guard lock(askedMutex);
        asked << attempt;
        return 1000 * (attempt - 1) + 50; // 0.05, 1.05, 2.05 … s: told as 1, 2, 3 … s
    });
    const auto askedSoFar = [&] {
        std::lock_guard lock(askedMutex);
        return asked;
    };
    configure(e, ingest.url(QStringLiteral("cam2")));
    ASSERT_TRUE(e.start());
    ASSERT_TRUE(waitFor([&] { return push.count(media::PushEvent::Live) == 1; }, 15000));
    const int before = decode(streamUrl(port), 3).videoFrames; // the local stream's pace

    ingest.kill();
    ASSERT_TRUE(waitFor([&] { return push.count(media::PushEvent::Lost) == 1; }, 15000))
        << push.texts.join(u'\n').toStdString();
    const uint64_t droppedBefore = e.statistics().video.dropped;
    // The recording keeps pace with the clock (a viewer's decode may be served from the
    // backlog at once, so the pace is taken over a wait).
    const int64_t archiveBefore = e.statistics().archiveDurationMs;
    spin(3000);
    EXPECT_GE(e.statistics().archiveDurationMs, archiveBefore + 2700)
        << log.errorTexts.join(u'\n').toStdString();
    const Decoded during = decode(streamUrl(port), 3);
    EXPECT_GE(before, 30);
    EXPECT_GE(during.videoFrames, before * 9 / 10) << "viewers get the stream as before";
    EXPECT_EQ(log.archiveStates, QList<int>{1}) << "the recording goes on";
    EXPECT_EQ(e.statistics().video.dropped, droppedBefore);
    EXPECT_NE(e.statistics().push.state, media::PushState::Live);

    // Let a few attempts fail so the back-off has grown, then bring the ingest back.
    ASSERT_TRUE(waitFor([&] { return push.count(media::PushEvent::Refused) >= 2; }, 15000))
        << push.texts.join(u'\n').toStdString();
    ASSERT_TRUE(ingest.start()) << ingest.error().toStdString();
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(waitFor([&] { return push.count(media::PushEvent::Live) == 2; }, 35000))
        << push.texts.join(u'\n').toStdString();
    EXPECT_LE(back.elapsed(), 35000);
    EXPECT_TRUE(
        hasStream(probeStreams(ingest.url(QStringLiteral("cam2")), 20000), QStringLiteral("h264")));
    const media::PushStatistics st = e.statistics().push;
    EXPECT_EQ(st.connects, 2u);
    EXPECT_EQ(st.reconnects, 1u);
    // The back-off grew after each failed attempt: every failure in a row asked the schedule
    // for the next attempt and told its wait in whole seconds, rounded up.
    QList<int> refusedRetries, failureRetries;
    for (int i = 0; i < push.events.size(); ++i) {
        const int ev = push.events[i];
        if (ev == int(media::PushEvent::Refused)) refusedRetries << push.retries[i];
        if (ev == int(media::PushEvent::Refused) || ev == int(media::PushEvent::Lost))
            failureRetries << push.retries[i];
    }
    ASSERT_GE(refusedRetries.size(), 2);
    for (int i = 1; i < refusedRetries.size(); ++i)
        EXPECT_GT(refusedRetries[i], refusedRetries[i - 1]);
    QList<int> inARow;
    for (int n = 1; n <= failureRetries.size(); ++n)
        inARow << n;
    EXPECT_EQ(failureRetries, inARow);
    EXPECT_EQ(askedSoFar(), inARow);

    e.stop();
    const double gap = largestVideoGap(archive());
    EXPECT_GT(gap, 0);
    EXPECT_LT(gap, 0.5) << "the recording has no gap while the ingest was gone";
}

// An ingest that stops reading: the push drops whole groups of pictures instead of holding
// up the stream, then gives the connection up and tries again.
TEST_F(EnginePush, StalledIngestDropsGroupsNotTheLocalStream) {
    media::MediaEngine e;
    PushLog push;
    push.attach(e);
    configure(e, ingest.url(QStringLiteral("cam3")), 4000000); // fills the socket quickly
    ASSERT_TRUE(e.start());
    ASSERT_TRUE(waitFor([&] { return push.count(media::PushEvent::Live) == 1; }, 15000));
    const int before = decode(streamUrl(port), 2).videoFrames; // the local stream's pace
    ingest.suspend();
    const uint64_t droppedBefore = e.statistics().video.dropped;
    // The socket fills, the backlog passes its limit: whole groups go, the local stream keeps
    // its pace meanwhile. A write without progress for 10 s then ends the connection.
    ASSERT_TRUE(waitFor([&] { return e.statistics().push.droppedGroups > 0; }, 45000))
        << "no group dropped while the ingest stalled";
    const int64_t archiveBefore = e.statistics().archiveDurationMs;
    spin(2000);
    EXPECT_GE(e.statistics().archiveDurationMs, archiveBefore + 1700);
    const Decoded during = decode(streamUrl(port), 2);
    EXPECT_GE(before, 20);
    EXPECT_GE(during.videoFrames, before * 9 / 10);
    ASSERT_TRUE(waitFor([&] { return push.count(media::PushEvent::Lost) >= 1; }, 30000))
        << "the stalled connection was not given up";
    EXPECT_EQ(e.statistics().video.dropped, droppedBefore);
    ingest.resume();
    EXPECT_TRUE(waitFor([&] { return push.count(media::PushEvent::Live) >= 2; }, 40000))
        << push.texts.join(u'\n').toStdString();
    e.stop();
}

// A stop ends the push as a publisher should: the ingest (behind a relay that records what it
// is sent) gets FCUnpublish and deleteStream last, as from FFmpeg's own command line ending a
// stream, not a dropped connection.
TEST_F(EnginePush, StopUnpublishesAsTheFfmpegCommandLineDoes) {
    // The reference: an H.264 and AAC file sent by `ffmpeg -re … -c copy -f flv`.
    const QString flv = dir.path() + QStringLiteral("/reference.flv");
    const RunResult made =
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc=size=320x240:rate=15:duration=2"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=2"),
             QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"),
             QStringLiteral("15"), QStringLiteral("-c:a"), QStringLiteral("aac"), flv},
            30000);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    RecordingRelay reference(ingest.rtmpPort());
    ASSERT_GT(reference.port(), 0);
    const RunResult sent =
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-re"),
             QStringLiteral("-i"), flv, QStringLiteral("-c"), QStringLiteral("copy"),
             QStringLiteral("-f"), QStringLiteral("flv"),
             QStringLiteral("rtmp://127.0.0.1:%1/live/reference").arg(reference.port())},
            30000);
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    ASSERT_TRUE(waitFor([&] { return reference.ended(0); }, 10000));
    const RtmpClientStream ffmpeg = readRtmpClientStream(reference.sent(0));
    EXPECT_TRUE(ffmpeg.unpublished()) << ffmpeg.commands.join(u' ').toStdString();
    EXPECT_TRUE(ffmpeg.endsWhole);
    EXPECT_GT(ffmpeg.videoMessages, 20);

    RecordingRelay relay(ingest.rtmpPort());
    media::MediaEngine e;
    PushLog push;
    push.attach(e);
    configure(e, QStringLiteral("rtmp://127.0.0.1:%1/live/cam4").arg(relay.port()));
    ASSERT_TRUE(e.start());
    ASSERT_TRUE(waitFor([&] { return push.count(media::PushEvent::Live) == 1; }, 15000))
        << push.texts.join(u'\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return e.statistics().push.bytes > 50000; }, 15000));
    e.stop();
    ASSERT_TRUE(waitFor([&] { return relay.ended(0); }, 10000));
    const RtmpClientStream ours = readRtmpClientStream(relay.sent(0));
    EXPECT_TRUE(ours.unpublished()) << ours.commands.join(u' ').toStdString();
    EXPECT_TRUE(ours.endsWhole) << "no message cut off";
    EXPECT_GT(ours.videoMessages, 10);
    EXPECT_EQ(ours.commands.first(), QStringLiteral("connect"));
    EXPECT_EQ(relay.connections(), 1);
}

// An ingest that no longer takes anything (the relay in front of it stops reading, the push's
// socket fills): a stop still ends within the push's grace time (2 s) plus a margin, though
// neither the packet being written nor the unpublish messages can go out.
TEST_F(EnginePush, StopWithADeadIngestEndsWithinTheGraceTime) {
    RecordingRelay relay(ingest.rtmpPort(), 4096);
    media::MediaEngine e;
    PushLog push;
    push.attach(e);
    configure(e, QStringLiteral("rtmp://127.0.0.1:%1/live/cam5").arg(relay.port()), 4000000);
    ASSERT_TRUE(e.start());
    ASSERT_TRUE(waitFor([&] { return push.count(media::PushEvent::Live) == 1; }, 15000))
        << push.texts.join(u'\n').toStdString();
    relay.stall();
    // The socket fills (its send buffer grows by steps for a while, so a write may still go
    // out after a pause of a few seconds); once nothing has gone out for 5 s the sender is held
    // in a write that has 5 s left before the write timeout gives the connection up.
    uint64_t bytes = 0;
    QElapsedTimer still;
    still.start();
    ASSERT_TRUE(waitFor(
        [&] {
            const uint64_t now = e.statistics().push.bytes;
            if (now != bytes) {
                bytes = now;
                still.restart();
            }
            return still.elapsed() >= 5000;
        },
        40000))
        << "the push never stalled";
    ASSERT_EQ(push.count(media::PushEvent::Lost), 0) << "stopped while the write still waits";
    QElapsedTimer stopping;
    stopping.start();
    e.stop();
    EXPECT_LT(stopping.elapsed(), 2000 + 2000);
    EXPECT_EQ(e.statistics().push.state, media::PushState::Off);
}

// Addresses that cannot take the push: an Error-worthy event without the key, the local
// stream runs on, and the engine retries (or, for an unusable address, does not try at all).
TEST_F(EnginePush, RefusedAddressesAreReportedWithoutTheKey) {
    const QString key = QStringLiteral("s3cr3t-key-77");
    struct Case {
        const char* what;
        QString url;
        int retry; // seconds before the next attempt; 0: never tried
    };
    const std::vector<Case> cases = {
        {"nothing listens", QStringLiteral("rtmp://127.0.0.1:%1/live/").arg(freePort()) + key, 1},
        {"unknown application",
         QStringLiteral("rtmp://127.0.0.1:%1/nosuchapp/").arg(ingest.rtmpPort()) + key, 1},
        {"not an RTMP address", QStringLiteral("http://127.0.0.1/live/") + key, 0},
        {"no key", QStringLiteral("rtmp://127.0.0.1:%1/live").arg(ingest.rtmpPort()), 0},
    };
    for (const Case& c : cases) {
        media::MediaEngine e;
        PushLog push;
        push.attach(e);
        configure(e, c.url);
        ASSERT_TRUE(e.start()) << c.what;
        ASSERT_TRUE(waitFor([&] { return push.count(media::PushEvent::Refused) >= 1; }, 15000))
            << c.what << ": " << push.texts.join(u'\n').toStdString();
        const int i = int(push.events.indexOf(int(media::PushEvent::Refused)));
        EXPECT_EQ(push.retries[i], c.retry) << c.what;
        for (const QString& t : push.texts)
            EXPECT_FALSE(t.contains(key)) << c.what << ": " << t.toStdString();
        EXPECT_EQ(push.count(media::PushEvent::Live), 0) << c.what;
        EXPECT_TRUE(e.isRunning()) << c.what;
        EXPECT_GE(decode(streamUrl(port), 1).videoFrames, 15) << c.what;
        e.stop();
    }
}

// The push and the browsers take one H.264 + AAC encoding: the statistics count one encoder
// with two takers whose pictures come at the profile's rate once, the ingest still gets H.264
// and AAC, and the browser's stream carries the same.
TEST_F(EnginePush, PushAndBrowsersShareOneEncoding) {
    media::MediaEngine e;
    PushLog push;
    push.attach(e);
    configure(e, ingest.url(QStringLiteral("cam5")));
    ASSERT_TRUE(e.start());
    ASSERT_TRUE(waitFor([&] { return push.count(media::PushEvent::Live) == 1; }, 15000))
        << push.texts.join(u'\n').toStdString() << ingest.log().toStdString();
    ASSERT_TRUE(waitFor([&] { return e.statistics().live.running; }, 5000));
    EXPECT_EQ(e.statistics().live.consumers, 1) << "the push alone";

    QProcess browser;
    browser.start(QStringLiteral("curl"),
                  {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                   QStringLiteral("--max-time"), QStringLiteral("30"),
                   QStringLiteral("http://127.0.0.1:%1/live.mp4").arg(port)});
    ASSERT_TRUE(waitFor([&] { return e.statistics().mp4Viewers == 1; }, 10000));
    const media::EngineStatistics before = e.statistics();
    EXPECT_TRUE(before.live.configured);
    EXPECT_EQ(before.live.encoders, 1);
    EXPECT_EQ(before.live.consumers, 2) << "the push and the browsers";
    EXPECT_EQ(before.live.runs, 1u) << "the browser joined the push's run";
    spin(3000);
    const media::EngineStatistics after = e.statistics();
    EXPECT_EQ(after.live.encoders, 1);
    EXPECT_EQ(after.live.runs, 1u);
    // One encoding: as many H.264 pictures as the local stream's, not twice as many.
    const int64_t h264 = int64_t(after.live.videoFrames - before.live.videoFrames);
    const int64_t local = int64_t(after.video.count - before.video.count);
    EXPECT_GE(local, 30);
    EXPECT_NEAR(double(h264), double(local), 5.0);

    const QStringList ingested = probeStreams(ingest.url(QStringLiteral("cam5")), 20000);
    EXPECT_TRUE(hasStream(ingested, QStringLiteral("h264"))) << ingested.join(u' ').toStdString();
    EXPECT_TRUE(hasStream(ingested, QStringLiteral("aac"))) << ingested.join(u' ').toStdString();
    const QStringList browsed =
        probeStreams(QStringLiteral("http://127.0.0.1:%1/live.mp4").arg(port), 20000);
    EXPECT_TRUE(hasStream(browsed, QStringLiteral("h264"))) << browsed.join(u' ').toStdString();
    EXPECT_TRUE(hasStream(browsed, QStringLiteral("aac"))) << browsed.join(u' ').toStdString();
    EXPECT_EQ(e.statistics().live.encoders, 1);
    browser.kill();
    browser.waitForFinished(5000);
    e.stop();
}
