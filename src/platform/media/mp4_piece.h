#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One piece of the browsers' fragmented MP4 as the packager (fmp4_packager.h) hands it to the
// stream server: a fragment, or the news that a run of the encoding ended or a new one begins
// (the stream's times jump; what was kept of the earlier run is of no use to a joining viewer
// and goes). Plain data.
namespace media {

struct Mp4Piece {
    enum class Kind { Restart, Fragment };
    Kind kind = Kind::Fragment;
    std::shared_ptr<const std::vector<uint8_t>> bytes; // the fragment (moof + mdat)
    bool key = false;                                  // it starts a group of pictures
    int64_t startMs = 0;                               // media time of its first sample
    int64_t durationMs = 0; // media time it covers (the pictures', or the sound's without them)
};

} // namespace media
