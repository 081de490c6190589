/*
 * Implements the FFmpeg helpers: frame references, error texts and once-per-process device
 * registration with log level.
 */
#include "platform/media/ffmpeg_util.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/log.h>
}

#include <cstdlib>
#include <mutex>

namespace media {

FramePtr cloneFrame(const AVFrame* f) {
    if (!f) return nullptr;
    return FramePtr(av_frame_clone(f));
}

QString avError(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

void ensureFfmpegReady() {
    static std::once_flag once;
    // Concurrent first callers wait here; the environment is read only on this first call.
    std::call_once(once, [] {
        avdevice_register_all();
        av_log_set_level(std::getenv("TAVI_MEDIA_DEBUG") ? AV_LOG_DEBUG : AV_LOG_FATAL);
    });
}

} // namespace media
