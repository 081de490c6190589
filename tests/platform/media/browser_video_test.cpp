// Browsers' video with sound on a running tavi-cast: H.264 + AAC as fragmented MP4 (/live.mp4)
// and HLS (/live.m3u8) from the webcam's own port, as FFmpeg's players read them.

#include "engine_fixture.h"
#include "support/cast_process.h"
#include "support/media_support.h"
#include "support/test_peers.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

using namespace media_test;

namespace {

bool hasStream(const QStringList& streams, const QString& prefix) {
    for (const QString& s : streams)
        if (s.startsWith(prefix)) return true;
    return false;
}

struct VideoPacket {
    double time = 0;
    bool key = false;
};

// The first video packets of a URL as ffprobe reads them (pts time and key flag).
QList<VideoPacket> videoPackets(const QString& url, int count) {
    const RunResult r =
        run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
             QStringLiteral("v:0"), QStringLiteral("-read_intervals"),
             QStringLiteral("%+#%1").arg(count), QStringLiteral("-show_entries"),
             QStringLiteral("packet=pts_time,flags"), QStringLiteral("-of"),
             QStringLiteral("csv=p=0"), url},
            30000);
    QList<VideoPacket> out;
    for (const QByteArray& line : r.out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() < 2) continue;
        bool ok = false;
        const double t = f[0].toDouble(&ok);
        if (ok) out.append({t, f[1].startsWith('K')});
    }
    return out;
}

} // namespace

// ffprobe lists H.264 at the profile's size and AAC on both paths; each kind of browser viewer
// is told apart in tavi-cast's lines, and one H.264 encoding serves them all.
TEST(BrowserVideo, BothPathsCarryH264AndAacAtTheProfilesSize) {
    CastProcess cast(samplePath(), kDsl256);
    ASSERT_TRUE(cast.running()) << cast.output().toStdString();
    for (const char* path : {"/live.mp4", "/live.m3u8"}) {
        QStringList streams = probeStreams(cast.url(path), 20000);
        streams.removeDuplicates(); // ffprobe lists HLS's streams with its program again
        EXPECT_TRUE(streams.contains(QStringLiteral("h264,320,240")))
            << path << ": " << streams.join(u' ').toStdString();
        EXPECT_TRUE(hasStream(streams, QStringLiteral("aac")))
            << path << ": " << streams.join(u' ').toStdString();
        EXPECT_EQ(streams.size(), 2) << path << ": " << streams.join(u' ').toStdString();
    }
    EXPECT_TRUE(cast.waitForOutput("connect 127.0.0.1 browser (MP4)", 5000));
    EXPECT_TRUE(cast.waitForOutput("connect 127.0.0.1 HLS", 5000));
    // The AAC is at the profile's sample rate.
    const RunResult rate =
        run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
             QStringLiteral("a:0"), QStringLiteral("-show_entries"),
             QStringLiteral("stream=sample_rate"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
             cast.url("/live.mp4")},
            20000);
    EXPECT_EQ(rate.out.trimmed(), QByteArray("32000"));
    const QByteArray out = cast.stopAndOutput();
    EXPECT_TRUE(out.contains("statistics h264 encodings ")) << out.toStdString();
}

// A viewer that joins while others watch starts with a key frame and decodes without a
// complaint, on both paths; key frames come every second.
TEST(BrowserVideo, LateViewersStartAtAKeyFrameAndDecode) {
    // Sound without gaps (the looped sample has one of several seconds at its second loop).
    CastProcess cast(QStringLiteral("Device://Default_Audio_Device"), kDsl256);
    ASSERT_TRUE(cast.running()) << cast.output().toStdString();
    // A first viewer keeps the encoding running; the next ones join in the middle of groups.
    QProcess first;
    first.start(QStringLiteral("curl"),
                {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                 QStringLiteral("--max-time"), QStringLiteral("40"), cast.url("/live.mp4")});
    ASSERT_TRUE(cast.waitForOutput("connect 127.0.0.1 browser (MP4)", 10000));
    for (int delay : {2500, 700, 1300}) {
        spin(delay);
        const QList<VideoPacket> packets = videoPackets(cast.url("/live.mp4"), 60);
        ASSERT_GE(packets.size(), 40) << "after " << delay << " ms";
        EXPECT_TRUE(packets.first().key) << "after " << delay << " ms";
        QList<double> keys;
        for (const VideoPacket& p : packets)
            if (p.key) keys << p.time;
        ASSERT_GE(keys.size(), 3);
        for (int i = 1; i < keys.size(); ++i)
            EXPECT_NEAR(keys[i] - keys[i - 1], 1.0, 0.1) << "key frames a second apart";
    }
    for (const char* path : {"/live.mp4", "/live.m3u8"}) {
        const Decoded d = decode(cast.url(path), 3);
        EXPECT_GE(d.videoFrames, 40) << path;
        EXPECT_GE(d.audioFrames, 40) << path;
        EXPECT_TRUE(d.errors.isEmpty()) << path << ": " << d.errors.toStdString();
        EXPECT_TRUE(d.probeError.isEmpty()) << path << ": " << d.probeError.toStdString();
    }
    first.kill();
    first.waitForFinished(5000);
}

// A stream without sound gives video alone.
TEST(BrowserVideo, NoSoundGivesVideoOnly) {
    CastProcess cast(QString(), kDsl256);
    ASSERT_TRUE(cast.running()) << cast.output().toStdString();
    for (const char* path : {"/live.mp4", "/live.m3u8"}) {
        QStringList streams = probeStreams(cast.url(path), 20000);
        streams.removeDuplicates();
        EXPECT_EQ(streams, QStringList{QStringLiteral("h264,320,240")}) << path;
    }
    const Decoded d = decode(cast.url("/live.mp4"), 2);
    EXPECT_GE(d.videoFrames, 25);
    EXPECT_TRUE(d.errors.isEmpty()) << d.errors.toStdString();
}

// Nothing is encoded for browsers while none watches: the encoding starts with the first
// viewer and stops when the last one has gone; a playlist request starts it too, and it runs
// on while HLS players may come back for segments.
TEST(BrowserVideo, EncodesOnlyWhileABrowserWatches) {
    ensureApp();
    media::MediaEngine e;
    ASSERT_TRUE(e.setVideoSource(QStringLiteral("Device://Default_Video_Device")));
    ASSERT_TRUE(e.setProfile(shippedProfile(kDsl256, false)));
    const int port = freePort();
    e.setBroadcastPort(port);
    ASSERT_TRUE(e.start());
    spin(2000);
    media::LiveEncodingStatistics st = e.statistics().live;
    EXPECT_TRUE(st.configured);
    EXPECT_FALSE(st.running);
    EXPECT_EQ(st.videoFrames, 0u);
    EXPECT_EQ(st.encoders, 0);

    const QString mp4 = QStringLiteral("http://127.0.0.1:%1/live.mp4").arg(port);
    const RunResult watched =
        run(QStringLiteral("curl"),
            {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("2"), mp4}, 10000);
    EXPECT_GT(watched.out.size(), 10000);
    st = e.statistics().live;
    EXPECT_EQ(st.runs, 1u);
    EXPECT_GE(st.videoFrames, 15u);
    ASSERT_TRUE(waitFor([&] { return !e.statistics().live.running; }, 5000))
        << "the last viewer has gone";
    const uint64_t frames = e.statistics().live.videoFrames;
    spin(1500);
    EXPECT_EQ(e.statistics().live.videoFrames, frames);
    EXPECT_EQ(e.statistics().live.encoders, 0);

    // A player of the playlist starts a new run; it waits out the HLS window after the last
    // request before it stops.
    QStringList streams = probeStreams(QStringLiteral("http://127.0.0.1:%1/live.m3u8").arg(port));
    streams.removeDuplicates();
    EXPECT_EQ(streams, QStringList{QStringLiteral("h264,320,240")});
    EXPECT_EQ(e.statistics().live.runs, 2u);
    EXPECT_TRUE(e.statistics().live.running);
    EXPECT_TRUE(waitFor([&] { return !e.statistics().live.running; }, 15000));
    e.stop();
}
