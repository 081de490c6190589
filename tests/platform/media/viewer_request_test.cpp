/*
 * Tests the parser that turns the head of an HTTP request into a target (what is asked for) and a
 * viewer kind (who asks), the printable name of each kind, and the helpers that frame data for
 * mmsh clients. Each table case feeds a raw request head to parseViewerRequest and compares both
 * fields. Segment numbers get a test of their own. The framing test compares the output of
 * chunkPrefix, endOfStreamChunk and framedHeader byte for byte against expected sequences and
 * against each other.
 */
#include "platform/media/viewer_request.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace media;
using Target = ViewerRequest::Target;

TEST(ViewerRequest, TellsTheKindOfViewerAndWhatItAsksFor) {
    const std::string ffmpegDescribe =
        "GET / HTTP/1.1\r\nAccept: */*\r\nUser-Agent: NSPlayer/4.1.0.3856\r\n"
        "Pragma: no-cache,rate=1.000000,stream-time=0,stream-offset=0:0,request-context=1,"
        "max-duration=0\r\nPragma: xClientGUID={c77e7400-738a-11d2-9add-0020af0a3278}\r\n\r\n";
    // FFmpeg's play request runs its last Pragma into the Connection line.
    const std::string ffmpegPlay =
        "GET / HTTP/1.1\r\nUser-Agent: NSPlayer/4.1.0.3856\r\n"
        "Pragma: no-cache,rate=1.000000,request-context=2\r\nPragma: xPlayStrm=1\r\n"
        "Pragma: xClientGUID={c77e7400-738a-11d2-9add-0020af0a3278}\r\n"
        "Pragma: no-cache,rate=1.000000,stream-time=0Connection: Close\r\n\r\n";
    // One request head with the target and viewer kind the parser must give for it; what names the
    // case in the failure message.
    struct Case {
        const char* what;
        std::string head;
        Target target;
        ViewerKind kind;
    };
    const std::vector<Case> cases = {
        {"plain player", "GET / HTTP/1.0\r\n\r\n", Target::Stream, ViewerKind::Player},
        {"any other path is the stream", "GET /stream.asf?x=1 HTTP/1.1\r\nUser-Agent: VLC\r\n\r\n",
         Target::Stream, ViewerKind::Player},
        {"mmsh describe", ffmpegDescribe, Target::Describe, ViewerKind::WindowsMedia},
        {"mmsh play", ffmpegPlay, Target::Stream, ViewerKind::WindowsMedia},
        {"client id alone, any case",
         "GET / HTTP/1.0\nuser-agent: Mozilla\npragma: XCLIENTGUID={1}\n\n", Target::Describe,
         ViewerKind::WindowsMedia},
        {"server relay", "GET / HTTP/1.0\r\nUser-Agent: NSServer/9.1\r\n\r\n", Target::Describe,
         ViewerKind::WindowsMedia},
        {"play among other values",
         "GET / HTTP/1.0\r\nUser-Agent: NSPlayer/12\r\nPragma: no-cache, xPlayStrm = 1\r\n\r\n",
         Target::Stream, ViewerKind::WindowsMedia},
        {"xPlayStrm=0 is no play",
         "GET / HTTP/1.0\r\nUser-Agent: NSPlayer/12\r\nPragma: xPlayStrm=0\r\n\r\n",
         Target::Describe, ViewerKind::WindowsMedia},
        {"NSPlayer only at the start of the agent",
         "GET / HTTP/1.0\r\nUser-Agent: Mozilla NSPlayer\r\n\r\n", Target::Stream,
         ViewerKind::Player},
        {"live pictures", "GET /live.mjpg HTTP/1.1\r\nUser-Agent: Mozilla/5.0\r\n\r\n",
         Target::LiveJpeg, ViewerKind::Browser},
        {"live pictures with a query", "GET /live.mjpg?t=5 HTTP/1.1\r\n\r\n", Target::LiveJpeg,
         ViewerKind::Browser},
        {"snapshot, even from a Windows Media agent",
         "GET /snapshot.jpg HTTP/1.1\r\nUser-Agent: NSPlayer/4\r\n\r\n", Target::Snapshot,
         ViewerKind::Browser},
        {"doubled slash", "GET //live.mjpg HTTP/1.1\r\n\r\n", Target::LiveJpeg,
         ViewerKind::Browser},
        {"absolute form", "GET http://host:8080/snapshot.jpg HTTP/1.1\r\n\r\n", Target::Snapshot,
         ViewerKind::Browser},
        {"fragmented MP4 for a page", "GET /live.mp4 HTTP/1.1\r\n\r\n", Target::LiveMp4,
         ViewerKind::Mp4},
        {"fragmented MP4 even from a Windows Media agent",
         "GET /live.mp4?x=1 HTTP/1.1\r\nUser-Agent: NSPlayer/4\r\n\r\n", Target::LiveMp4,
         ViewerKind::Mp4},
        {"HLS playlist", "GET /live.m3u8 HTTP/1.1\r\n\r\n", Target::HlsPlaylist, ViewerKind::Hls},
        {"HLS map", "GET /hls/init.mp4 HTTP/1.1\r\n\r\n", Target::HlsInit, ViewerKind::Hls},
        {"HLS segment", "GET /hls/12.m4s HTTP/1.1\r\n\r\n", Target::HlsSegment, ViewerKind::Hls},
        {"HLS segment, absolute form", "GET http://h:1/hls/0.m4s HTTP/1.1\r\n\r\n",
         Target::HlsSegment, ViewerKind::Hls},
        {"HLS, another name", "GET /hls/live.m3u8 HTTP/1.1\r\n\r\n", Target::NotFound,
         ViewerKind::Hls},
        {"HLS, no number", "GET /hls/.m4s HTTP/1.1\r\n\r\n", Target::NotFound, ViewerKind::Hls},
        {"HLS, a sign", "GET /hls/-1.m4s HTTP/1.1\r\n\r\n", Target::NotFound, ViewerKind::Hls},
        {"HLS, a folder up", "GET /hls/../live.mp4 HTTP/1.1\r\n\r\n", Target::NotFound,
         ViewerKind::Hls},
        {"HLS, too many digits", "GET /hls/1234567890123456.m4s HTTP/1.1\r\n\r\n", Target::NotFound,
         ViewerKind::Hls},
        {"not a GET", "POST / HTTP/1.0\r\n\r\n", Target::Invalid, ViewerKind::Player},
        {"lower-case method", "get / HTTP/1.0\r\n\r\n", Target::Invalid, ViewerKind::Player},
        {"empty", "", Target::Invalid, ViewerKind::Player},
    };
    // Both fields are compared as int, so a failure shows the two values as plain numbers next to
    // the case's name.
    for (const auto& c : cases) {
        const ViewerRequest r = parseViewerRequest(c.head);
        EXPECT_EQ(int(r.target), int(c.target)) << c.what;
        EXPECT_EQ(int(r.kind), int(c.kind)) << c.what;
    }
}

// Leading zeros are accepted and dropped (007 gives 7), and fifteen digits is the longest number
// accepted: the sixteen-digit case in the table above gives NotFound.
TEST(ViewerRequest, SegmentNumbersUpToFifteenDigits) {
    const struct {
        const char* path;
        uint64_t segment;
    } cases[] = {{"/hls/0.m4s", 0},
                 {"/hls/007.m4s", 7},
                 {"/hls/18446744.m4s", 18446744},
                 {"/hls/999999999999999.m4s", 999999999999999ull}};
    for (const auto& c : cases) {
        // The head has no header lines, so only the path decides the target here.
        const ViewerRequest r =
            parseViewerRequest(std::string("GET ") + c.path + " HTTP/1.1\r\n\r\n");
        EXPECT_EQ(int(r.target), int(Target::HlsSegment)) << c.path;
        EXPECT_EQ(r.segment, c.segment) << c.path;
    }
}

// These are the words the viewer-kinds test waits for after the peer address in tavi-cast's
// connect lines, so changing one breaks that test as well.
TEST(ViewerRequest, KindNames) {
    EXPECT_STREQ(viewerKindName(ViewerKind::Player), "player");
    EXPECT_STREQ(viewerKindName(ViewerKind::WindowsMedia), "Windows Media");
    EXPECT_STREQ(viewerKindName(ViewerKind::Browser), "browser");
    EXPECT_STREQ(viewerKindName(ViewerKind::Mp4), "browser (MP4)");
    EXPECT_STREQ(viewerKindName(ViewerKind::Hls), "HLS");
}

TEST(ViewerRequest, ChunkFramingAsMmshClientsReadIt) {
    // Type and length little-endian, then location, incarnation, flags and the length again;
    // the length counts the 8 bytes after the first length field.
    EXPECT_EQ(
        chunkPrefix(ChunkType::Data, 0x01020304, 0, 1000),
        (std::vector<uint8_t>{0x24, 0x44, 0xF0, 0x03, 0x04, 0x03, 0x02, 0x01, 0, 0, 0xF0, 0x03}));
    // The end-of-stream chunk is eight bytes, shorter than the twelve-byte prefix of data and
    // header chunks; VLC's mmsh access reports it as EOF, as the viewer-kinds test checks.
    EXPECT_EQ(endOfStreamChunk(), (std::vector<uint8_t>{0x24, 0x45, 4, 0, 0, 0, 0, 0}));

    // A small header is one chunk with both end flags; a large one is split in order.
    const std::vector<uint8_t> small(300, 7);
    // 300 bytes fit in one chunk: a 12-byte prefix plus the 300 payload bytes gives 312, at
    // location 0 with flags 0x0C, which is the first-chunk flag 0x04 and the last-chunk flag 0x08
    // together.
    const auto one = framedHeader(small.data(), small.size());
    ASSERT_EQ(one.size(), 312u);
    EXPECT_EQ((std::vector<uint8_t>(one.begin(), one.begin() + 12)),
              chunkPrefix(ChunkType::Header, 0, 0x0C, 300));

    // kMaxChunkPayload plus 100 forces exactly two chunks, one full and one of 100 bytes; the i*7
    // pattern lets the payload checks catch shifted or reordered bytes.
    std::vector<uint8_t> big(kMaxChunkPayload + 100);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 7);
    // Each chunk adds its own 12-byte prefix, so two chunks make the output 24 bytes longer than
    // the header.
    const auto two = framedHeader(big.data(), big.size());
    ASSERT_EQ(two.size(), big.size() + 24);
    EXPECT_EQ((std::vector<uint8_t>(two.begin(), two.begin() + 12)),
              chunkPrefix(ChunkType::Header, 0, 0x04, kMaxChunkPayload));
    // The second prefix starts after the first prefix and a full payload; its location goes from 0
    // to 1 and it carries only the last-chunk flag.
    const size_t second = 12 + kMaxChunkPayload;
    EXPECT_EQ((std::vector<uint8_t>(two.begin() + long(second), two.begin() + long(second) + 12)),
              chunkPrefix(ChunkType::Header, 1, 0x08, 100));
    // The payloads joined are the header.
    EXPECT_TRUE(std::equal(two.begin() + 12, two.begin() + long(second), big.begin()));
    // The second payload must be the last 100 bytes of the header, starting at offset
    // kMaxChunkPayload.
    EXPECT_TRUE(std::equal(two.begin() + long(second) + 12, two.end(),
                           big.begin() + long(kMaxChunkPayload), big.end()));
}
