#pragma once

#include "platform/media/ffmpeg_util.h"
#include "platform/media/live_avc_encoding.h"
#include "platform/media/media_statistics.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The push to an RTMP ingest beside the local stream: the session's H.264 + AAC encoding
// (live_avc_encoding.h, shared with the browsers' stream) muxed as FLV and sent by FFmpeg's
// RTMP output. The push takes the encoding's packets while it is connected, so the encoding
// runs for it only then.
//
// A thread of its own, the sender, connects, writes and reconnects. The sender's backlog holds
// whole groups of pictures: when the ingest is slower than the stream, the queued groups are
// dropped at the next key frame, so the local stream and the recording never wait for the
// ingest. A lost or refused connection is tried again after 1, 2, 4 … 30 s (or the config's
// retry schedule).
//
// Threads: open/start/stop/statistics on the owner thread; the encoding's packets come on its
// thread (non-blocking). The handler runs on the sender thread.
namespace media {

enum class PushEvent : int {
    Connecting = 1, // an attempt begins (text: the address without its key)
    Live = 2,       // the ingest took the stream
    Lost = 3,       // a live connection broke off (text: why)
    Refused = 4,    // an attempt failed: address, ingest or key refused (text: why)
};

// Milliseconds to wait before attempt n (1-based) after a failure.
using PushRetrySchedule = std::function<int(int attempt)>;

struct PushConfig {
    QString url; // rtmp[s]://host[:port]/application/key
    // Empty: PushOutput::retryDelaySeconds. The handler is told the wait in whole seconds,
    // rounded up.
    PushRetrySchedule retrySchedule;
};

class PushOutput {
public:
    // event: PushEvent; retrySeconds: when the next attempt follows (Lost, Refused).
    using Handler = std::function<void(int event, const QString& text, int retrySeconds)>;

    PushOutput();
    ~PushOutput();
    PushOutput(const PushOutput&) = delete;
    PushOutput& operator=(const PushOutput&) = delete;

    void setHandler(Handler h) { m_handler = std::move(h); }
    // Takes the encoding's packets (before the encoding starts); false with *text when the
    // address cannot be used or the encoding is not open.
    bool open(const PushConfig& config, LiveAvcEncoding& encoding, QString* text);
    void start();
    // Ends the connection and both threads. A live connection ends cleanly: the packet being
    // written, the FLV trailer and the unpublish messages (FCUnpublish, deleteStream) get up to
    // 2 s, then the connection is dropped; a connection still being made is given up at once.
    void stop();

    PushStatistics statistics() const;

    // Connects to an ingest and takes the publish permission without sending a stream, then
    // leaves: the configuration window's test. Blocks up to timeoutMs (any thread); *report
    // says what happened, without the key.
    static bool probe(const QString& url, int timeoutMs, QString* report);

    // Back-off before attempt n (1-based) after a failure: 1, 2, 4 … 30 s.
    static int retryDelaySeconds(int attempt);

private:
    struct Packet {
        PacketPtr packet;
        bool video;
        bool key;
        int64_t ms; // stream time
    };
    void sendLoop();
    void take(const LivePacket& p);
    void enqueue(Packet p);
    bool connect(AVFormatContext** out, QString* why);
    void disconnect(AVFormatContext*& oc, bool clean);
    int retryDelayMs(int attempt) const;
    bool waitRetry(int ms);
    void setState(PushState s);
    void notify(PushEvent e, const QString& text, int retry);
    static int interruptCallback(void* self);

    PushConfig m_config;
    Handler m_handler;
    QString m_redacted;
    LiveAvcEncoding* m_encoding = nullptr;
    const AVCodecContext* m_video = nullptr; // the encoding's encoders
    const AVCodecContext* m_audio = nullptr;

    std::thread m_sender;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_live{false};
    std::atomic<int64_t> m_ioDeadline{0};   // monotonic ms; a blocking call past it is ended
    std::atomic<bool> m_ioExpired{false};   // the deadline ended a call
    std::atomic<int64_t> m_stopDeadline{0}; // monotonic ms: a stopping connection's last moment
    std::atomic<bool> m_connected{false};   // the sender holds a live connection

    std::mutex m_outMutex; // packets out, retry wait
    std::condition_variable m_outWake;
    std::deque<Packet> m_out;
    bool m_needKey = true; // video waits for a key frame (new connection, dropped groups)

    mutable std::mutex m_statsMutex;
    PushStatistics m_stats;
    std::deque<std::pair<int64_t, uint64_t>> m_rateWindow; // (monotonic ms, bytes)
};

} // namespace media
