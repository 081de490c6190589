#pragma once

#include "platform/media/asf_format.h"
#include "platform/media/mp4_piece.h"
#include "platform/media/request_head.h"
#include "platform/media/viewer_request.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// HTTP broadcast of one live ASF stream on a port of every interface. A GET is answered with
// "Content-Type: video/x-ms-asf", the stream header and then the data from the packet that
// starts the latest video key frame (kept in a cache), so a viewer can join at any moment.
// A Windows Media client (see parseViewerRequest) gets the framed form instead: its describe
// request the header as header chunks, its play request the header chunks and then each packet
// as a data chunk, and at close() the end-of-stream chunk, so the player ends cleanly instead
// of seeing a broken connection. A data chunk's 12 framing bytes are made once per packet and sent
// beside the packet's shared bytes (scatter-gather), so framing copies no packet data per viewer.
// Each viewer gets the stream's times counted from its own first packet, as if the broadcast had
// begun there: a player that joins late then sees send and presentation times from zero like at
// the start (VLC takes the first send time as the position it plays at, so its stop and run
// times and its time display would otherwise count from the broadcast's start). A viewer's first
// packet is the key frame that starts the cache, so all who join while one key frame is the
// latest share their times: a packet is copied with its times rewritten (its send time, each
// payload's presentation time) once for each such group of viewers, and the group shares the
// copy; the copies of the cache are kept for the group that is joining now. Viewers whose first
// packet was sent at time 0 (from the start) get the packets themselves.
// A viewer whose unsent data grows past the backlog limit is dropped; nothing waits for it.
// Viewers share the packets' buffers. New data goes out to all viewers at most once per fan-out
// tick: when packets come further apart than the tick, each goes out at once; when they come
// faster, the packets of one tick leave in one send per viewer. A joiner gets the header and the
// key-frame cache at once.
//
// Browsers: GET /live.mjpg is answered with "multipart/x-mixed-replace" JPEG pictures, each
// picture published (publishPicture) made once and shared by every such viewer; these viewers
// count against the viewer cap and are dropped like slow stream viewers. GET /snapshot.jpg gets
// the newest picture when it is under a second old, else the next one published (or a 503 when
// none comes within 10 s), with "Cache-Control: no-store". wantsPictures() tells the encoder
// whether anyone waits for pictures, so none are made without a browser viewer. Pictures may be
// read by pages of any origin (Access-Control-Allow-Origin: *): they are what every viewer sees.
//
// Browsers' video with sound (stream_server_browser.cpp): the session's H.264 + AAC as
// fragmented MP4 (publishMp4), each fragment made once and shared by every viewer like the ASF
// packets. GET /live.mp4 is one endless fragmented MP4: the initialization segment, the
// fragments from the newest key frame on (kept like the key-frame cache), then each new
// fragment as it comes (sent at once, not held for the fan-out tick), for a page that feeds it
// to Media Source Extensions; these viewers count against the viewer cap and are dropped like
// slow stream viewers. GET /live.m3u8 is an HLS playlist (version 7) of the last
// kHlsSegments complete segments, each one group of pictures (about a second) from a key
// frame on, numbered from 1; GET /hls/init.mp4 and /hls/N.m4s serve the initialization
// segment and segment N from memory (404 when N is no longer or not yet kept). Until
// kHlsMinSegments segments are complete a playlist request waits for them (10 s at most,
// then 503). HLS players make a request per segment, so an HLS viewer is an address (as counted per
// address above) that fetched a segment within the last hlsViewerWindowMs(): it connects with its
// first segment request and disconnects when it has fetched none for that long; it counts against
// the viewer cap (a segment request from a new address at the cap gets 503), and several players
// behind one address count as one. wantsVideo() tells the encoding whether anyone watches this way
// (an MP4 viewer, an HLS viewer, or a playlist request within that window), so nothing is encoded
// for browsers without one. Everything of it may be read by pages of any origin.
//
// A request is served once it is complete, even when the peer has already shut down its
// sending side; end-of-input from a viewer that streams is ignored (it goes when a send fails).
//
// Connection limits keep the server below the process's descriptor limit (soft RLIMIT_NOFILE,
// read at listen()). With L that limit and reserve = clamp(L / 4, 32, 1024) descriptors left to
// the rest of the program, budget = L - reserve:
//   viewers  = min(4000, budget * 3 / 4)  streaming at once; a further complete request is
//                                         answered "503 Service Unavailable" and closed;
//   requests = min(256, budget / 4)       accepted connections without a complete request yet
//                                         (the first byte must come within 2 s, the whole
//                                         request within 10 s); at the cap the listening
//                                         socket is not watched, so further connections wait
//                                         in the kernel's queue until a slot frees.
// At L = 20000: 4000 viewers and 256 requests; at L = 1024: 576 and 192; at L = 64: 24 and 8.
// Of the request slots one address (an IPv4 address, or the /64 network of an IPv6 address)
// holds kMaxWaitingPerAddress (32) at most; a further connection from it is closed at once,
// unanswered (counted by refusedAtAddressLimit()). A real player or browser sends its request right
// after connecting, so its connections wait a round trip; a household behind one NAT waits with a
// few at a time (a browser opens six per server at most, some of them ahead of use), far below the
// limit. A flooder from one address thus holds 32 of the 256 slots, each for 2 s when silent,
// and everyone else is served meanwhile. Below 64 slots (L under about 350) one address can still
// fill them; the first-byte deadline then frees them every 2 s.
// Several servers in one process share L, so accept() can still run out of descriptors
// (EMFILE, ENFILE) or memory: the listening socket is then left alone until one of this
// server's connections closes or a second has passed, instead of being retried at once.
//
// Threads: setHandlers(), setBacklogLimit(), setFanoutTick() and setConnectionLimits() before
// listen() (the server thread reads them unguarded). listen(), close(), isListening() and port()
// on one owner thread (the engine's GUI thread). setHeader() and publish() from any thread, also
// while close() runs (the encoding thread publishes); while the server is closed they are
// dropped. clients(), clientCount(), the limits and the counters from any thread. The server runs
// its own thread with epoll; the handlers are called on that thread, and by close() on the caller's
// thread for the viewers still connected.
namespace media {

struct ClientInfo {
    QString address;
    int64_t connectedAtMs = 0; // milliseconds since the epoch
    ViewerKind kind = ViewerKind::Player;
};

class StreamServer {
public:
    struct Handlers {
        std::function<void(const QString& address, ViewerKind kind)> connected;
        std::function<void(const QString& address, ViewerKind kind)> disconnected;
    };

    ~StreamServer();

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }
    // Unsent bytes allowed per viewer before it is dropped.
    void setBacklogLimit(size_t bytes) { m_backlogLimit = bytes; }
    // Shortest time between two sends of live data to the viewers (0: send every packet at once).
    void setFanoutTick(int ms) { m_fanoutTickMs = ms; }
    // Viewers and pending requests allowed at once; 0 takes the default derived from the
    // descriptor limit at listen() (see above).
    void setConnectionLimits(int viewers, int requests);
    struct Limits {
        int viewers = 0;
        int requests = 0;
    };
    // The default limits for a descriptor limit.
    static Limits defaultLimits(uint64_t descriptorLimit);
    // Opens the port (all interfaces, IPv6 and IPv4) and starts serving. False with a text when
    // the port cannot be opened (in use, no permission).
    bool listen(int port, QString* error);
    // The stream header; viewers get it before any data.
    void setHeader(const QByteArray& header);
    void publish(AsfPacketPtr packet);
    // One JPEG picture of the stream for browser viewers and snapshot requests.
    void publishPicture(std::shared_ptr<const std::vector<uint8_t>> jpeg);
    // True while a browser viewer or a snapshot request waits for pictures.
    bool wantsPictures() const { return m_pictureDemand > 0; }
    // The browsers' fragmented MP4: its initialization segment, content type (with the codecs)
    // and the HLS target duration in seconds; before listen(). Without it /live.mp4 and the
    // HLS paths are answered 503.
    void setMp4Stream(std::vector<uint8_t> init, std::string contentType, int targetSeconds);
    // A fragment or a restart of the fragmented MP4 (any thread, like publish()).
    void publishMp4(Mp4Piece piece);
    // True while a browser watches /live.mp4 or HLS, or asked for the playlist lately.
    bool wantsVideo() const { return m_videoDemand > 0; }
    int mp4Viewers() const { return m_mp4ViewerCount; }
    int hlsViewers() const { return m_hlsViewerCount; }
    // Segments a playlist lists: three target durations, the least HLS allows for a live
    // stream (players begin that far from its end, Chromium's own player at its first segment,
    // and fails on fewer); until as many are complete a playlist request waits.
    static constexpr int kHlsSegments = 3;
    static constexpr int kHlsMinSegments = kHlsSegments;
    // How long after its last segment request an address still counts as an HLS viewer.
    int64_t hlsViewerWindowMs() const;
    // Stops serving and disconnects every viewer (the disconnected handler runs for each). A
    // Windows Media viewer first gets what was published before and then the end-of-stream
    // chunk, and is closed once it has taken them; one that does not within a second is
    // closed all the same. Plain and browser viewers are closed at once.
    void close();

    bool isListening() const { return m_listenFd >= 0; }
    int port() const { return m_port; }
    QList<ClientInfo> clients() const;
    int clientCount() const;
    uint64_t bytesSent() const { return m_bytesSent; }
    uint64_t clientsDropped() const { return m_dropped; }
    // Limits in force (set at listen()).
    int maxViewers() const { return m_maxViewers; }
    int maxPendingRequests() const { return m_maxRequests; }
    // Connections accepted whose request is not complete or that are being refused.
    int pendingRequests() const { return m_pending; }
    // Complete requests answered 503 because maxViewers() viewers were streaming.
    uint64_t clientsRefused() const { return m_refused; }
    // Connections one address may keep waiting for their request (see above).
    static constexpr int kMaxWaitingPerAddress = 32;
    // Connections closed at once because their address had kMaxWaitingPerAddress waiting.
    uint64_t refusedAtAddressLimit() const { return m_refusedAtAddressLimit; }

private:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
    struct Chunk {
        Bytes data;
        size_t offset = 0;
    };
    struct Client {
        int fd = -1;
        QString address;
        std::string addressKey; // what the limit per address counts by
        int64_t connectedAtMs = 0;
        int64_t acceptedMs = 0; // monotonic
        int64_t deadlineMs = 0;
        bool waiting = false; // for its request, counted against its address
        bool streaming = false;
        bool framed = false; // Windows Media client: data chunks
        ViewerKind kind = ViewerKind::Player;
        bool waitingForKey = false;
        bool timed = false;             // timeBaseMs is set (by the first packet queued)
        uint32_t timeBaseMs = 0;        // send time of the viewer's first packet
        bool waitingForPicture = false; // a snapshot request
        bool closeWhenSent = false;
        bool wantWrite = false;
        bool inputClosed = false;        // the peer shut down its sending side
        bool waitingForPlaylist = false; // an HLS playlist request before the first segment
        RequestHead request;
        std::deque<Chunk> queue;
        size_t queued = 0;
    };
    struct Item {
        Bytes data;
        bool header = false;
        bool key = false;
        bool picture = false;
        AsfPacketPtr packet = nullptr; // of a data packet: where its times are
        bool mp4 = false; // a piece of the fragmented MP4 (key: it starts a group)
        bool mp4Restart = false;
        int64_t startMs = 0;
        int64_t durationMs = 0;
    };
    struct HlsSegment {
        uint64_t number = 0;
        std::vector<Bytes> parts; // its fragments
        size_t bytes = 0;
        int64_t startMs = 0; // media time
        int64_t durationMs = 0;
    };
    struct HlsViewer {
        QString address;
        int64_t connectedAtMs = 0; // since the epoch
        int64_t lastMs = 0;        // monotonic, of its last segment request
    };
    // A packet with its data-chunk framing (made once on the server thread), and its copies with
    // the times counted from a viewer's first packet, by that packet's send time.
    struct Framed {
        Bytes frame;
        Bytes data;
        AsfPacketPtr packet;
        std::unordered_map<uint32_t, Bytes> copies;
    };

    void run();
    void endStreams(); // at close(): Windows Media viewers get the end-of-stream chunk
    void accept();
    void drainInbox();
    // A client's epoll events: a hang-up or an error removes it, else it reads, then writes.
    void onClientEvent(Client* c, uint32_t ev);
    void onReadable(Client* c);
    void startStreaming(Client* c, const ViewerRequest& request);
    void describe(Client* c);
    void snapshot(Client* c);
    void sendSnapshot(Client* c);
    void sendPicture(Client* c);
    void enqueuePacket(Client* c, Framed& p);
    static Bytes bytesFor(Framed& p, uint32_t timeBaseMs);
    void refuse(Client* c, const char* response, size_t size);
    void enqueue(Client* c, const Bytes& b);
    void fanout(); // sends what the streaming viewers have queued, drops those too far behind
    bool flush(Client* c); // false when the client is gone
    void setWantWrite(Client* c, bool on);
    void stopReading(Client* c);
    void stopWaiting(Client* c); // the request is complete, or the connection goes
    void watch(Client* c);
    void watchListener(bool on);
    void updateAccepting(int64_t now);
    void remove(Client* c, bool announce);
    void updateSnapshot();
    // Browsers' video (stream_server_browser.cpp).
    bool serveBrowserVideo(Client* c, const ViewerRequest& request); // HLS paths
    void startMp4(Client* c);
    void onMp4Item(const Item& item);
    void completeSegment();
    void answerPlaylist(Client* c);
    void answer(Client* c, const std::vector<Bytes>& parts);
    void dropStaleVideo(int64_t now);
    void resetMp4Run();
    void browserTick(int64_t now);
    void browserClientGone(Client* c);
    void addHlsViewers(QList<ClientInfo>& list) const;
    void closeBrowserVideo();
    void updateVideoDemand(int64_t now);

    Handlers m_handlers;
    size_t m_backlogLimit = 4 * 1024 * 1024;
    int m_fanoutTickMs = 200;
    Limits m_limitSetting; // 0: default
    int m_listenFd = -1;
    int m_epollFd = -1;
    int m_wakeFd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    std::mutex m_inboxMutex; // m_inbox, and m_wakeFd for setHeader()/publish()
    std::vector<Item> m_inbox;

    // Server thread only.
    std::vector<std::unique_ptr<Client>> m_clients;
    Bytes m_header;
    Bytes m_framedHeader;         // m_header as header chunks
    uint32_t m_packetNumber = 0;  // of the next data chunk since the header
    uint32_t m_clientId = 0;      // last Windows Media client id given out
    std::vector<Framed> m_gop;    // packets since the latest key frame
    uint32_t m_gopTimeBaseMs = 0; // send time of that key frame's packet
    size_t m_gopBytes = 0;
    bool m_gopValid = false;
    int64_t m_lastFanoutMs = 0;
    bool m_fanoutDue = false; // live data queued and not yet sent
    bool m_listenerWatched = false;
    int64_t m_acceptRetryMs = 0; // accept() ran short of descriptors: not before this time
    int m_open = 0;              // connections open
    int m_streaming = 0;         // of them viewers
    Bytes m_picture;             // newest JPEG picture
    Bytes m_picturePart;         // its multipart header
    int64_t m_pictureMs = 0;     // when it came
    int m_pictureViewers = 0;    // browser viewers and snapshot requests waiting
    std::unordered_map<std::string, int> m_waitingByAddress; // waiting connections by address key
    // Browsers' video: the stream's description (set before listen()), then server thread only.
    Bytes m_mp4Init;
    std::string m_mp4Type;
    int m_hlsTargetSeconds = 1;
    std::vector<Bytes> m_mp4Group; // fragments since the newest key frame
    size_t m_mp4GroupBytes = 0;
    bool m_mp4GroupValid = false;
    int64_t m_mp4LastMs = 0;           // when the newest fragment came (monotonic)
    std::deque<HlsSegment> m_segments; // complete, oldest first
    HlsSegment m_segment;              // being filled
    bool m_segmentOpen = false;
    uint64_t m_nextSegment = 1;     // (players such as Chromium take 0 for no number)
    uint64_t m_discontinuities = 0; // restarts that cut the segments' times
    Bytes m_playlist;               // the answer to a playlist request, made per segment
    std::unordered_map<std::string, HlsViewer> m_hlsViewers; // by address key
    int m_mp4Streaming = 0;
    int m_playlistWaiters = 0;
    int64_t m_lastPlaylistMs = -1000000; // monotonic

    mutable std::mutex m_snapshotMutex;
    QList<ClientInfo> m_snapshot;
    std::atomic<uint64_t> m_bytesSent{0};
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<uint64_t> m_refused{0};
    std::atomic<uint64_t> m_refusedAtAddressLimit{0};
    std::atomic<int> m_maxViewers{0};
    std::atomic<int> m_maxRequests{0};
    std::atomic<int> m_pending{0};
    std::atomic<int> m_pictureDemand{0};
    std::atomic<int> m_videoDemand{0};
    std::atomic<int> m_mp4ViewerCount{0};
    std::atomic<int> m_hlsViewerCount{0};
};

} // namespace media
