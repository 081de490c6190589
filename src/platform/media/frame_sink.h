#pragma once

#include "platform/media/ffmpeg_util.h"

// Where the sources deliver their pictures and sound while the engine encodes. Called on the
// sources' capture threads; implementations (the encoding pipeline) must be thread-safe and
// must not block.
namespace media {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // A picture in the encoding size (YUV 4:2:0), stamped on the engine clock (ms).
    virtual void videoFrame(FramePtr frame, int64_t stampMs) = 0;
    // Sound in the encoder's sample format, rate and channels; stampMs of its first sample.
    virtual void audioFrame(FramePtr frame, int64_t stampMs) = 0;
};

} // namespace media
