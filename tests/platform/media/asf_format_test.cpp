/*
 * Tests for the ASF packetizer and the ASF header builder. The parse helper decodes the fixed
 * layout the packetizer writes: a 14-byte packet header, then payloads that each carry a 17-byte
 * header and their data, then padding up to the packet size. Each test feeds frames through
 * addFrame, collects the packets handed to its callback, flushes, and then checks fragment
 * reassembly, key-frame flags, the time fields and, for the header, its patched count and size
 * fields.
 */
#include "platform/media/asf_format.h"
#include "platform/media/ffmpeg_util.h"

#include <gtest/gtest.h>

using namespace media;

namespace {

// One payload as parse decodes it. object is the per-stream frame number, offset is where this
// fragment starts inside the frame, and objectSize is the size of the whole frame.
struct Payload {
    int stream;
    bool key;
    uint32_t object;
    uint32_t offset;
    uint32_t objectSize;
    uint32_t time;
    int length;
};

// Reads n bytes as little-endian; for example, bytes 0x34 0x12 with n = 2 give 0x1234.
uint32_t le(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Parses one of our data packets (the layout the packetizer writes).
std::vector<Payload> parse(const AsfPacket& packet, int packetSize) {
    std::vector<Payload> out;
    const uint8_t* p = packet.bytes.data();
    EXPECT_EQ(int(packet.bytes.size()), packetSize);
    EXPECT_EQ(p[0], 0x82);
    EXPECT_EQ(p[3], 0x11);
    EXPECT_EQ(p[4], 0x5D);
    const int padding = int(le(p + 5, 2));
    // The low six bits of byte 13 give the payload count.
    const int count = p[13] & 0x3f;
    int pos = 14;
    for (int i = 0; i < count; ++i) {
        Payload pl;
        pl.stream = p[pos] & 0x7f;
        pl.key = p[pos] & 0x80;
        pl.object = p[pos + 1];
        pl.offset = le(p + pos + 2, 4);
        // Must be 8, matching the two 4-byte fields that follow: object size and time.
        EXPECT_EQ(p[pos + 6], 8);
        pl.objectSize = le(p + pos + 7, 4);
        pl.time = le(p + pos + 11, 4);
        pl.length = int(le(p + pos + 15, 2));
        // 17 = 1 stream byte + 1 object byte + 4 offset bytes + 1 length byte + 4 size bytes + 4
        // time bytes + 2 payload length bytes.
        pos += 17 + pl.length;
        out.push_back(pl);
    }
    EXPECT_EQ(pos + padding, packetSize);
    return out;
}

} // namespace

TEST(AsfPacketizer, KeyFramesStartPacketsAndFragmentsReassemble) {
    constexpr int kSize = 1024;
    std::vector<AsfPacketPtr> packets;
    AsfPacketizer pz(kSize, 3100, [&](AsfPacketPtr p) { packets.push_back(std::move(p)); });
    std::vector<uint8_t> big(3000, 0xAB), small(100, 0xCD), audio(150, 0xEE);
    pz.addFrame(2, false, true, 0, audio.data(), int(audio.size()));
    // 3000 bytes cannot fit in one 1024-byte packet, so this frame is split into fragments across
    // packets.
    pz.addFrame(1, true, true, 10, big.data(), int(big.size())); // spans three packets
    pz.addFrame(2, false, true, 20, audio.data(), int(audio.size()));
    pz.addFrame(1, true, false, 77, small.data(), int(small.size()));
    // A key frame has to start a fresh packet, which together with the first one makes the 2 key
    // starts counted below.
    pz.addFrame(1, true, true, 144, small.data(), int(small.size())); // must open a packet
    pz.flush();

    std::map<int, std::map<uint32_t, int>> assembled; // stream -> object -> bytes
    int keyStarts = 0;
    for (const auto& pk : packets) {
        const auto payloads = parse(*pk, kSize);
        ASSERT_FALSE(payloads.empty());
        const Payload& first = payloads.front();
        const bool startsKey = first.stream == 1 && first.key && first.offset == 0;
        EXPECT_EQ(pk->startsKeyFrame, startsKey);
        keyStarts += startsKey;
        for (const auto& pl : payloads) {
            // Each fragment's offset must equal the bytes already collected for its frame, so
            // fragments arrive in order with no gaps.
            EXPECT_EQ(int(assembled[pl.stream][pl.object]), int(pl.offset)) << "fragments in order";
            assembled[pl.stream][pl.object] += pl.length;
            EXPECT_GE(pl.time, 3100u) << "presentation time includes the preroll";
        }
    }
    EXPECT_EQ(keyStarts, 2);
    // Object numbers count per stream: stream 1 gets frames 0, 1 and 2, stream 2 gets 0 and 1.
    EXPECT_EQ(assembled[1][0], 3000);
    EXPECT_EQ(assembled[1][1], 100);
    EXPECT_EQ(assembled[1][2], 100);
    EXPECT_EQ(assembled[2][0], 150);
    EXPECT_EQ(assembled[2][1], 150);
    EXPECT_EQ(pz.packetsWritten(), packets.size());
}

TEST(AsfHeader, BuiltByTheMuxerAndFinishedForAFile) {
    // A real FFmpeg wmv1 encoder supplies the stream the header describes.
    const AVCodec* codec = avcodec_find_encoder_by_name("wmv1");
    ASSERT_NE(codec, nullptr);
    CodecContextPtr c(avcodec_alloc_context3(codec));
    c->width = 160;
    c->height = 120;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = {1, 10};
    c->bit_rate = 40000;
    ASSERT_GE(avcodec_open2(c.get(), codec, nullptr), 0);
    QString err;
    const AsfHeader h = AsfHeader::build(
        {c.get()}, 2000, {{QStringLiteral("title"), QStringLiteral("Probe")}}, &err);
    ASSERT_TRUE(h.isValid()) << err.toStdString();
    EXPECT_EQ(h.packetSize, 2000);
    EXPECT_GT(h.prerollMs, 0u);
    // The title is stored as UTF-16LE, so each ASCII letter is followed by a zero byte.
    EXPECT_TRUE(h.bytes.contains(QByteArray("P\0r\0o\0b\0e", 10)))
        << "title in the content description";
    // With 10 packets of 2000 bytes, the file size field becomes the header size plus 20000. The
    // size of the header does not change.
    const QByteArray fin = h.finished(10, 4000);
    ASSERT_EQ(fin.size(), h.bytes.size());
    const auto* p = reinterpret_cast<const uint8_t*>(fin.constData());
    EXPECT_EQ(le(p + h.packetCountOffset, 4), 10u);
    EXPECT_EQ(le(p + h.fileSizeOffset, 4), uint32_t(h.bytes.size() + 10 * 2000));
    EXPECT_EQ(le(p + h.dataPacketsOffset, 4), 10u);
    // Bit 0 of the flags field is cleared in the finished copy.
    EXPECT_EQ(le(p + h.flagsOffset, 4) & 1, 0u) << "a finished file is no broadcast";
}

// The packet names where its times are: the send time, then each payload's presentation time;
// its copy for a late viewer has them less a base (never below zero) and every other byte as is.
TEST(AsfPacketizer, PacketsNameTheirTimeFields) {
    std::vector<AsfPacketPtr> packets;
    AsfPacketizer pz(1024, 3100, [&](AsfPacketPtr p) { packets.push_back(std::move(p)); });
    std::vector<uint8_t> video(900, 0xAB), audio(150, 0xEE);
    for (int i = 0; i < 6; ++i) {
        // Only the first video frame is a key frame; the times start at 40000 so that a base of
        // 40000 can be subtracted later.
        pz.addFrame(1, true, i == 0, 40000 + 66 * i, video.data(), int(video.size()));
        pz.addFrame(2, false, true, 40010 + 66 * i, audio.data(), int(audio.size()));
    }
    pz.flush();
    ASSERT_GT(packets.size(), 3u);
    for (const auto& pk : packets) {
        const auto payloads = parse(*pk, 1024);
        // One time field per payload plus the send time.
        ASSERT_EQ(pk->timeFieldCount, int(payloads.size()) + 1);
        const uint8_t* p = pk->bytes.data();
        EXPECT_EQ(pk->timeFields[0], 7);
        EXPECT_EQ(le(p + 7, 4), pk->sendTimeMs);
        for (size_t i = 0; i < payloads.size(); ++i)
            EXPECT_EQ(le(p + pk->timeFields[i + 1], 4), payloads[i].time) << "payload " << i;
        const std::vector<uint8_t> late = pk->bytesWithTimesFrom(40000);
        ASSERT_EQ(late.size(), pk->bytes.size());
        EXPECT_EQ(le(late.data() + 7, 4), pk->sendTimeMs - 40000);
        for (size_t i = 0; i < payloads.size(); ++i)
            EXPECT_EQ(le(late.data() + pk->timeFields[i + 1], 4), payloads[i].time - 40000);
        size_t changed = 0;
        for (size_t i = 0; i < late.size(); ++i)
            changed += late[i] != p[i];
        EXPECT_LE(changed, 4 * size_t(pk->timeFieldCount)) << "only the times differ";
        // A base above the send time clamps that time to 0 instead of wrapping around.
        const std::vector<uint8_t> below = pk->bytesWithTimesFrom(pk->sendTimeMs + 1);
        EXPECT_EQ(le(below.data() + 7, 4), 0u);
    }
}
