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

class StreamServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        m_port = media_test::freePort();
        ASSERT_TRUE(m_server.listen(m_port, &error)) << error.toStdString();
    }
    // Counted by handlers: declared before the server, so it outlives the server's last
    // disconnect (the server's destructor closes the viewers still connected).
    std::atomic<int> m_disconnected{0};
    StreamServer m_server;
    int m_port = 0;
};

} // namespace

TEST_F(StreamServerTest, JoinerGetsHeaderAndKeyFrameCacheAtOnceThenLiveDataInOrder) {
    m_server.setHeader(QByteArray("HEADER"));
    m_server.publish(packet('a', 100, false)); // before any key frame: never replayed
    m_server.publish(packet('K', 100, true));
    m_server.publish(packet('b', 100, false));
    Viewer v(m_port);
    ASSERT_TRUE(v.ok());
    // Nothing more is published: the cache must come without waiting for new data.
    const std::string expected = "HEADER" + std::string(100, 'K') + std::string(100, 'b');
    EXPECT_EQ(v.readBody(expected.size()), expected);
    EXPECT_TRUE(waitFor([&] { return m_server.clientCount() == 1; }));

    // A burst faster than the fan-out tick arrives whole and in order.
    std::string live;
    for (int i = 0; i < 50; ++i) {
        const uint8_t fill = uint8_t('0' + i % 10);
        m_server.publish(packet(fill, 1000, i == 25));
        live += std::string(1000, char(fill));
    }
    EXPECT_EQ(v.readBody(expected.size() + live.size()), expected + live);
}

TEST_F(StreamServerTest, ViewerThatDoesNotReadIsDroppedWhileOthersGetEverything) {
    std::atomic<int>& disconnected = m_disconnected;
    m_server.close();
    m_server.setHandlers({nullptr, [&](const QString&, ViewerKind) { ++disconnected; }});
    m_server.setBacklogLimit(64 * 1024);
    QString error;
    ASSERT_TRUE(m_server.listen(m_port, &error)) << error.toStdString();
    m_server.setHeader(QByteArray("H"));
    m_server.publish(packet('K', 8000, true));

    Viewer reader(m_port);
    Viewer stalled(m_port, kGet, 4096);
    ASSERT_TRUE(reader.ok() && stalled.ok());
    ASSERT_TRUE(waitFor([&] { return m_server.clientCount() == 2; }));

    constexpr int kPackets = 400; // 3.2 MB: far more than the stalled viewer's buffers hold
    std::thread feed([&] {
        for (int i = 0; i < kPackets; ++i) {
            m_server.publish(packet(uint8_t('a' + i % 26), 8000, false));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const std::string& got = reader.readBody(1 + 8000 * size_t(kPackets + 1));
    feed.join();
    EXPECT_EQ(got.size(), 1 + 8000 * size_t(kPackets + 1));
    EXPECT_FALSE(reader.closed());
    EXPECT_TRUE(waitFor([&] { return m_server.clientsDropped() == 1 && disconnected == 1; }));
    EXPECT_EQ(m_server.clientCount(), 1);
}

namespace {
const std::string kDescribe = "GET / HTTP/1.0\r\nUser-Agent: NSPlayer/4.1.0.3856\r\n"
                              "Pragma: xClientGUID={c77e7400-738a-11d2-9add-0020af0a3278}\r\n\r\n";
const std::string kPlay = "GET / HTTP/1.0\r\nUser-Agent: NSPlayer/4.1.0.3856\r\n"
                          "Pragma: xPlayStrm=1\r\n"
                          "Pragma: xClientGUID={c77e7400-738a-11d2-9add-0020af0a3278}\r\n\r\n";

std::string chunk(ChunkType type, uint32_t location, uint8_t flags, const std::string& payload) {
    const auto prefix = chunkPrefix(type, location, flags, payload.size());
    return std::string(prefix.begin(), prefix.end()) + payload;
}
} // namespace

// Windows Media clients: the describe request gets the header chunk and the connection ends;
// the play request gets the header chunk and the key-frame cache and live packets as data
// chunks numbered in the stream's order; a plain viewer beside them still gets bare packets.
TEST_F(StreamServerTest, WindowsMediaClientsGetTheFramedStreamBesidePlainViewers) {
    std::vector<std::pair<QString, ViewerKind>> joined;
    std::mutex joinedMutex;
    m_server.close();
    m_server.setHandlers({[&](const QString& a, ViewerKind k) {
                              std::lock_guard lock(joinedMutex);
                              joined.emplace_back(a, k);
                          },
                          nullptr});
    QString error;
    ASSERT_TRUE(m_server.listen(m_port, &error)) << error.toStdString();

    {
        Viewer early(m_port, kDescribe); // no header yet: nothing to describe
        ASSERT_TRUE(early.readToEnd());
        EXPECT_NE(early.head().find(" 503 "), std::string::npos) << early.head();
    }
    m_server.setHeader(QByteArray("HEADER"));
    m_server.publish(packet('a', 100, false)); // number 0, before any key frame
    m_server.publish(packet('K', 100, true));  // number 1
    m_server.publish(packet('b', 100, false)); // number 2

    Viewer describe(m_port, kDescribe);
    ASSERT_TRUE(describe.readToEnd()) << "the describe answer ends the connection";
    EXPECT_EQ(describe.readBody(0), chunk(ChunkType::Header, 0, 0x0C, "HEADER"));
    const std::string dHead = describe.head();
    EXPECT_NE(dHead.find("Content-Type: application/vnd.ms.wms-hdr.asfv1"), std::string::npos);
    EXPECT_NE(dHead.find("Pragma: client-id="), std::string::npos);
    EXPECT_NE(dHead.find("Pragma: features=\"broadcast\""), std::string::npos);
    EXPECT_NE(dHead.find("Content-Length: 18"), std::string::npos) << dHead;

    Viewer framed(m_port, kPlay);
    Viewer plain(m_port);
    std::string expected = chunk(ChunkType::Header, 0, 0x0C, "HEADER") +
                           chunk(ChunkType::Data, 1, 0, std::string(100, 'K')) +
                           chunk(ChunkType::Data, 2, 0, std::string(100, 'b'));
    EXPECT_EQ(framed.readBody(expected.size()), expected);
    EXPECT_NE(framed.head().find("Content-Type: application/x-mms-framed"), std::string::npos);
    EXPECT_NE(framed.head().find("Pragma: features=\"broadcast\""), std::string::npos);
    EXPECT_EQ(plain.readBody(206), "HEADER" + std::string(100, 'K') + std::string(100, 'b'));

    std::string live, plainLive;
    for (int i = 0; i < 20; ++i) {
        const std::string bytes(500 + size_t(i), char('0' + i % 10));
        auto p = std::make_shared<AsfPacket>();
        p->bytes.assign(bytes.begin(), bytes.end());
        m_server.publish(p);
        live += chunk(ChunkType::Data, uint32_t(3 + i), 0, bytes);
        plainLive += bytes;
    }
    EXPECT_EQ(framed.readBody(expected.size() + live.size()), expected + live);
    EXPECT_EQ(plain.readBody(206 + plainLive.size()),
              "HEADER" + std::string(100, 'K') + std::string(100, 'b') + plainLive);

    ASSERT_TRUE(waitFor([&] { return m_server.clientCount() == 2; }));
    std::lock_guard lock(joinedMutex);
    ASSERT_EQ(joined.size(), 2u) << "the describe request is no viewer";
    std::vector<ViewerKind> kinds;
    for (const auto& c : m_server.clients())
        kinds.push_back(c.kind);
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<ViewerKind>{ViewerKind::Player, ViewerKind::WindowsMedia}));
}

namespace {
// The chunks of a framed body: each is 4 bytes of type and length, then `length` bytes. A
// piece cut short at the end comes out as it is.
std::vector<std::string> chunksOf(const std::string& body) {
    std::vector<std::string> chunks;
    size_t at = 0;
    while (at < body.size()) {
        size_t size = body.size() - at;
        if (size >= 4)
            size = std::min<size_t>(size, 4 + (uint8_t(body[at + 2]) | uint8_t(body[at + 3]) << 8));
        chunks.push_back(body.substr(at, size));
        at += size;
    }
    return chunks;
}
} // namespace

// At close() a Windows Media viewer gets everything published before it, then the
// end-of-stream chunk, and then the connection ends; a plain viewer beside it is closed as
// before, with nothing framed; a Windows Media viewer that does not read holds close() up for a
// short grace at most.
TEST_F(StreamServerTest, CloseEndsWindowsMediaViewersWithTheEndOfStreamChunk) {
    std::atomic<int>& disconnected = m_disconnected;
    m_server.close();
    m_server.setHandlers({nullptr, [&](const QString&, ViewerKind) { ++disconnected; }});
    m_server.setBacklogLimit(64 * 1024 * 1024); // nobody is dropped for being behind
    QString error;
    ASSERT_TRUE(m_server.listen(m_port, &error)) << error.toStdString();
    m_server.setHeader(QByteArray("HEADER"));
    m_server.publish(packet('K', 100, true));

    Viewer framed(m_port, kPlay), plain(m_port), stalled(m_port, kPlay, 4096);
    ASSERT_TRUE(framed.ok() && plain.ok() && stalled.ok());
    ASSERT_TRUE(waitFor([&] { return m_server.clientCount() == 3; }));
    std::string framedBody = chunk(ChunkType::Header, 0, 0x0C, "HEADER") +
                             chunk(ChunkType::Data, 0, 0, std::string(100, 'K'));
    std::string plainBody = "HEADER" + std::string(100, 'K');
    ASSERT_EQ(framed.readBody(framedBody.size()), framedBody);
    ASSERT_EQ(plain.readBody(plainBody.size()), plainBody);

    // 3.2 MB, far more than the stalled viewer's buffers hold, published right before close():
    // much of it is still queued (a fan-out tick holds it back, or the socket is full).
    constexpr int kPackets = 400;
    for (int i = 0; i < kPackets; ++i) {
        const std::string bytes(8000, char('a' + i % 26));
        auto p = std::make_shared<AsfPacket>();
        p->bytes.assign(bytes.begin(), bytes.end());
        m_server.publish(p);
        framedBody += chunk(ChunkType::Data, uint32_t(1 + i), 0, bytes);
        plainBody += bytes;
    }
    std::thread framedReader([&] { framed.readToEnd(); });
    std::thread plainReader([&] { plain.readToEnd(); });
    const auto began = Clock::now();
    m_server.close();
    const auto took = Clock::now() - began;
    framedReader.join();
    plainReader.join();

    EXPECT_LT(took, std::chrono::milliseconds(1000 + 1500))
        << "a viewer that does not read holds close() for the grace time at most";
    EXPECT_EQ(disconnected, 3);
    const std::vector<uint8_t> endChunk = endOfStreamChunk();
    const std::string end(endChunk.begin(), endChunk.end());
    ASSERT_TRUE(framed.closed());
    const std::string& got = framed.readBody(0);
    const std::vector<std::string> chunks = chunksOf(got);
    ASSERT_FALSE(chunks.empty());
    EXPECT_TRUE(chunks.back() == end)
        << "the last chunk before the close ends the stream, not one of " << chunks.back().size()
        << " bytes starting " << chunks.back().substr(0, 2);
    EXPECT_EQ(chunks.size(), 1 + 1 + size_t(kPackets) + 1);
    EXPECT_TRUE(got == framedBody + end) << "everything published came before the end";

    ASSERT_TRUE(plain.closed());
    const std::string& plainGot = plain.readBody(0);
    EXPECT_EQ(plainGot, plainBody.substr(0, plainGot.size()))
        << "nothing framed for a plain viewer";

    ASSERT_TRUE(stalled.readToEnd()) << "the viewer that does not read is closed all the same";
    EXPECT_FALSE(stalled.readBody(0).ends_with(end));
}

namespace {
constexpr uint32_t kPreroll = 3100;

// Data packets of a stream at `fromMs` (stream clock): a video key frame, then video and audio
// frames, cut by the packetizer with their send and presentation times.
std::vector<AsfPacketPtr> timedPackets(int64_t fromMs, int frames) {
    std::vector<AsfPacketPtr> out;
    AsfPacketizer cutter(1024, kPreroll, [&](AsfPacketPtr p) { out.push_back(std::move(p)); });
    const std::vector<uint8_t> video(700, 0x11), audio(120, 0x22);
    for (int i = 0; i < frames; ++i) {
        const int64_t ms = fromMs + 40 * i;
        cutter.addFrame(1, true, i == 0, ms, video.data(), int(video.size()));
        cutter.addFrame(2, false, true, ms + 5, audio.data(), int(audio.size()));
    }
    cutter.flush();
    return out;
}

uint32_t dword(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
    return v;
}

void setDword(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
}

// The packets' bytes with the send time and every payload's presentation time counted from
// `baseMs` (the packetizer's layout: 14 bytes of packet header, payloads with 17-byte headers).
std::string rebased(const std::vector<AsfPacketPtr>& packets, uint32_t baseMs) {
    std::string out;
    for (const auto& p : packets) {
        std::string bytes(p->bytes.begin(), p->bytes.end());
        setDword(bytes, 7, dword(bytes, 7) - baseMs);
        size_t at = 14;
        for (int i = 0; i < (uint8_t(bytes[13]) & 0x3f); ++i) {
            setDword(bytes, at + 11, dword(bytes, at + 11) - baseMs);
            at += 17 + (uint8_t(bytes[at + 15]) | uint8_t(bytes[at + 16]) << 8);
        }
        out += bytes;
    }
    return out;
}

// Equal byte strings, or where they first differ (the bytes themselves would fill the screen).
::testing::AssertionResult sameBytes(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    return ::testing::AssertionFailure() << "got " << got.size() << " bytes, want " << want.size()
                                         << ", first difference at " << at;
}

std::string framed(const std::vector<AsfPacketPtr>& packets, uint32_t firstNumber,
                   const std::string& bytes) {
    std::string out;
    size_t at = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        out += chunk(ChunkType::Data, firstNumber + uint32_t(i), 0,
                     bytes.substr(at, packets[i]->bytes.size()));
        at += packets[i]->bytes.size();
    }
    return out;
}

} // namespace

// A viewer who joins a running stream gets its times counted from its first packet (send time 0,
// presentation times from the preroll on, as at the start of a broadcast), plain and framed, and
// so does each later joiner from its own first packet; a viewer there from the start gets the
// packets as they are, and the packets themselves, shared by all viewers (and the archive), are
// never changed.
TEST_F(StreamServerTest, LateViewersGetTimesFromTheirFirstPacket) {
    auto concat = [](std::initializer_list<std::vector<AsfPacketPtr>> parts) {
        std::vector<AsfPacketPtr> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    m_server.setHeader(QByteArray("HEADER"));
    const auto start = timedPackets(0, 10);
    const auto at40 = timedPackets(40000, 10); // each begins with a key frame
    const auto at40more = timedPackets(40400, 10);
    const auto at80 = timedPackets(80000, 10);
    const auto at80more = timedPackets(80400, 10);
    std::vector<std::vector<uint8_t>> before;
    for (const auto& p : concat({start, at40, at40more, at80, at80more}))
        before.push_back(p->bytes);

    for (const auto& p : start)
        m_server.publish(p);
    Viewer early(m_port);
    ASSERT_TRUE(early.ok());
    ASSERT_TRUE(waitFor([&] { return m_server.clientCount() == 1; }));
    for (const auto& p : at40)
        m_server.publish(p);
    Viewer plain(m_port);
    Viewer windowsMedia(m_port, kPlay);
    ASSERT_TRUE(plain.ok() && windowsMedia.ok());
    ASSERT_TRUE(waitFor([&] { return m_server.clientCount() == 3; }));
    for (const auto& p : concat({at40more, at80}))
        m_server.publish(p);
    Viewer later(m_port);
    ASSERT_TRUE(later.ok());
    ASSERT_TRUE(waitFor([&] { return m_server.clientCount() == 4; }));
    for (const auto& p : at80more)
        m_server.publish(p);

    const auto from40 = concat({at40, at40more, at80, at80more});
    const std::string bytes40 = rebased(from40, 40000);
    EXPECT_EQ(dword(bytes40, 7), 0u) << "send time of the first packet";
    EXPECT_EQ(dword(bytes40, 14 + 11), kPreroll) << "presentation time of its key frame";
    EXPECT_TRUE(sameBytes(plain.readBody(6 + bytes40.size()), "HEADER" + bytes40));
    const std::string head = chunk(ChunkType::Header, 0, 0x0C, "HEADER");
    const std::string framed40 = framed(from40, uint32_t(start.size()), bytes40);
    EXPECT_TRUE(sameBytes(windowsMedia.readBody(head.size() + framed40.size()), head + framed40));
    const std::string bytes80 = rebased(concat({at80, at80more}), 80000);
    EXPECT_EQ(dword(bytes80, 7), 0u);
    EXPECT_TRUE(sameBytes(later.readBody(6 + bytes80.size()), "HEADER" + bytes80));

    const std::string unchanged = rebased(concat({start, from40}), 0);
    EXPECT_TRUE(sameBytes(early.readBody(6 + unchanged.size()), "HEADER" + unchanged));
    const auto all = concat({start, from40});
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i]->bytes, before[i]) << "packet " << i << " changed";
}

namespace {
std::shared_ptr<const std::vector<uint8_t>> picture(char fill, size_t size) {
    return std::make_shared<const std::vector<uint8_t>>(size, uint8_t(fill));
}
std::string part(char fill, size_t size) {
    return "--tavipicture\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(size) +
           "\r\n\r\n" + std::string(size, fill) + "\r\n";
}
const std::string kLive = "GET /live.mjpg HTTP/1.1\r\nUser-Agent: Mozilla/5.0\r\n\r\n";
const std::string kSnapshot = "GET /snapshot.jpg HTTP/1.1\r\n\r\n";
} // namespace

// Browsers: pictures are asked for only while a browser watches or a snapshot waits; every
// browser viewer gets each picture as a part of the multipart answer and no stream data; a
// snapshot is the newest picture when fresh, else the next one.
TEST_F(StreamServerTest, BrowsersGetPicturesOnlyWhileTheyWatch) {
    m_server.setHeader(QByteArray("HEADER"));
    m_server.publish(packet('K', 100, true));
    EXPECT_FALSE(m_server.wantsPictures());

    {
        Viewer snap(m_port, kSnapshot); // no picture yet: it waits for the next one
        ASSERT_TRUE(waitFor([&] { return m_server.wantsPictures(); }));
        m_server.publishPicture(picture('J', 300));
        ASSERT_TRUE(snap.readToEnd());
        EXPECT_EQ(snap.readBody(0), std::string(300, 'J'));
        EXPECT_NE(snap.head().find("Content-Type: image/jpeg"), std::string::npos);
        EXPECT_NE(snap.head().find("Cache-Control: no-store"), std::string::npos);
        EXPECT_NE(snap.head().find("Content-Length: 300"), std::string::npos);
    }
    ASSERT_TRUE(waitFor([&] { return !m_server.wantsPictures(); }));
    {
        Viewer fresh(m_port, kSnapshot); // the picture is fresh: answered at once
        ASSERT_TRUE(fresh.readToEnd());
        EXPECT_EQ(fresh.readBody(0), std::string(300, 'J'));
    }

    Viewer a(m_port, kLive), b(m_port, kLive);
    ASSERT_TRUE(waitFor([&] { return m_server.clientCount() == 2 && m_server.wantsPictures(); }));
    m_server.publish(packet('x', 50, false)); // stream data is not theirs
    m_server.publishPicture(picture('P', 1000));
    m_server.publishPicture(picture('Q', 2000));
    // Joined while the first picture was fresh: each starts with it.
    const std::string expected = part('J', 300) + part('P', 1000) + part('Q', 2000);
    EXPECT_EQ(a.readBody(expected.size()), expected);
    EXPECT_EQ(b.readBody(expected.size()), expected);
    EXPECT_NE(a.head().find("Content-Type: multipart/x-mixed-replace; boundary=tavipicture"),
              std::string::npos);
    for (const auto& c : m_server.clients())
        EXPECT_EQ(c.kind, ViewerKind::Browser);
}

// A browser viewer that stops reading is dropped like a stream viewer; the others go on.
TEST_F(StreamServerTest, SlowBrowserViewerIsDroppedAndCountsAgainstTheCap) {
    m_server.close();
    m_server.setBacklogLimit(64 * 1024);
    m_server.setConnectionLimits(2, 0);
    QString error;
    ASSERT_TRUE(m_server.listen(m_port, &error)) << error.toStdString();
    Viewer reader(m_port, kLive);
    Viewer stalled(m_port, kLive, 4096);
    ASSERT_TRUE(waitFor([&] { return m_server.clientCount() == 2; }));
    Viewer third(m_port); // a stream viewer beyond the cap
    ASSERT_TRUE(third.readToEnd());
    EXPECT_NE(third.head().find(" 503 "), std::string::npos);

    size_t total = 0;
    for (int i = 0; i < 300; ++i) {
        m_server.publishPicture(picture(char('a' + i % 26), 10000));
        total += part('a', 10000).size();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(reader.readBody(total).size(), total);
    EXPECT_TRUE(waitFor([&] { return m_server.clientsDropped() == 1; }));
    EXPECT_EQ(m_server.clientCount(), 1);
}
