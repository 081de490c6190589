#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The boxes of a fragmented MP4 (ISO/IEC 14496-12) as browsers' Media Source Extensions and HLS
// players read it: an initialization segment (ftyp + moov with one track per stream, no
// samples, mvex) and media fragments (moof + mdat, one traf per track with its base decode time,
// default-base-is-moof). H.264 as 'avc1' (parameter sets in avcC, samples with 4-byte NAL
// lengths), AAC as 'mp4a' (esds with the AudioSpecificConfig). Pure functions; any thread.
namespace media::fmp4 {

struct Track {
    uint32_t id = 1;
    bool video = false;
    uint32_t timescale = 1000; // units per second of the track's times
    // Video: picture size, parameter sets (without start codes).
    int width = 0, height = 0;
    std::vector<uint8_t> sps, pps;
    // Audio: channels, sample rate and the AudioSpecificConfig.
    int channels = 0, sampleRate = 0;
    std::vector<uint8_t> audioConfig;
    uint32_t bitrate = 0; // average, bit/s (informative)
};

struct Sample {
    uint32_t duration = 0; // in the track's timescale
    bool key = false;
    std::vector<uint8_t> data; // as it goes into mdat
};

struct TrackRun {
    uint32_t trackId = 1;
    uint64_t baseTime = 0; // decoding time of the first sample, in the track's timescale
    std::vector<Sample> samples;
};

std::vector<uint8_t> initSegment(const std::vector<Track>& tracks);
// One moof + mdat; runs without samples are left out.
std::vector<uint8_t> fragment(uint32_t sequence, const std::vector<TrackRun>& runs);

// The NAL units of an Annex B stream (start codes 00 00 01 / 00 00 00 01), without them.
std::vector<std::pair<const uint8_t*, size_t>> annexBUnits(const uint8_t* data, size_t size);
// An H.264 access unit for 'avc1': each NAL unit behind its 4-byte length; parameter sets and
// access unit delimiters are left out (they are in avcC). Input in Annex B form, or already
// length-prefixed (taken as it is when it does not start with a start code).
std::vector<uint8_t> avcSample(const uint8_t* data, size_t size);
// SPS and PPS from an encoder's Annex B extradata; false when either is missing.
bool parameterSets(const uint8_t* data, size_t size, std::vector<uint8_t>* sps,
                   std::vector<uint8_t>* pps);
// The RFC 6381 codec names of the tracks, comma separated ("avc1.4d401e,mp4a.40.2").
std::string codecs(const std::vector<Track>& tracks);

} // namespace media::fmp4
