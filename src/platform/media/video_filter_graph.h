#pragma once

#include "platform/media/ffmpeg_util.h"

#include <QString>

// A libavfilter chain for pictures of one size and format: buffer -> description -> sink.
// Owned and used by one thread (the capture thread of a video source).
namespace media {

class VideoFilterGraph {
public:
    // Builds the chain for input pictures like `sample`; false with an error text on failure.
    bool open(const QString& description, const AVFrame* sample, AVRational timeBase,
              QString* error);
    bool isOpen() const { return m_graph != nullptr; }
    // True when the input pictures no longer match the chain (size or format changed).
    bool differs(const AVFrame* f) const;
    // Feeds one picture (the frame is referenced, not consumed).
    bool push(const AVFrame* f);
    // The next filtered picture, nullptr when none is ready.
    FramePtr pull();
    void close();

private:
    FilterGraphPtr m_graph;
    AVFilterContext* m_src = nullptr;
    AVFilterContext* m_sink = nullptr;
    int m_width = 0, m_height = 0, m_format = -1;
};

// Filter description for a video optimisation code (empty = pictures pass unchanged).
// Inverse telecine needs a source of about 30 (29.97) frames/s: otherwise *error is set to
// INVALID_INPUTFPS and the description is empty.
QString optimizationFilterDescription(int code, double sourceFps, uint32_t* error);

// Watches pictures for interlacing with FFmpeg's interlace detection and proposes an
// optimisation code: 1 progressive, 2 interlaced (deinterlace), 3 telecined at 30 frames/s.
class InterlaceDetector {
public:
    void feed(const AVFrame* f, double sourceFps);
    int frames() const { return m_frames; }
    int result() const;

private:
    VideoFilterGraph m_graph;
    bool m_failed = false;
    int m_frames = 0;
    double m_fps = 0;
    long m_tff = 0, m_bff = 0, m_progressive = 0, m_repeated = 0;
};

} // namespace media
