#pragma once

#include "platform/media/ffmpeg_util.h"

#include <cstdint>
#include <memory>
#include <vector>

// Encodes pictures of the stream as JPEG for browser viewers, at a quality of 0 (smallest) to
// 100 (best). The encoder is opened at the first picture and again when the size, pixel format
// or quality changes. One thread at a time (the encoding thread).
namespace media {

class JpegEncoder {
public:
    // The JPEG of a video frame, nullptr when it cannot be encoded.
    std::shared_ptr<const std::vector<uint8_t>> encode(const AVFrame* frame, int quality);

private:
    bool open(const AVFrame* frame, int quality);

    CodecContextPtr m_codec;
    SwsPtr m_convert; // to planar YUV 4:2:0 when the frame has another format
    FramePtr m_converted;
    int m_width = 0, m_height = 0, m_format = -1, m_quality = -1;
};

} // namespace media
