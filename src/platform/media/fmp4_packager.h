#pragma once

#include "platform/media/fmp4_writer.h"
#include "platform/media/live_avc_encoding.h"
#include "platform/media/mp4_piece.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The shared H.264 + AAC encoding as fragmented MP4 for browsers: one initialization segment,
// made once from the encoders' parameters, and small fragments (moof + mdat) of about
// kFragmentMs each, a new one at every key frame, so a fragment that starts a group of pictures
// is where a viewer can join and where an HLS segment begins. Each fragment is made once and
// shared by every viewer (StreamServer::publishMp4).
//
// Times in the fragments are the encoding's (video in the profile's frame slots, sound in
// samples) counted from the run's first picture, so every run of the encoding starts at 0 as
// players of a live stream expect. A picture's duration is the step to the next picture of its
// fragment; the last one of a fragment gets one frame slot.
//
// Threads: configure() on the owner thread before the encoding starts; restarted(), packet()
// and stopped() on the encoding thread, which also runs the sink.
namespace media {

class Fmp4Packager {
public:
    static constexpr int64_t kFragmentMs = 50;
    // Without pictures a group (an HLS segment) begins every this long.
    static constexpr int64_t kSoundGroupMs = 1000;

    using Sink = std::function<void(Mp4Piece)>;

    // Describes the encoders' streams (either may be nullptr); false with *text when neither
    // can be described.
    bool configure(const AVCodecContext* video, const AVCodecContext* audio, QString* text);
    void setSink(Sink sink) { m_sink = std::move(sink); }

    const std::vector<uint8_t>& initSegment() const { return m_init; }
    // "video/mp4; codecs=\"avc1.4d401e,mp4a.40.2\"" (the codecs of the tracks there are).
    std::string contentType() const { return m_contentType; }
    // Longest HLS segment in whole seconds (EXT-X-TARGETDURATION).
    int targetSegmentSeconds() const { return m_targetSeconds; }

    void restarted();
    void packet(const LivePacket& p);
    void stopped() { restarted(); } // what the run left is of no use to a viewer either

private:
    struct Pending {
        uint32_t trackId = 0;
        int64_t startTime = -1; // track units
        int64_t lastTime = -1;
        std::vector<fmp4::Sample> samples;
    };

    void flush();
    void startRun(int64_t videoTime, int64_t ms);
    void add(Pending& run, int64_t time, uint32_t nominal, bool key, std::vector<uint8_t> data);
    int64_t spanMs(const Pending& run, uint32_t timescale) const;

    fmp4::Track m_videoTrack, m_audioTrack;
    bool m_hasVideo = false, m_hasAudio = false;
    AVRational m_videoTb{1, 1000};
    AVRational m_audioTb{1, 1000};
    uint32_t m_frameUnits = 1; // one frame slot in video track units
    std::vector<uint8_t> m_init;
    std::string m_contentType;
    int m_targetSeconds = 1;
    Sink m_sink;

    // Encoding thread.
    Pending m_video, m_audio;
    bool m_waitingForKey = true;
    bool m_pendingKey = false;  // the pending fragment starts a group
    int64_t m_groupStartMs = 0; // media time of the group's first picture
    int64_t m_videoBase = 0;    // the run's start in video track units
    int64_t m_audioBase = 0;    // and in audio track units
    int64_t m_lastGroupMs = -1;
    uint32_t m_sequence = 0;
};

} // namespace media
