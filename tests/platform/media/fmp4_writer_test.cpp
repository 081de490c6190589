// The fragmented MP4 boxes: H.264 access units in the form 'avc1' takes, the codec names, and
// an initialization segment with fragments of real H.264 and AAC as FFmpeg reads them back.

#include "platform/media/ffmpeg_util.h"
#include "platform/media/fmp4_writer.h"
#include "support/media_support.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace media;

namespace {

// Each int is truncated to its low byte, so the hex and decimal literals in the cases can be mixed
// freely.
std::vector<uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list)
        v.push_back(uint8_t(b));
    return v;
}

// Encoded packets of a few seconds of moving pictures (or of a tone) with their time bases.
struct Encoded {
    CodecContextPtr codec;
    std::vector<PacketPtr> packets;
};

// Returns an empty Encoded when libx264 is missing and a codec without packets when it fails to
// open; the caller checks both.
Encoded encodeVideo(int frames) {
    Encoded e;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return e;
    e.codec.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = e.codec.get();
    c->width = 160;
    c->height = 120;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = {1, 15};
    c->framerate = {15, 1};
    // A GOP of 15 at 15 fps puts a key frame at each second; with no B-frames, packets come out in
    // presentation order, one per frame.
    c->gop_size = 15;
    c->max_b_frames = 0;
    // The global header flag puts SPS and PPS into extradata, where parameterSets reads them for
    // the track.
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    if (avcodec_open2(c, codec, nullptr) < 0) return e;
    FramePtr f = makeFrame();
    f->format = c->pix_fmt;
    f->width = c->width;
    f->height = c->height;
    av_frame_get_buffer(f.get(), 0);
    // The loop runs once past the last frame to send nullptr, which drains the packets the encoder
    // still holds.
    for (int i = 0; i <= frames; ++i) {
        if (i < frames) {
            av_frame_make_writable(f.get());
            for (int y = 0; y < c->height; ++y)
                for (int x = 0; x < c->width; ++x)
                    f->data[0][y * f->linesize[0] + x] = uint8_t(x + y + i * 3);
            for (int p = 1; p < 3; ++p)
                memset(f->data[p], 128, size_t(f->linesize[p]) * size_t(c->height / 2));
            f->pts = i;
        }
        avcodec_send_frame(c, i < frames ? f.get() : nullptr);
        for (;;) {
            PacketPtr pkt = makePacket();
            if (avcodec_receive_packet(c, pkt.get()) < 0) break;
            e.packets.push_back(std::move(pkt));
        }
    }
    return e;
}

// Produces AAC at 32000 Hz mono; pts are counted in samples to match the 1/32000 time base.
Encoded encodeAudio(int frames) {
    Encoded e;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    e.codec.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = e.codec.get();
    c->sample_rate = 32000;
    av_channel_layout_default(&c->ch_layout, 1);
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->bit_rate = 48000;
    c->time_base = {1, 32000};
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0) return e;
    for (int i = 0; i <= frames; ++i) {
        FramePtr f = makeFrame();
        if (i < frames) {
            f->nb_samples = c->frame_size;
            f->format = AV_SAMPLE_FMT_FLTP;
            f->sample_rate = c->sample_rate;
            av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
            av_frame_get_buffer(f.get(), 0);
            auto* s = reinterpret_cast<float*>(f->data[0]);
            for (int n = 0; n < c->frame_size; ++n)
                s[n] = 0.3f * float(((i * c->frame_size + n) / 40) % 2);
            f->pts = int64_t(i) * c->frame_size;
        }
        avcodec_send_frame(c, i < frames ? f.get() : nullptr);
        for (;;) {
            PacketPtr pkt = makePacket();
            if (avcodec_receive_packet(c, pkt.get()) < 0) break;
            e.packets.push_back(std::move(pkt));
        }
    }
    return e;
}

} // namespace

TEST(Fmp4Writer, AccessUnitsGetLengthsAndLoseTheirParameterSets) {
    const struct {
        const char* what;
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
    } cases[] = {
        {"delimiter, SPS, PPS and a slice with both start code lengths",
         bytes({0, 0, 0, 1,    0x09, 0xf0, 0, 0, 1,    0x67, 1, 2, 0,
                0, 0, 1, 0x68, 3,    0,    0, 1, 0x65, 7,    8, 9}),
         bytes({0, 0, 0, 4, 0x65, 7, 8, 9})},
        {"two slices, a trailing zero dropped", bytes({0, 0, 1, 0x41, 5, 0, 0, 0, 0, 1, 0x41, 6}),
         bytes({0, 0, 0, 2, 0x41, 5, 0, 0, 0, 2, 0x41, 6})},
        {"an SEI stays", bytes({0, 0, 1, 0x06, 5, 1, 0x80}), bytes({0, 0, 0, 4, 0x06, 5, 1, 0x80})},
        {"already with lengths", bytes({0, 0, 0, 2, 0x41, 5}), bytes({0, 0, 0, 2, 0x41, 5})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmp4::avcSample(c.in.data(), c.in.size()), c.out) << c.what;

    std::vector<uint8_t> sps, pps;
    const auto extradata = bytes({0, 0, 0, 1, 0x67, 0x4d, 0x40, 0x1e, 9, 0, 0, 0, 1, 0x68, 0xee});
    // Both sets come back without their start codes; input with an SPS but no PPS returns false.
    ASSERT_TRUE(fmp4::parameterSets(extradata.data(), extradata.size(), &sps, &pps));
    EXPECT_EQ(sps, bytes({0x67, 0x4d, 0x40, 0x1e, 9}));
    EXPECT_EQ(pps, bytes({0x68, 0xee}));
    const auto noPps = bytes({0, 0, 1, 0x67, 0x4d, 0x40, 0x1e});
    EXPECT_FALSE(fmp4::parameterSets(noPps.data(), noPps.size(), &sps, &pps));

    fmp4::Track video;
    video.video = true;
    video.sps = bytes({0x67, 0x4d, 0x40, 0x1e});
    fmp4::Track audio;
    audio.audioConfig = bytes({0x12, 0x88}); // AAC LC
    // The avc1 suffix is the hex of the three SPS bytes after the NAL header (4d 40 1e); mp4a.40.2
    // takes 2 from the top five bits of the first config byte, 0x12.
    EXPECT_EQ(fmp4::codecs({video, audio}), "avc1.4d401e,mp4a.40.2");
    EXPECT_EQ(fmp4::codecs({audio}), "mp4a.40.2");
}

// Two fragments of H.264 and AAC far into a stream (base times of several minutes): FFmpeg reads
// every sample back with the times and durations written, and decodes them.
TEST(Fmp4Writer, FragmentsOfRealStreamsReadBackWithTheirTimes) {
    media_test::ensureApp();
    ensureFfmpegReady();
    Encoded v = encodeVideo(30);
    Encoded a = encodeAudio(40);
    // Exactly 30 packets are required, one per frame, so the loop below can take 15 per fragment.
    if (!v.codec || v.packets.size() != 30) GTEST_SKIP() << "no libx264";
    ASSERT_FALSE(a.packets.empty());

    fmp4::Track vt;
    vt.id = 1;
    vt.video = true;
    vt.timescale = 15;
    vt.width = 160;
    vt.height = 120;
    ASSERT_TRUE(
        fmp4::parameterSets(v.codec->extradata, size_t(v.codec->extradata_size), &vt.sps, &vt.pps));
    fmp4::Track at;
    at.id = 2;
    at.timescale = 32000;
    at.sampleRate = 32000;
    at.channels = 1;
    at.audioConfig.assign(a.codec->extradata, a.codec->extradata + a.codec->extradata_size);
    std::vector<uint8_t> file = fmp4::initSegment({vt, at});

    // Bases of 300 s in track units: 15 × 300 = 4500 video ticks and 32000 × 300 = 9600000 audio
    // ticks.
    const uint64_t videoBase = 15 * 300; // 300 s
    const uint64_t audioBase = 32000 * 300;
    for (int part = 0; part < 2; ++part) {
        // Fragment 1 starts 15 ticks, one second, after fragment 0, at 4515.
        fmp4::TrackRun vr{1, videoBase + uint64_t(part) * 15, {}};
        for (int i = part * 15; i < part * 15 + 15; ++i) {
            const AVPacket* p = v.packets[size_t(i)].get();
            vr.samples.push_back(
                {1, (p->flags & AV_PKT_FLAG_KEY) != 0, fmp4::avcSample(p->data, size_t(p->size))});
        }
        // Each AAC packet lasts 1024 samples, so the second fragment starts 20 × 1024 = 20480
        // ticks later, at 9620480.
        fmp4::TrackRun ar{2, audioBase + uint64_t(part) * 20 * 1024, {}};
        // The bound stops at the packet count when the encoder gave fewer than 40.
        for (size_t i = size_t(part) * 20; i < std::min(a.packets.size(), size_t(part + 1) * 20);
             ++i) {
            const AVPacket* p = a.packets[i].get();
            ar.samples.push_back({1024, true, std::vector<uint8_t>(p->data, p->data + p->size)});
        }
        // Sequence numbers start at 1, and the fragments follow the init segment in order.
        const auto f = fmp4::fragment(uint32_t(part + 1), {vr, ar});
        file.insert(file.end(), f.begin(), f.end());
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("live.mp4"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size()));
    out.close();

    EXPECT_EQ(media_test::probeStreams(path),
              (QStringList{QStringLiteral("h264,160,120"), QStringLiteral("aac")}));
    const media_test::RunResult r = media_test::run(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("packet=stream_index,pts,duration,flags"), QStringLiteral("-of"),
         QStringLiteral("csv=p=0"), path},
        15000);
    QStringList video, audio;
    for (const QByteArray& line : r.out.split('\n'))
        (line.startsWith("0,") ? video : audio) << QString::fromLatin1(line.trimmed());
    ASSERT_EQ(video.size(), 30);
    // The first sample keeps the base 4500, a duration of 1 and its key flag.
    EXPECT_EQ(video.first(), QStringLiteral("0,4500,1,K_"));
    // Sample 15 is the first of the second fragment, at 4500 + 15.
    EXPECT_EQ(video[15].section(u',', 0, 2), QStringLiteral("0,4515,1"));
    EXPECT_EQ(video.last().section(u',', 0, 2), QStringLiteral("0,4529,1"));
    EXPECT_TRUE(audio.contains(QStringLiteral("1,9600000,1024,K_")))
        << audio.join(u' ').toStdString();
    EXPECT_TRUE(audio.contains(QStringLiteral("1,9620480,1024,K_")))
        << audio.join(u' ').toStdString();

    const media_test::Decoded d = media_test::decode(path, 10);
    EXPECT_EQ(d.videoFrames, 30);
    EXPECT_GE(d.audioFrames, 30);
    EXPECT_TRUE(d.errors.isEmpty()) << d.errors.toStdString();
}
