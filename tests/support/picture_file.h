#pragma once

// Pictures for the filter tests: YUV 4:2:0 frames made in memory, and picture files (JPEG)
// read back into the same form.

#include "platform/media/ffmpeg_util.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace media_test {

// A YUV 4:2:0 picture whose luma is luma(x, y) and whose chroma is u, v everywhere.
media::FramePtr make_picture(int width, int height,
                             const std::function<uint8_t(int x, int y)>& luma, uint8_t u = 128,
                             uint8_t v = 128);
// A copy that owns its own buffers.
media::FramePtr copy_picture(const AVFrame* picture);

inline uint8_t luma_at(const AVFrame* p, int x, int y) {
    return p->data[0][y * p->linesize[0] + x];
}
inline uint8_t u_at(const AVFrame* p, int x, int y) {
    return p->data[1][(y / 2) * p->linesize[1] + x / 2];
}
inline uint8_t v_at(const AVFrame* p, int x, int y) {
    return p->data[2][(y / 2) * p->linesize[2] + x / 2];
}

// How many luma pixels of a rectangle differ between two pictures by more than `tolerance`.
int changed_pixels(const AVFrame* a, const AVFrame* b, int x, int y, int width, int height,
                   int tolerance = 0);

// Decodes a picture file (JPEG, PNG, …) into YUV 4:2:0 at its own size; nullptr when it
// cannot be read.
media::FramePtr read_picture(const QString& path);

} // namespace media_test
