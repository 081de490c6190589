#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

extern "C" {
struct AVCodecContext;
}

// ASF container pieces. FFmpeg's muxer writes the header; the data packets are written here so
// that every video key frame starts a packet (viewers join there) and a partly filled packet can
// be sent on a timer (low delay at low bitrates). Used by the encoding thread only.
namespace media {

// One finished ASF data packet of the stream's fixed packet size.
struct AsfPacket {
    static constexpr int kMaxTimeFields = 64; // the send time and up to 63 payloads

    std::vector<uint8_t> bytes;
    uint32_t sendTimeMs = 0;     // send time of the packet
    bool startsKeyFrame = false; // first payload is the start of a video key frame
    bool hasVideo = false;
    int64_t startMs = 0;       // presentation time of the first payload (stream clock)
    int64_t durationEndMs = 0; // presentation time of the last payload (stream clock)
    // Where the packet's times are, in ascending order: byte offsets of little-endian DWORDs in
    // milliseconds, the packet's send time first, then each payload's presentation time. A viewer
    // who joins a running stream gets them counted from its first packet (see StreamServer).
    std::array<uint16_t, kMaxTimeFields> timeFields{};
    int timeFieldCount = 0;

    // The packet's bytes with every time field less `baseMs` (0 where a time is below it).
    std::vector<uint8_t> bytesWithTimesFrom(uint32_t baseMs) const;
};
using AsfPacketPtr = std::shared_ptr<const AsfPacket>;

// Header of a stream: built by FFmpeg's asf muxer for the given encoders (stream 1 = first
// codec given). Metadata keys: title, author, copyright, comment, rating.
struct AsfHeader {
    QByteArray bytes;
    int packetSize = 0;
    uint32_t prerollMs = 0;
    int fileSizeOffset = -1;     // QWORD file size in the file properties object
    int packetCountOffset = -1;  // QWORD data packets count
    int playDurationOffset = -1; // QWORD play duration, 100 ns (send duration follows)
    int flagsOffset = -1;        // DWORD flags (1 broadcast, 2 seekable)
    int dataSizeOffset = -1;     // QWORD size of the data object
    int dataPacketsOffset = -1;  // QWORD packet count in the data object

    // Empty header and an error text on failure.
    static AsfHeader build(const std::vector<const AVCodecContext*>& streams, int packetSize,
                           const QMap<QString, QString>& metadata, QString* error);
    bool isValid() const { return !bytes.isEmpty() && dataPacketsOffset > 0; }
    // The header of a finished file holding `packets` packets and playing `durationMs`.
    QByteArray finished(uint64_t packets, uint64_t durationMs) const;
};

// Cuts encoded frames into fixed-size ASF data packets (multiple payloads, fragments).
class AsfPacketizer {
public:
    using Sink = std::function<void(AsfPacketPtr)>;
    AsfPacketizer(int packetSize, uint32_t prerollMs, Sink sink);

    // A whole encoded frame of ASF stream number `stream` (1-based), presentation time ptsMs.
    void addFrame(int stream, bool video, bool key, int64_t ptsMs, const uint8_t* data, int size);
    // Sends the open packet, padded, if it holds anything.
    void flush();
    // Engine time of the first payload in the open packet, -1 when it is empty.
    int64_t openSinceMs() const { return m_count ? m_firstPtsMs : -1; }
    uint64_t packetsWritten() const { return m_packets; }

private:
    void startPacket(int64_t ptsMs);
    int room() const;

    int m_packetSize;
    uint32_t m_preroll;
    Sink m_sink;
    std::vector<uint8_t> m_buf; // payload bytes of the open packet
    int m_count = 0;
    int64_t m_firstPtsMs = 0;
    int64_t m_lastPtsMs = 0;
    bool m_key = false;
    bool m_video = false;
    uint8_t m_objectNumber[128] = {};
    uint64_t m_packets = 0;
};

} // namespace media
