/*
 * Turns the latest source picture or the latest postview from the encoding pipeline into a 32-bit
 * RGB Picture for display, shrunk to fit a requested box. Both public methods return an empty
 * Picture when their producer is absent, and toPicture handles the conversion for both.
 */
#include "platform/media/encoding_pipeline.h"
#include "platform/media/ffmpeg_util.h"
#include "platform/media/media_engine.h"
#include "platform/media/video_source.h"

#include <algorithm>

extern "C" {
#include <libswscale/swscale.h>
}

// The preview pictures: the latest picture scaled and converted to 32-bit pixels.
namespace media {

Picture MediaEngine::toPicture(const AVFrame* f, int maxWidth, int maxHeight) {
    if (!f || f->width <= 0 || f->height <= 0) return {};
    int w = f->width, h = f->height;
    // Shrinks only when both limits are positive and the frame exceeds one of them, keeping the
    // aspect ratio: 1280x720 into 320x240 gives s = min(0.25, 0.333) = 0.25, so 320x180;
    // truncation is floored at 1 pixel.
    if (maxWidth > 0 && maxHeight > 0 && (w > maxWidth || h > maxHeight)) {
        const double s = std::min(double(maxWidth) / w, double(maxHeight) / h);
        w = std::max(1, int(w * s));
        h = std::max(1, int(h * s));
    }
    SwsPtr sws(sws_getContext(f->width, f->height, AVPixelFormat(f->format), w, h, AV_PIX_FMT_RGB32,
                              SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!sws) return {};
    Picture picture;
    picture.width = w;
    picture.height = h;
    picture.pixels.resize(qsizetype(w) * h * 4);
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(picture.pixels.data()), nullptr, nullptr,
                       nullptr};
    // A single packed plane, so only the first destination pointer and stride are used.
    int lines[4] = {picture.bytesPerLine(), 0, 0, 0};
    // Scales the whole source height (0 to f->height) into the destination picture.
    sws_scale(sws.get(), f->data, f->linesize, 0, f->height, dst, lines);
    return picture;
}

Picture MediaEngine::sourcePreview(int maxWidth, int maxHeight) const {
    if (!m_video) return {};
    FramePtr f = m_video->latestPicture();
    return toPicture(f.get(), maxWidth, maxHeight);
}

Picture MediaEngine::postview(int maxWidth, int maxHeight) const {
    if (!m_pipeline) return {};
    FramePtr f = m_pipeline->latestPostview();
    return toPicture(f.get(), maxWidth, maxHeight);
}

} // namespace media
