/*
 * Builds ASF streams in two parts. build has FFmpeg's asf muxer write the header into memory and
 * records where its sizes and counts sit, and finished patches those fields for a closed file.
 * AsfPacketizer packs encoded frames into fixed-size data packets with multiple payloads and
 * records where each packet's time fields are, so that bytesWithTimesFrom can rebase them for a
 * viewer who joins late.
 */
#include "platform/media/asf_format.h"

#include "platform/media/ffmpeg_util.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>

namespace media {

namespace {

// Byte patterns searched for in the muxer's output to find the file properties and data objects.
constexpr uint8_t kFilePropertiesGuid[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                             0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr uint8_t kDataObjectGuid[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                         0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
// 3 bytes error correction, 2 flag bytes, 2 padding length, 4 send time, 2 duration and 1 payload
// flags byte.
constexpr int kPacketHeaderSize = 14;  // error correction, parsing info, payload flags
// 1 stream byte, 1 object number, 4 offset, 1 replicated length, 8 replicated data (frame size and
// time) and 2 payload length.
constexpr int kPayloadHeaderSize = 17; // stream, object, offset, replicated data, length
// The payload count goes into the low six bits of the payload flags byte.
constexpr int kMaxPayloads = 63;
static_assert(kMaxPayloads + 1 <= AsfPacket::kMaxTimeFields);
// Less room than this is not used for a fragment when the rest of the frame would not fit into it.
constexpr int kSmallestFragment = 64;

int findGuid(const QByteArray& bytes, const uint8_t* guid) {
    return int(bytes.indexOf(QByteArray::fromRawData(reinterpret_cast<const char*>(guid), 16)));
}

void putLe(uint8_t* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint64_t getLe(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The AVIO write callback: appends each flushed buffer to the QByteArray given as opaque.
int collect(void* opaque, uint8_t* buf, int size) {
    static_cast<QByteArray*>(opaque)->append(reinterpret_cast<const char*>(buf), size);
    return size;
}

} // namespace

std::vector<uint8_t> AsfPacket::bytesWithTimesFrom(uint32_t baseMs) const {
    std::vector<uint8_t> out = bytes;
    for (int i = 0; i < timeFieldCount; ++i) {
        const size_t at = timeFields[size_t(i)];
        if (at + 4 > out.size()) break;
        const uint32_t time = uint32_t(getLe(out.data() + at, 4));
        // Example: with base 5000, time 7200 becomes 2200 and time 4000 becomes 0.
        putLe(out.data() + at, time > baseMs ? time - baseMs : 0, 4);
    }
    return out;
}

AsfHeader AsfHeader::build(const std::vector<const AVCodecContext*>& streams, int packetSize,
                           const QMap<QString, QString>& metadata, QString* error) {
    ensureFfmpegReady();
    AsfHeader h;
    QByteArray out;
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "asf", nullptr) < 0 || !fmt) {
        if (error) *error = QStringLiteral("ASF muxer missing");
        return h;
    }
    // The muxer seeks back inside its buffer to patch sizes: it must hold the whole header.
    constexpr int kBufferSize = 64 * 1024;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    AVIOContext* io = avio_alloc_context(buffer, kBufferSize, 1, &out, nullptr, collect, nullptr);
    fmt->pb = io;
    fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    bool ok = io != nullptr;
    for (const AVCodecContext* c : streams) {
        AVStream* st = ok ? avformat_new_stream(fmt, nullptr) : nullptr;
        if (!st || avcodec_parameters_from_context(st->codecpar, c) < 0) {
            ok = false;
            break;
        }
        st->time_base = {1, 1000};
    }
    for (auto it = metadata.begin(); ok && it != metadata.end(); ++it)
        if (!it.value().isEmpty())
            av_dict_set(&fmt->metadata, it.key().toUtf8().constData(),
                        it.value().toUtf8().constData(), 0);
    AVDictionary* opts = nullptr;
    av_dict_set_int(&opts, "packet_size", packetSize, 0);
    int err = ok ? avformat_write_header(fmt, &opts) : AVERROR(EINVAL);
    av_dict_free(&opts);
    if (err >= 0) avio_flush(io);
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    fmt->pb = nullptr;
    avformat_free_context(fmt);
    if (err < 0) {
        if (error) *error = QStringLiteral("ASF header: ") + avError(err);
        return h;
    }

    const int fp = findGuid(out, kFilePropertiesGuid);
    const int data = findGuid(out, kDataObjectGuid);
    // The output must end right after the data object's 50-byte head, where the packets follow.
    if (fp < 0 || data < 0 || data + 50 != out.size()) {
        if (error) *error = QStringLiteral("ASF header without file properties or data object");
        return h;
    }
    h.bytes = out;
    h.packetSize = packetSize;
    // Offsets after the object's GUID (16), size (8) and file ID (16): file size at 40, packet
    // count at 56, play duration at 64, preroll at 80 and flags at 88.
    h.fileSizeOffset = fp + 40;
    h.packetCountOffset = fp + 56;
    h.playDurationOffset = fp + 64;
    h.flagsOffset = fp + 88;
    h.prerollMs = uint32_t(getLe(reinterpret_cast<const uint8_t*>(out.constData()) + fp + 80, 8));
    h.dataSizeOffset = data + 16;
    h.dataPacketsOffset = data + 40;
    return h;
}

QByteArray AsfHeader::finished(uint64_t packets, uint64_t durationMs) const {
    QByteArray b = bytes;
    auto* p = reinterpret_cast<uint8_t*>(b.data());
    // Example: 100 packets of 3200 bytes give 320000 data bytes, a data object size of 320050 and
    // a file size of the header plus 320000; 5000 ms with a 3000 ms preroll gives a play duration
    // of 80000000 in 100 ns units.
    const uint64_t dataBytes = packets * uint64_t(packetSize);
    putLe(p + fileSizeOffset, uint64_t(b.size()) + dataBytes, 8);
    putLe(p + packetCountOffset, packets, 8);
    putLe(p + playDurationOffset, (durationMs + prerollMs) * 10000, 8);
    putLe(p + playDurationOffset + 8, durationMs * 10000, 8);
    putLe(p + flagsOffset, 2, 4); // seekable, no longer a broadcast
    putLe(p + dataSizeOffset, 50 + dataBytes, 8);
    putLe(p + dataPacketsOffset, packets, 8);
    return b;
}

AsfPacketizer::AsfPacketizer(int packetSize, uint32_t prerollMs, Sink sink)
    : m_packetSize(packetSize), m_preroll(prerollMs), m_sink(std::move(sink)) {
    m_buf.reserve(size_t(packetSize));
}

// Data bytes the next payload may carry: an empty 1000-byte packet leaves 1000 - 14 - 0 - 17 =
// 969.
int AsfPacketizer::room() const {
    return m_packetSize - kPacketHeaderSize - int(m_buf.size()) - kPayloadHeaderSize;
}

void AsfPacketizer::startPacket(int64_t ptsMs) {
    m_buf.clear();
    m_count = 0;
    m_firstPtsMs = ptsMs;
    m_lastPtsMs = ptsMs;
    m_key = false;
    m_video = false;
}

void AsfPacketizer::addFrame(int stream, bool video, bool key, int64_t ptsMs, const uint8_t* data,
                             int size) {
    if (video && key && m_count > 0) flush(); // a key frame always starts a packet
    // Each frame of a stream gets the next object number, wrapping after 255, and all of its
    // fragments share it.
    const uint8_t object = m_objectNumber[stream & 0x7f]++;
    int offset = 0;
    // A zero-size frame still makes one empty payload; the break below ends that case.
    while (offset < size || (size == 0 && offset == 0)) {
        if (m_count == 0) startPacket(ptsMs);
        int avail = room();
        const int rest = size - offset;
        // Sends the packet and retries in a fresh one when the payload count is full, no room is
        // left, or the room is small while the rest of the frame is larger, which avoids tiny
        // fragments.
        if (m_count >= kMaxPayloads || avail <= 0 || (avail < kSmallestFragment && rest > avail)) {
            flush();
            continue;
        }
        const int n = std::min(avail, rest);
        // The packet counts as a key packet only when its first payload starts a video key frame.
        if (m_count == 0 && offset == 0 && video && key) m_key = true;
        m_video = m_video || video;
        uint8_t head[kPayloadHeaderSize];
        head[0] = uint8_t(stream | (key ? 0x80 : 0));
        head[1] = object;
        putLe(head + 2, uint32_t(offset), 4);
        head[6] = 8;
        putLe(head + 7, uint32_t(size), 4);
        putLe(head + 11, uint32_t(ptsMs + m_preroll), 4);
        putLe(head + 15, uint32_t(n), 2);
        m_buf.insert(m_buf.end(), head, head + kPayloadHeaderSize);
        m_buf.insert(m_buf.end(), data + offset, data + offset + n);
        ++m_count;
        m_lastPtsMs = std::max(m_lastPtsMs, ptsMs);
        offset += n;
        if (size == 0) break;
        // With less than 32 bytes left, the packet is sent at once instead of being kept open.
        if (room() < kSmallestFragment / 2) flush();
    }
}

void AsfPacketizer::flush() {
    if (m_count == 0) return;
    auto packet = std::make_shared<AsfPacket>();
    packet->bytes.assign(size_t(m_packetSize), 0);
    uint8_t* p = packet->bytes.data();
    const int padding = m_packetSize - kPacketHeaderSize - int(m_buf.size());
    p[0] = 0x82; // error correction data present, 2 bytes
    p[1] = 0;
    p[2] = 0;
    p[3] = 0x11; // multiple payloads, padding length as WORD, no packet length, no sequence
    p[4] = 0x5D; // replicated data BYTE, offset DWORD, object number BYTE, stream BYTE
    putLe(p + 5, uint32_t(padding), 2);
    putLe(p + 7, uint32_t(m_firstPtsMs), 4);
    putLe(p + 11, uint32_t(std::clamp<int64_t>(m_lastPtsMs - m_firstPtsMs, 0, 65535)), 2);
    p[13] = uint8_t(0x80 | m_count); // payload length as WORD
    std::memcpy(p + kPacketHeaderSize, m_buf.data(), m_buf.size());
    packet->timeFields[0] = 7;
    packet->timeFieldCount = 1;
    // Walks the payloads by their length fields and records each one's time DWORD, 11 bytes into
    // its payload header; the send time sits at byte 7.
    for (int i = 0, at = kPacketHeaderSize; i < m_count; ++i) {
        packet->timeFields[size_t(packet->timeFieldCount++)] = uint16_t(at + 11);
        at += kPayloadHeaderSize + int(getLe(p + at + 15, 2));
    }
    packet->sendTimeMs = uint32_t(m_firstPtsMs);
    packet->startsKeyFrame = m_key;
    packet->hasVideo = m_video;
    packet->startMs = m_firstPtsMs;
    packet->durationEndMs = m_lastPtsMs;
    m_count = 0;
    m_buf.clear();
    ++m_packets;
    m_sink(std::move(packet));
}

} // namespace media
