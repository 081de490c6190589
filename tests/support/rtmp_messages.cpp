/*
 * Parses the client side of an RTMP connection after its 3073-byte handshake. Each chunk's headers
 * are read and its payload is appended under its chunk stream id until the declared message length
 * is reached. Each finished message is then counted or named by its type. Set-chunk-size messages
 * change how much payload later chunks carry. A truncated chunk ends the parse quietly and leaves
 * endsWhole false.
 */
#include "support/rtmp_messages.h"

#include <map>

namespace {

constexpr qsizetype kHandshake = 1 + 1536 + 1536;

struct ChunkStream {
    uint32_t length = 0; // of the message
    uint8_t type = 0;
    bool extendedTime = false;
    QByteArray message; // the part received so far
};

// Reads a big-endian unsigned value of size bytes starting at at; the callers check the bounds
// first.
uint32_t be(const QByteArray& b, qsizetype at, int size) {
    uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

// The first value of an AMF0 command is its name, a string: marker 2, 16-bit length, bytes.
QString commandName(const QByteArray& m) {
    if (m.size() < 3 || uint8_t(m[0]) != 2) return QStringLiteral("?");
    const qsizetype length = qsizetype(be(m, 1, 2));
    return m.size() < 3 + length ? QStringLiteral("?") : QString::fromLatin1(m.mid(3, length));
}

} // namespace

RtmpClientStream readRtmpClientStream(const QByteArray& b) {
    RtmpClientStream r;
    if (b.size() < kHandshake) return r;
    r.handshake = true;
    std::map<uint32_t, ChunkStream> streams;
    uint32_t chunkSize = 128;
    qsizetype at = kHandshake;
    while (at < b.size()) {
        qsizetype p = at;
        const uint8_t first = uint8_t(b[p++]);
        const int format = first >> 6;
        uint32_t id = first & 0x3F;
        // Ids 0 and 1 mean a longer id follows: one byte plus 64, or two bytes, low byte first,
        // plus 64. For example, 0x01 0x10 0x02 gives 64 + 16 + 512 = 592.
        if (id < 2) {
            const int extra = id == 0 ? 1 : 2;
            if (p + extra > b.size()) break;
            id = 64 + uint8_t(b[p]) + (id == 1 ? 256u * uint8_t(b[p + 1]) : 0u);
            p += extra;
        }
        static const int kHeader[] = {11, 7, 3, 0};
        if (p + kHeader[format] > b.size()) break;
        ChunkStream& s = streams[id];
        // Formats 0 and 1 carry the length and type, and format 0's trailing 4-byte stream id is
        // skipped unread. Format 3 reuses everything, so after a finished message it starts
        // another of the same length and type.
        if (format < 3) {
            const uint32_t time = be(b, p, 3);
            s.extendedTime = time == 0xFFFFFF;
            if (format < 2) {
                s.length = be(b, p + 3, 3);
                s.type = uint8_t(b[p + 6]);
            }
            p += kHeader[format];
            if (!s.message.isEmpty()) {
                r.error = QStringLiteral("a new message header in the middle of a message");
                return r;
            }
        }
        if (s.extendedTime) p += 4;
        // With a chunk size of 128, a 300-byte message arrives as 128, 128 and 44 bytes.
        const qsizetype part =
            qsizetype(std::min<uint32_t>(chunkSize, s.length - uint32_t(s.message.size())));
        if (p + part > b.size()) break;
        s.message.append(b.mid(p, part));
        at = p + part;
        if (uint32_t(s.message.size()) < s.length) continue;
        switch (s.type) {
        case 1: // set chunk size
            // The top bit is masked off and a size of 0 becomes 1.
            if (s.message.size() >= 4) chunkSize = std::max(1u, be(s.message, 0, 4) & 0x7FFFFFFF);
            break;
        case 8:
            ++r.audioMessages;
            break;
        case 9:
            ++r.videoMessages;
            break;
        case 20:
            r.commands << commandName(s.message);
            break;
        default:
            break;
        }
        s.message.clear();
    }
    r.endsWhole = at == b.size();
    for (const auto& [id, s] : streams)
        if (!s.message.isEmpty()) r.endsWhole = false;
    return r;
}
