// The stream server's routes for browsers' video with sound: /live.mp4 for Media Source pages
// and HLS (/live.m3u8, /hls/init.mp4, /hls/N.m4s), fed with fragments as the packager makes
// them, against raw HTTP viewers on loopback.

#include "platform/media/stream_server.h"

#include "stream_viewer.h"
#include "support/media_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

using namespace media;
using namespace stream_test;

namespace {

const std::string kInit = "INIT-SEGMENT";
const std::string kType = "video/mp4; codecs=\"avc1.4d401e,mp4a.40.2\"";
const std::string kMp4 = "GET /live.mp4 HTTP/1.1\r\nUser-Agent: Mozilla/5.0\r\n\r\n";
const std::string kPlaylist = "GET /live.m3u8 HTTP/1.1\r\n\r\n";

std::string get(const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nUser-Agent: AppleCoreMedia/1.0\r\n\r\n";
}

Mp4Piece fragment(char fill, size_t size, bool key, int64_t durationMs = 133) {
    Mp4Piece p;
    p.bytes = std::make_shared<const std::vector<uint8_t>>(size, uint8_t(fill));
    p.key = key;
    p.durationMs = durationMs;
    return p;
}

Mp4Piece restart() {
    Mp4Piece p;
    p.kind = Mp4Piece::Kind::Restart;
    return p;
}

struct Events {
    std::mutex mutex;
    std::vector<std::pair<std::string, ViewerKind>> connects, disconnects;
    StreamServer::Handlers handlers() {
        return {[this](const QString& a, ViewerKind k) {
                    std::lock_guard l(mutex);
                    connects.emplace_back(a.toStdString(), k);
                },
                [this](const QString& a, ViewerKind k) {
                    std::lock_guard l(mutex);
                    disconnects.emplace_back(a.toStdString(), k);
                }};
    }
    size_t count(bool connect, ViewerKind kind) {
        std::lock_guard l(mutex);
        size_t n = 0;
        for (const auto& e : connect ? connects : disconnects)
            n += e.second == kind ? 1 : 0;
        return n;
    }
};

class BrowserVideoTest : public ::testing::Test {
protected:
    void SetUp() override { m_port = media_test::freePort(); }
    void listen(int viewers = 0, size_t backlog = 0) {
        m_server.setHandlers(m_events.handlers());
        m_server.setMp4Stream(std::vector<uint8_t>(kInit.begin(), kInit.end()), kType, 1);
        if (viewers > 0) m_server.setConnectionLimits(viewers, 0);
        if (backlog > 0) m_server.setBacklogLimit(backlog);
        QString error;
        ASSERT_TRUE(m_server.listen(m_port, &error)) << error.toStdString();
    }
    // A whole short answer (status line, headers, body) for a GET of path.
    std::pair<std::string, std::string> fetch(const std::string& path, const char* from = nullptr) {
        Viewer v(m_port, get(path), 0, from);
        EXPECT_TRUE(v.readToEnd()) << path;
        return {v.head(), v.readBody(0)};
    }
    Events m_events;
    StreamServer m_server;
    int m_port = 0;
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// /live.mp4: the initialization segment, the fragments since the newest key frame at once, then
// each new fragment; no ASF data, no pictures. The viewer is a viewer of its own kind and keeps
// the encoding wanted while it watches.
TEST_F(BrowserVideoTest, Mp4ViewerGetsInitAndGroupAtOnceThenLiveFragments) {
    listen();
    EXPECT_FALSE(m_server.wantsVideo());
    m_server.publishMp4(restart());
    m_server.publishMp4(fragment('a', 100, false)); // before any key frame: never replayed
    m_server.publishMp4(fragment('K', 300, true));
    m_server.publishMp4(fragment('b', 200, false));
    m_server.setHeader(QByteArray("ASFHEADER"));
    m_server.publish(packet('x', 50, true));

    Viewer v(m_port, kMp4);
    ASSERT_TRUE(v.ok());
    std::string expected = kInit + std::string(300, 'K') + std::string(200, 'b');
    EXPECT_EQ(v.readBody(expected.size()), expected);
    EXPECT_TRUE(has(v.head(), "HTTP/1.0 200 OK"));
    EXPECT_TRUE(has(v.head(), "Content-Type: " + kType)) << v.head();
    EXPECT_TRUE(has(v.head(), "Access-Control-Allow-Origin: *"));
    ASSERT_TRUE(waitFor([&] { return m_server.mp4Viewers() == 1 && m_server.wantsVideo(); }));
    ASSERT_EQ(m_server.clients().size(), 1);
    EXPECT_EQ(m_server.clients()[0].kind, ViewerKind::Mp4);
    EXPECT_EQ(m_events.count(true, ViewerKind::Mp4), 1u);

    for (int i = 0; i < 20; ++i) {
        const char fill = char('0' + i % 10);
        m_server.publishMp4(fragment(fill, 1000, i % 8 == 0));
        m_server.publish(packet('y', 500, false)); // ASF data is not theirs
        expected += std::string(1000, fill);
    }
    EXPECT_EQ(v.readBody(expected.size()), expected);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(v.readBody(0), expected) << "nothing else";
}

// A viewer that comes while the encoding is idle waits for the first key fragment; once it has
// gone, nothing keeps the encoding wanted.
TEST_F(BrowserVideoTest, Mp4ViewerBeforeTheEncodingWaitsForAKeyFrame) {
    listen();
    {
        Viewer v(m_port, kMp4);
        ASSERT_TRUE(waitFor([&] { return m_server.wantsVideo(); }));
        EXPECT_EQ(v.readBody(kInit.size()), kInit);
        m_server.publishMp4(restart());
        m_server.publishMp4(fragment('n', 100, false));
        m_server.publishMp4(fragment('K', 100, true));
        const std::string expected = kInit + std::string(100, 'K');
        EXPECT_EQ(v.readBody(expected.size()), expected);
    }
    // A viewer that has gone is noticed when a send to it fails.
    EXPECT_TRUE(waitFor([&] {
        m_server.publishMp4(fragment('m', 100, false));
        return !m_server.wantsVideo() && m_server.mp4Viewers() == 0;
    }));
    EXPECT_TRUE(waitFor([&] { return m_events.count(false, ViewerKind::Mp4) == 1; }));
}

// HLS: the playlist waits for the first complete segment, then lists the complete segments,
// each one group from a key frame, with the initialization segment as its map; segments and the
// map come from memory with their lengths. Paths it does not know, and segments no longer or
// not yet kept, are 404.
TEST_F(BrowserVideoTest, HlsPlaylistListsCompleteGroupsServedFromMemory) {
    listen();
    Viewer early(m_port, kPlaylist);
    ASSERT_TRUE(waitFor([&] { return m_server.wantsVideo(); })) << "a playlist request wants video";
    m_server.publishMp4(restart());
    m_server.publishMp4(fragment('A', 100, true, 500));
    m_server.publishMp4(fragment('a', 150, false, 500));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(early.endedByServer()) << "no segment is complete yet";
    m_server.publishMp4(fragment('B', 120, true, 1000)); // segment 1 is complete
    m_server.publishMp4(fragment('C', 120, true, 1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(early.endedByServer()) << "two segments are not three target durations";
    m_server.publishMp4(fragment('D', 120, true, 1000)); // segments 1 to 3 are complete
    ASSERT_TRUE(early.readToEnd());
    const std::string list = early.readBody(0);
    EXPECT_TRUE(has(early.head(), "Content-Type: application/vnd.apple.mpegurl")) << early.head();
    EXPECT_TRUE(has(early.head(), "Content-Length: " + std::to_string(list.size())));
    EXPECT_TRUE(has(early.head(), "Access-Control-Allow-Origin: *"));
    EXPECT_EQ(list, "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:1\n"
                    "#EXT-X-DISCONTINUITY-SEQUENCE:0\n#EXT-X-INDEPENDENT-SEGMENTS\n"
                    "#EXT-X-MAP:URI=\"hls/init.mp4\"\n#EXTINF:1.000,\nhls/1.m4s\n"
                    "#EXTINF:1.000,\nhls/2.m4s\n#EXTINF:1.000,\nhls/3.m4s\n");

    const auto [segHead, segment] = fetch("/hls/1.m4s");
    EXPECT_EQ(segment, std::string(100, 'A') + std::string(150, 'a'));
    EXPECT_TRUE(has(segHead, "Content-Length: 250")) << segHead;
    EXPECT_TRUE(has(segHead, "Content-Type: video/mp4"));
    const auto [initHead, init] = fetch("/hls/init.mp4");
    EXPECT_EQ(init, kInit);
    EXPECT_TRUE(has(initHead, "Content-Length: " + std::to_string(kInit.size())));

    for (const char* path : {"/hls/4.m4s", "/hls/7.m4s", "/hls/x.m4s", "/hls/0.ts", "/hls/",
                             "/hls/-1.m4s", "/hls/1234567890123456.m4s", "/hls/../live.mp4"}) {
        const auto [head, body] = fetch(path);
        EXPECT_TRUE(has(head, "HTTP/1.0 404 ")) << path << ": " << head;
        EXPECT_TRUE(body.empty()) << path;
    }

    // Six more groups: the playlist lists the newest three, the server keeps five more for
    // players with an older playlist, the oldest go.
    for (int i = 0; i < 6; ++i)
        m_server.publishMp4(fragment(char('E' + i), 100, true, 1000));
    std::string now;
    ASSERT_TRUE(waitFor([&] {
        now = fetch("/live.m3u8").second;
        return has(now, "hls/9.m4s");
    })) << now;
    EXPECT_TRUE(has(now, "#EXT-X-MEDIA-SEQUENCE:7\n")) << now;
    EXPECT_EQ(std::count(now.begin(), now.end(), '#') - 7, 3) << now;
    EXPECT_TRUE(has(fetch("/hls/1.m4s").first, " 404 "));
    EXPECT_EQ(fetch("/hls/2.m4s").second, std::string(120, 'B'));
    EXPECT_EQ(fetch("/hls/9.m4s").second, std::string(100, 'I'));
}

// After a restart of the encoding (its times jump), what was kept is dropped and the playlist
// counts a discontinuity; segment numbers go on.
TEST_F(BrowserVideoTest, RestartStartsNewSegmentsAfterADiscontinuity) {
    listen();
    m_server.publishMp4(restart());
    for (char c : {'A', 'B', 'C', 'D'})
        m_server.publishMp4(fragment(c, 100, true, 1000));
    ASSERT_TRUE(waitFor([&] { return has(fetch("/live.m3u8").second, "hls/3.m4s"); }));
    m_server.publishMp4(restart());
    Viewer waiting(m_port, kPlaylist); // nothing complete of the new run yet
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(waiting.endedByServer());
    for (char c : {'E', 'F', 'G', 'H'})
        m_server.publishMp4(fragment(c, 100, true, 1000));
    ASSERT_TRUE(waiting.readToEnd());
    const std::string list = waiting.readBody(0);
    EXPECT_TRUE(has(list, "#EXT-X-MEDIA-SEQUENCE:5\n")) << list;
    EXPECT_TRUE(has(list, "#EXT-X-DISCONTINUITY-SEQUENCE:1\n")) << list;
    EXPECT_FALSE(has(list, "hls/3.m4s")) << list;
    EXPECT_TRUE(has(fetch("/hls/3.m4s").first, " 404 "));
    EXPECT_EQ(fetch("/hls/5.m4s").second, std::string(100, 'E'));
}

// An HLS viewer is an address fetching segments: its first segment request connects it, more
// requests from it do not count again; with the /live.mp4 viewer it fills a cap of two, so a
// segment request from another address and a further /live.mp4 viewer are refused. It leaves
// when it has fetched no segment for the window.
TEST_F(BrowserVideoTest, HlsViewersAreAddressesFetchingSegmentsAndCountAgainstTheCap) {
    listen(2);
    m_server.publishMp4(restart());
    for (char c : {'A', 'B', 'C', 'D'})
        m_server.publishMp4(fragment(c, 100, true, 1000));
    Viewer mp4(m_port, kMp4);
    ASSERT_TRUE(waitFor([&] { return m_server.mp4Viewers() == 1; }));

    EXPECT_TRUE(has(fetch("/live.m3u8").first, " 200 ")) << "a playlist is no viewer";
    EXPECT_EQ(m_server.hlsViewers(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fetch("/hls/1.m4s").second, std::string(100, 'A'));
    ASSERT_TRUE(waitFor([&] { return m_server.clientCount() == 2; }));
    EXPECT_EQ(m_server.hlsViewers(), 1);
    EXPECT_EQ(m_events.count(true, ViewerKind::Hls), 1u);
    int hls = 0;
    for (const ClientInfo& c : m_server.clients())
        hls += c.kind == ViewerKind::Hls && c.address == QStringLiteral("127.0.0.1") ? 1 : 0;
    EXPECT_EQ(hls, 1);

    EXPECT_TRUE(has(fetch("/hls/1.m4s", "127.0.0.2").first, " 503 ")) << "beyond the cap";
    Viewer third(m_port, kMp4, 0, "127.0.0.3");
    ASSERT_TRUE(third.readToEnd());
    EXPECT_TRUE(has(third.head(), " 503 "));
    EXPECT_EQ(m_server.clientsRefused(), 2u);

    const auto quiet = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return m_server.hlsViewers() == 0; }));
    const double after =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - quiet).count();
    EXPECT_GE(after, double(m_server.hlsViewerWindowMs()) / 1000 - 0.5);
    EXPECT_EQ(m_events.count(false, ViewerKind::Hls), 1u);
    EXPECT_EQ(m_server.clientCount(), 1);
    EXPECT_TRUE(has(fetch("/hls/4.m4s", "127.0.0.2").first, " 404 ")) << "room again, not kept";
    EXPECT_EQ(fetch("/hls/1.m4s", "127.0.0.2").second, std::string(100, 'A'));
}

// A /live.mp4 viewer that stops reading is dropped like a slow stream viewer; a reading one
// gets every fragment.
TEST_F(BrowserVideoTest, SlowMp4ViewerIsDroppedOthersGetEverything) {
    listen(0, 64 * 1024);
    m_server.publishMp4(restart());
    Viewer reader(m_port, kMp4);
    Viewer stalled(m_port, kMp4, 4096);
    ASSERT_TRUE(waitFor([&] { return m_server.mp4Viewers() == 2; }));
    std::string expected = kInit;
    for (int i = 0; i < 300; ++i) {
        const char fill = char('a' + i % 26);
        m_server.publishMp4(fragment(fill, 10000, i % 10 == 0));
        expected += std::string(10000, fill);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(reader.readBody(expected.size()), expected);
    EXPECT_TRUE(waitFor([&] { return m_server.clientsDropped() == 1; }));
    EXPECT_EQ(m_server.mp4Viewers(), 1);
}

// Without an H.264 encoding there is nothing to play: every browser video path is 503.
TEST_F(BrowserVideoTest, WithoutTheEncodingBrowserVideoIsUnavailable) {
    QString error;
    ASSERT_TRUE(m_server.listen(m_port, &error)) << error.toStdString();
    for (const char* path : {"/live.mp4", "/live.m3u8", "/hls/init.mp4", "/hls/0.m4s"}) {
        const auto [head, body] = fetch(path);
        EXPECT_TRUE(has(head, " 503 ")) << path << ": " << head;
    }
    EXPECT_FALSE(m_server.wantsVideo());
    EXPECT_EQ(m_server.clientCount(), 0);
}
