#pragma once

#include "platform/media/ffmpeg_util.h"

#include <QMap>
#include <QString>
#include <atomic>
#include <cstdint>

// Reads and decodes one stream (video or audio) of an input: a capture device, the X11
// screen, a generated test picture or a media file. Files and generated pictures are paced to
// real time and may loop; devices pace themselves. Each decoded frame is stamped with its time
// on the engine clock (milliseconds since the clock base given to open()).
// open() runs on the caller's thread; next() on the source's capture thread only.
namespace media {

struct InputRequest {
    QString url;                    // path, device node, display, filter graph
    QString format;                 // FFmpeg input format, empty = probe (files)
    QMap<QString, QString> options; // input format options
    bool live = false;              // a device: no pacing, no stream probing
    bool repeat = false;            // loop at the end (files)
    bool isFile = false;
};

class SourceReader {
public:
    enum class Result { Frame, Again, Ended, Failed };

    // Opens the input and its decoder for the best stream of `type`. On failure *code holds an
    // error code (media_codes.h) and *text a description.
    bool open(const InputRequest& request, AVMediaType type, int64_t clockBaseMs, uint32_t* code,
              QString* text);
    // The next decoded frame and its stamp; waits for its time when paced. `stop` ends waits.
    Result next(FramePtr& frame, int64_t& stampMs, const std::atomic<bool>& stop);
    void close();

    AVCodecContext* decoder() const { return m_decoder.get(); }
    double frameRate() const { return m_fps; }
    // Position in the file, 0-100 (files only, else 0).
    int progress() const { return m_progress.load(); }
    bool isLive() const { return m_spec.live; }
    QString failure() const { return m_failure; }

private:
    Result decodeNext(FramePtr& frame, const std::atomic<bool>& stop);
    bool rewind();
    int64_t frameTimeMs(const AVFrame* f) const;

    InputRequest m_spec;
    InputContextPtr m_input;
    CodecContextPtr m_decoder;
    int m_stream = -1;
    AVRational m_timeBase{1, 1000};
    double m_fps = 0;
    int64_t m_clockBase = 0;
    int64_t m_durationMs = 0;
    // Pacing: wall time of media time 0, media offset added by loops.
    bool m_paceStarted = false;
    int64_t m_paceBase = 0;
    int64_t m_loopOffsetMs = 0;
    int64_t m_lastMediaMs = 0;
    int64_t m_frameDurationMs = 40;
    int64_t m_firstMediaMs = INT64_MIN;
    bool m_draining = false;
    std::atomic<int> m_progress{0};
    QString m_failure;
};

} // namespace media
