#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a viewer asks the stream server for, read from its HTTP request head, and the framing of
// the Windows Media HTTP streaming protocol (the form Windows Media players and mmsh:// clients
// read). Pure functions: any thread.
namespace media {

// Who is watching: a plain HTTP player (the ASF stream as it is), a Windows Media client (the
// framed stream), a web browser with JPEG pictures (/live.mjpg), a browser's page playing the
// fragmented MP4 (/live.mp4) or an HLS player (/live.m3u8, counted per address).
enum class ViewerKind : int { Player = 0, WindowsMedia = 1, Browser = 2, Mp4 = 3, Hls = 4 };

// The word for a kind in lists: "player", "Windows Media", "browser", "browser (MP4)", "HLS".
const char* viewerKindName(ViewerKind kind);

struct ViewerRequest {
    enum class Target {
        Invalid,     // not a GET, or no request line
        Stream,      // the ASF stream (plain or framed)
        Describe,    // a Windows Media client asks for the stream header only
        LiveJpeg,    // /live.mjpg
        Snapshot,    // /snapshot.jpg
        LiveMp4,     // /live.mp4
        HlsPlaylist, // /live.m3u8
        HlsInit,     // /hls/init.mp4
        HlsSegment,  // /hls/N.m4s
        NotFound,    // /hls/ with anything else
    };
    Target target = Target::Invalid;
    ViewerKind kind = ViewerKind::Player;
    uint64_t segment = 0; // N of /hls/N.m4s (at most kMaxSegmentDigits digits)
};

constexpr size_t kMaxSegmentDigits = 15;

// Reads a complete request head. A request announces a Windows Media client by a User-Agent
// starting with "NSPlayer" or "NSServer" or a Pragma carrying xClientGUID; such a client gets
// the header alone unless a Pragma says xPlayStrm=1. /live.mjpg and /snapshot.jpg (a query is
// ignored) are the browser's pictures, /live.mp4, /live.m3u8 and /hls/… its video with sound
// (a path below /hls/ other than init.mp4 and N.m4s is NotFound); every other path is the
// stream.
ViewerRequest parseViewerRequest(std::string_view head);

// Framed-stream chunk types.
enum class ChunkType : uint16_t { Data = 0x4424, Header = 0x4824, End = 0x4524 };

// Largest payload of one chunk (the chunk's 16-bit length counts 8 bytes of its own).
constexpr size_t kMaxChunkPayload = 65535 - 8;

// The 12 bytes that go before a payload of `payloadSize` bytes (at most kMaxChunkPayload):
// type, length, location (packet number for data), incarnation, flags, length again.
std::vector<uint8_t> chunkPrefix(ChunkType type, uint32_t location, uint8_t flags,
                                 size_t payloadSize);

// A whole stream header as header chunks (split when longer than one chunk holds).
std::vector<uint8_t> framedHeader(const uint8_t* header, size_t size);

// The end-of-stream chunk (no payload).
std::vector<uint8_t> endOfStreamChunk();

} // namespace media
