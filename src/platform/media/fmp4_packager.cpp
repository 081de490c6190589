/*
 * Turns the encoding's H.264 and AAC packets into fragmented MP4 pieces for the sink. configure()
 * fixes the tracks, their time scales, the init segment and the target segment length. packet()
 * collects samples per track into Pending runs, and flush() wraps both runs into one numbered
 * fragment. A key picture always closes the running fragment first, so the fragment it starts is
 * marked key. restarted() empties the runs and waits for the next key picture.
 */
#include "platform/media/fmp4_packager.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace media {

namespace {

// Sound stamped this long before the group's first picture is left over from before a jump
// (an earlier run, a gap in the source).
constexpr int64_t kStaleSoundMs = 300;

} // namespace

bool Fmp4Packager::configure(const AVCodecContext* video, const AVCodecContext* audio,
                             QString* text) {
    std::vector<fmp4::Track> tracks;
    m_hasVideo = m_hasAudio = false;
    if (video && video->extradata &&
        fmp4::parameterSets(video->extradata, size_t(video->extradata_size), &m_videoTrack.sps,
                            &m_videoTrack.pps)) {
        m_videoTb = video->time_base;
        m_videoTrack.id = 1;
        m_videoTrack.video = true;
        m_videoTrack.timescale = uint32_t(m_videoTb.den);
        m_videoTrack.width = video->width;
        m_videoTrack.height = video->height;
        // One frame slot in track units: times are dts*num over a timescale of den, so a 1/25 time
        // base gives timescale 25 and slot 1.
        m_frameUnits = uint32_t(std::max(1, m_videoTb.num));
        m_hasVideo = true;
        tracks.push_back(m_videoTrack);
    }
    if (audio && audio->extradata_size >= 2) {
        m_audioTb = audio->time_base;
        m_audioTrack.id = m_hasVideo ? 2 : 1;
        m_audioTrack.video = false;
        m_audioTrack.timescale = uint32_t(audio->sample_rate);
        m_audioTrack.sampleRate = audio->sample_rate;
        m_audioTrack.channels = audio->ch_layout.nb_channels;
        m_audioTrack.audioConfig.assign(audio->extradata, audio->extradata + audio->extradata_size);
        m_audioTrack.bitrate = uint32_t(std::max<int64_t>(0, audio->bit_rate));
        m_hasAudio = true;
        tracks.push_back(m_audioTrack);
    }
    if (tracks.empty()) {
        if (text) *text = QStringLiteral("the encoders' streams cannot be put into MP4");
        return false;
    }
    m_init = fmp4::initSegment(tracks);
    m_contentType = "video/mp4; codecs=\"" + fmp4::codecs(tracks) + "\"";
    // A group ends at the first picture a second after its key frame: one picture longer.
    const double frameMs = m_hasVideo ? 1000.0 * m_videoTb.num / m_videoTb.den : 0.0;
    // At a 1/25 time base frameMs is 40; the sum is rounded to whole seconds and never below 1.
    m_targetSeconds =
        std::max(1, int(std::lround((LiveAvcEncoding::kKeyFrameIntervalMs + frameMs) / 1000.0)));
    return true;
}

// A run's times count from its first picture (or sound): both tracks from the same moment.
void Fmp4Packager::startRun(int64_t videoTime, int64_t ms) {
    m_videoBase = videoTime;
    // Audio times count in samples: a run starting at 2000 ms at 48000 Hz has base 96000, so sound
    // at that moment gets time 0.
    m_audioBase = m_hasAudio ? av_rescale(ms, m_audioTrack.timescale, 1000) : 0;
}

void Fmp4Packager::restarted() {
    m_video = {};
    m_audio = {};
    m_waitingForKey = true;
    m_pendingKey = false;
    m_lastGroupMs = -1;
    // Only the kind is set; after it, the next run's times count from 0 again.
    if (m_sink) m_sink({Mp4Piece::Kind::Restart, nullptr, false, 0, 0});
}

void Fmp4Packager::add(Pending& run, int64_t time, uint32_t nominal, bool key,
                       std::vector<uint8_t> data) {
    if (!run.samples.empty()) {
        // Times must rise: 3000 after 3000 becomes 3001, and the previous sample's duration is the
        // step, here 1; the newest keeps its nominal duration until another sample follows.
        time = std::max(time, run.lastTime + 1);
        run.samples.back().duration = uint32_t(std::min<int64_t>(time - run.lastTime, INT32_MAX));
    } else {
        run.startTime = time;
    }
    run.samples.push_back({nominal, key, std::move(data)});
    run.lastTime = time;
}

int64_t Fmp4Packager::spanMs(const Pending& run, uint32_t timescale) const {
    if (run.samples.empty() || timescale == 0) return 0;
    // At timescale 25, samples at 0 and 1 with the last lasting 1 span (1+1-0)*1000/25 = 80 ms.
    return (run.lastTime + run.samples.back().duration - run.startTime) * 1000 / timescale;
}

void Fmp4Packager::packet(const LivePacket& p) {
    const AVPacket* pkt = p.packet;
    if (p.video) {
        if (!m_hasVideo || (m_waitingForKey && !p.key)) return;
        if (p.key) {
            // The fragment before this picture is closed, so the key picture is the first sample
            // of a new fragment.
            flush();
            m_pendingKey = true;
            m_groupStartMs = p.ms;
            // Only the first key picture after a restart sets the run's bases; later keys keep
            // counting from them.
            if (m_waitingForKey) startRun(pkt->dts * m_videoTb.num, p.ms);
            m_waitingForKey = false;
        }
        add(m_video, pkt->dts * m_videoTb.num - m_videoBase, m_frameUnits, p.key,
            fmp4::avcSample(pkt->data, size_t(pkt->size)));
        // At a 1/25 time base one picture spans 40 ms and two span 80, so such fragments hold two
        // pictures.
        if (spanMs(m_video, m_videoTrack.timescale) >= kFragmentMs) flush();
        return;
    }
    if (!m_hasAudio) return;
    if (m_waitingForKey) {
        if (m_hasVideo) return; // sound joins the run's first picture
        m_waitingForKey = false;
        m_groupStartMs = p.ms;
        startRun(0, p.ms);
    }
    const int64_t time = pkt->pts * m_audioTb.num - m_audioBase;
    // Sound the encoder still held from before a jump of the clock goes, so that a group
    // starts with the sound of its pictures; nothing goes before the run's start.
    if (p.ms < m_groupStartMs - kStaleSoundMs || time < 0) return;
    // Without video, a new group starts with the first sound of an empty fragment once
    // kSoundGroupMs have passed since the last group began.
    if (!m_hasVideo && m_audio.samples.empty() &&
        (m_lastGroupMs < 0 || p.ms - m_lastGroupMs >= kSoundGroupMs)) {
        m_pendingKey = true;
        m_lastGroupMs = p.ms;
    }
    const uint32_t duration = uint32_t(std::max<int64_t>(1, pkt->duration));
    add(m_audio, time, duration, true, std::vector<uint8_t>(pkt->data, pkt->data + pkt->size));
    if (!m_hasVideo && spanMs(m_audio, m_audioTrack.timescale) >= kFragmentMs) flush();
}

void Fmp4Packager::flush() {
    if (m_video.samples.empty() && m_audio.samples.empty()) return;
    Mp4Piece piece;
    piece.key = m_pendingKey;
    // The video run leads when it has samples; its start and span give the piece's time in ms.
    const bool byVideo = !m_video.samples.empty();
    const Pending& lead = byVideo ? m_video : m_audio;
    const uint32_t scale = byVideo ? m_videoTrack.timescale : m_audioTrack.timescale;
    piece.startMs = lead.startTime * 1000 / std::max<uint32_t>(1, scale);
    piece.durationMs = spanMs(lead, scale);
    std::vector<fmp4::TrackRun> runs;
    for (Pending* run : {&m_video, &m_audio}) {
        if (run->samples.empty()) continue;
        const uint32_t id = run == &m_video ? m_videoTrack.id : m_audioTrack.id;
        runs.push_back(
            {id, uint64_t(std::max<int64_t>(0, run->startTime)), std::move(run->samples)});
        *run = {};
    }
    // Sequence numbers start at 1 and keep rising across restarts.
    piece.bytes = std::make_shared<const std::vector<uint8_t>>(fmp4::fragment(++m_sequence, runs));
    m_pendingKey = false;
    if (m_sink) m_sink(std::move(piece));
}

} // namespace media
