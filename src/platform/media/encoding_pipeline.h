#pragma once

#include "platform/media/archive_writer.h"
#include "platform/media/asf_format.h"
#include "platform/media/fmp4_packager.h"
#include "platform/media/frame_sink.h"
#include "platform/media/jpeg_encoder.h"
#include "platform/media/live_avc_encoding.h"
#include "platform/media/media_profile.h"
#include "platform/media/media_statistics.h"
#include "platform/media/push_output.h"
#include "platform/media/stream_server.h"

#include <QMap>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One encoding session: the video and audio encoders of the profile, the merge of both streams
// by time, the ASF packets, the HTTP broadcast and the archive file. The sources hand frames in
// through FrameSink (their threads); the session's own thread encodes and distributes. Beside
// it the same frames go to the H.264 + AAC encoding (live_avc_encoding.h), which runs only
// while the push or a browser's video (fragmented MP4 and HLS on the same port) takes it.
//
// Threads: open/start/stop and the setters/getters are called by the engine on its owner
// thread (the GUI thread). The handlers run on the encoding thread (archive state at a limit,
// errors) or the server thread (viewers), and on the owner thread inside start() (archive
// running) and stop() (archive stopped, viewers still connected): the engine forwards every
// handler call queued, so it never depends on which thread raised it.
namespace media {

struct SessionConfig {
    MediaProfile profile;
    bool video = false;
    bool audio = false;
    int width = 0; // encoding size, even
    int height = 0;
    int port = 0;
    QMap<QString, QString> metadata; // title, author, copyright, comment, rating
    bool archive = false;
    QString archivePath;
    int64_t archiveDurationLimitMs = 0;
    int64_t archiveSizeLimitBytes = 0;
    int64_t clockBaseMs = 0;             // engine clock of the sources' stamps
    QString pushUrl;                     // RTMP ingest with its key; empty: no push
    int pushVideoBitrate = 0;            // bit/s; 0: the profile's video bitrate
    PushRetrySchedule pushRetrySchedule; // empty: the push's own back-off
};

class EncodingPipeline : public FrameSink {
public:
    struct Handlers {
        std::function<void(int state)> archiveState; // ArchiveState values
        std::function<void(uint32_t code, const QString& text)> error;
        std::function<void(const QString& address, ViewerKind kind)> clientConnected;
        std::function<void(const QString& address, ViewerKind kind)> clientDisconnected;
        PushOutput::Handler push; // PushEvent values (sender thread, or open())
        std::function<void(const QString& text)> notice; // open(): a Debug-worthy fact
    };

    ~EncodingPipeline() override;

    void setHandlers(Handlers h) { m_handlers = std::move(h); }
    // Opens the encoders, builds the header, opens the port and the archive. On failure *code
    // and *text say why and nothing is left open.
    bool open(const SessionConfig& config, uint32_t* code, QString* text);
    void start();
    // Flushes the encoders, closes the archive (archive state 3) and the port.
    void stop();
    // Sends what is encoded so far (a partly filled packet too).
    void flush();

    // The audio encoder's input format, for the audio source.
    int audioSampleRate() const;
    int audioChannels() const;
    AVSampleFormat audioSampleFormat() const;
    int audioFrameSize() const;

    void setPostview(bool on) { m_postview = on; }
    // JPEG quality (0-100) of the pictures for browser viewers; any thread.
    void setPictureQuality(int quality) { m_pictureQuality = quality; }
    // Pictures per second for browser viewers at most (before open()).
    void setMaxPictureRate(int perSecond) { m_maxPictureRate = std::max(1, perSecond); }
    // Viewers served at once at most (0: the stream server's default); before open().
    void setMaxViewers(int viewers) { m_server.setConnectionLimits(viewers, 0); }
    FramePtr latestPostview() const;
    EngineStatistics statistics() const;
    bool archiveRunning() const;
    QByteArray header() const { return m_header.bytes; }

    void videoFrame(FramePtr frame, int64_t stampMs) override;
    void audioFrame(FramePtr frame, int64_t stampMs) override;

private:
    struct Timed {
        FramePtr frame;
        int64_t stamp;
    };
    struct Encoded {
        int64_t ms;
        bool video;
        bool key;
        std::vector<uint8_t> data;
    };
    struct RateWindow {
        std::deque<std::pair<int64_t, uint64_t>> points; // (ms, bytes)
        std::deque<std::pair<int64_t, uint64_t>> counts; // (ms, frames or samples)
    };

    void run();
    void openLive();
    void openPush();
    void encodeVideo(AVFrame* frame, int64_t stamp);
    void encodeAudio(AVFrame* frame, int64_t stamp);
    void drainVideo();
    void drainAudio();
    void emitReady(bool all);
    void packetOut(AsfPacketPtr p);
    void decodePostview(const Encoded& e);
    void pictureOut(const AVFrame* frame, int64_t stamp);
    int64_t streamNow() const;
    void closeArchive(int state);

    SessionConfig m_config;
    Handlers m_handlers;
    CodecContextPtr m_video;
    CodecContextPtr m_audio;
    CodecContextPtr m_postviewDecoder;
    AsfHeader m_header;
    std::unique_ptr<AsfPacketizer> m_packetizer;
    StreamServer m_server;
    ArchiveWriter m_archive;
    std::unique_ptr<LiveAvcEncoding> m_live; // the push's and the browsers' H.264 + AAC
    Fmp4Packager m_packager;
    std::unique_ptr<PushOutput> m_push;
    int m_videoStream = 0, m_audioStream = 0;
    int64_t m_startStamp = 0;
    int64_t m_flushDelayMs = 250;

    std::thread m_thread;
    std::mutex m_mutex; // queues, stop flag
    std::condition_variable m_wake;
    std::deque<Timed> m_videoQueue;
    std::deque<Timed> m_audioQueue;
    bool m_stop = false;
    bool m_flushRequested = false;

    // Encoding thread only.
    std::deque<Encoded> m_pendingVideo;
    std::deque<Encoded> m_pendingAudio;
    int64_t m_lastVideoSlot = -1;
    int64_t m_lastAudioMs = -1;
    int64_t m_videoWatermark = -1;
    int64_t m_audioWatermark = -1;

    // Statistics.
    mutable std::mutex m_statsMutex;
    StreamStatistics m_videoStats, m_audioStats;
    RateWindow m_videoWindow, m_audioWindow;
    std::atomic<bool> m_archiveRunning{false};
    std::atomic<bool> m_postview{false};
    std::atomic<int> m_pictureQuality{70};
    int m_maxPictureRate = 10;
    JpegEncoder m_jpeg;              // encoding thread
    int64_t m_lastPictureStamp = -1; // encoding thread
    FramePtr m_postviewFrame;
};

} // namespace media
