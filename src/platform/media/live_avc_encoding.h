#pragma once

#include "platform/media/ffmpeg_util.h"
#include "platform/media/media_statistics.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The session's H.264 + AAC encoding, made once for everyone who takes it: the push to an RTMP
// ingest (push_output.h) and the browsers' fragmented MP4 (fmp4_packager.h). The pictures and
// the sound the session hands in (after the filters, at the profile's size and sample rate) are
// encoded by libx264 (veryfast, zero latency, no B-frames) and FFmpeg's AAC encoder.
//
// Key frames come by time: the first picture of a run and then the first picture a second
// (kKeyFrameIntervalMs) after the last key frame, whatever the real frame rate, so a browser
// joining the stream or a new HLS segment never waits longer than that.
//
// It encodes only while a consumer wants its packets (the push while connected, the browsers
// while one watches): frames handed in meanwhile are dropped without being copied, and every
// consumer hears stopped() when a run ends. When the first consumer wants them again a new run
// begins: every consumer hears restarted(), the run's first picture is a key frame and the
// sound starts afresh.
//
// Times: video pts count frame slots of the profile's rate (time base 1000/frameRate, the
// capture stamp rounded to its slot, never two pictures in one slot); audio pts count samples.
// Both start at the session's start (the engine clock minus clockBaseMs), so they line up.
//
// Threads: open/addConsumer/start/stop on the owner thread, consumers before start();
// videoFrame/audioFrame on the capture threads (thread-safe, non-blocking); requestKeyFrame()
// and statistics() from any thread. The encoding thread calls the consumers' restarted() and
// packet(); their wanted() is called from any of these threads and must be cheap.
namespace media {

struct LiveEncodingConfig {
    bool video = false;
    int width = 0, height = 0;
    int frameRate = 15000; // thousandths per second
    int videoBitrate = 0;  // bit/s
    bool audio = false;
    int sampleRate = 0, channels = 0; // of the frames handed in
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_FLTP;
    int audioBitrate = 0;    // bit/s; 0: 32 kbit/s per channel
    int64_t clockBaseMs = 0; // engine clock of the frames' stamps
};

// One encoded packet as a consumer sees it (valid during the call only; clone to keep).
struct LivePacket {
    const AVPacket* packet = nullptr; // times in the codec's time base
    bool video = false;
    bool key = false;
    int64_t ms = 0; // decoding time in ms of the session
};

class LiveAvcEncoding {
public:
    static constexpr int64_t kKeyFrameIntervalMs = 1000;

    struct Consumer {
        std::function<bool()> wanted;                  // any thread
        std::function<void()> restarted;               // encoding thread: a run begins
        std::function<void(const LivePacket&)> packet; // encoding thread
        std::function<void()> stopped;                 // encoding thread: the run has ended
    };

    LiveAvcEncoding() = default;
    ~LiveAvcEncoding();
    LiveAvcEncoding(const LiveAvcEncoding&) = delete;
    LiveAvcEncoding& operator=(const LiveAvcEncoding&) = delete;

    // Opens the encoders; false with *text when neither can be opened (no libx264, no AAC) or
    // nothing is to be encoded.
    bool open(const LiveEncodingConfig& config, QString* text);
    void addConsumer(Consumer consumer);
    void start();
    void stop();

    void videoFrame(const AVFrame* frame, int64_t stampMs);
    void audioFrame(const AVFrame* frame, int64_t stampMs);
    // The next picture becomes a key frame (a consumer's new connection).
    void requestKeyFrame() { m_forceKey = true; }

    // The encoders (for their parameters: size, time base, extradata); nullptr when absent.
    const AVCodecContext* videoCodec() const { return m_video.get(); }
    const AVCodecContext* audioCodec() const { return m_audio.get(); }
    bool isOpen() const { return m_video || m_audio; }
    LiveEncodingStatistics statistics() const;

private:
    struct Timed {
        FramePtr frame;
        int64_t stamp;
    };

    bool wanted() const;
    void run();
    void restart();
    void encodeVideo(AVFrame* frame, int64_t stamp);
    void encodeAudio(const AVFrame* frame, int64_t stamp);
    void drain(AVCodecContext* c, bool video);
    bool openAudioEncoder(QString* text);

    LiveEncodingConfig m_config;
    std::vector<Consumer> m_consumers;
    CodecContextPtr m_video;
    CodecContextPtr m_audio;
    const AVCodec* m_audioCodec = nullptr;
    int m_audioRate = 0; // the AAC encoder's sample rate
    SwrPtr m_resampler;
    AVAudioFifo* m_fifo = nullptr;
    int64_t m_fifoPts = -1;     // audio pts (samples) of the fifo's first sample
    int64_t m_nextAudioPts = 0; // end of the sound sent to the AAC encoder (samples)
    int64_t m_lastVideoSlot = -1;
    int64_t m_lastKeyMs = -1; // stream time of the last key frame
    int64_t m_startStamp = 0;
    bool m_running = false; // encoding thread: a run is on

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_forceKey{false};

    std::mutex m_inMutex; // frames in
    std::condition_variable m_inWake;
    std::deque<Timed> m_videoIn, m_audioIn;

    mutable std::mutex m_statsMutex;
    LiveEncodingStatistics m_stats;
};

} // namespace media
