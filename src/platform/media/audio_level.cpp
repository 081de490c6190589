/*
 * Measures the sound level of a pulse source. init_audiolevel opens the source as a live audio
 * input and starts a thread that reads frames until it is stopped. Each frame's peak, scaled to
 * 0..kMaximum, is kept with its time, and m_level holds the largest peak of the last kWindowMs.
 * close stops and joins the thread before closing the reader, and it runs at each init and at
 * destruction.
 */
#include "platform/media/audio_level.h"

#include "platform/media/media_codes.h"

#include <algorithm>
#include <cmath>

namespace media {

namespace {

// Each sample's distance from offset, divided by scale, so full scale gives 1.
template <typename T> double peak_of(const uint8_t* data, int count, double scale, double offset) {
    const T* s = reinterpret_cast<const T*>(data);
    double peak = 0;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs((double(s[i]) - offset) / scale));
    return peak;
}

} // namespace

AudioLevelMeter::~AudioLevelMeter() {
    close();
}

// Example: an S16 frame whose largest sample is -16384 gives 0.5, so half of kMaximum, rounded;
// peaks above full scale are capped at kMaximum.
int AudioLevelMeter::framePeak(const AVFrame* frame) {
    if (!frame || frame->nb_samples <= 0) return 0;
    const auto format = AVSampleFormat(frame->format);
    const int channels = std::max(1, frame->ch_layout.nb_channels);
    const bool planar = av_sample_fmt_is_planar(format);
    // A planar frame has one plane per channel; a packed frame has all channels interleaved in the
    // first plane.
    const int planes = planar ? channels : 1;
    const int perPlane = planar ? frame->nb_samples : frame->nb_samples * channels;
    double peak = 0;
    for (int p = 0; p < planes; ++p) {
        const uint8_t* d = frame->extended_data[p];
        if (!d) continue;
        // The packed form of the format picks the sample type for both layouts.
        switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8:
            peak = std::max(peak, peak_of<uint8_t>(d, perPlane, 128.0, 128.0));
            break;
        case AV_SAMPLE_FMT_S16:
            peak = std::max(peak, peak_of<int16_t>(d, perPlane, 32768.0, 0));
            break;
        case AV_SAMPLE_FMT_S32:
            peak = std::max(peak, peak_of<int32_t>(d, perPlane, 2147483648.0, 0));
            break;
        case AV_SAMPLE_FMT_S64:
            peak = std::max(peak, peak_of<int64_t>(d, perPlane, 9223372036854775808.0, 0));
            break;
        case AV_SAMPLE_FMT_FLT:
            peak = std::max(peak, peak_of<float>(d, perPlane, 1.0, 0));
            break;
        case AV_SAMPLE_FMT_DBL:
            peak = std::max(peak, peak_of<double>(d, perPlane, 1.0, 0));
            break;
        default:
            // An unsupported sample format reads as silence.
            return 0;
        }
    }
    return int(std::lround(std::min(1.0, peak) * kMaximum));
}

int AudioLevelMeter::init_audiolevel(const Report& report) {
    auto line = [&report](LineKind kind, const QString& text) {
        if (report) report(kind, text);
    };
    // Stops any earlier reader thread first, so at most one runs.
    close();
    m_level = 0;
    line(LineKind::Debug, QStringLiteral("init_audiolevel Start"));
    InputRequest request;
    request.url = m_source;
    request.format = QStringLiteral("pulse");
    request.live = true;
    // Small fragments: the level follows the sound within a few tens of milliseconds.
    request.options[QStringLiteral("fragment_size")] = QStringLiteral("2048");
    uint32_t code = 0;
    QString text;
    int maximum = 0;
    if (!m_reader.open(request, AVMEDIA_TYPE_AUDIO, 0, &code, &text)) {
        // No sound server to talk to, or a server without that source (or without sound).
        line(LineKind::Debug, code == error::SourceNotFound
                                  ? QStringLiteral("Couldn't init wavein meter")
                                  : QStringLiteral("Couldn't get wavein meter"));
    } else {
        // Only a successful open returns the maximum; otherwise the result is 0.
        maximum = kMaximum;
        line(LineKind::Status, QStringLiteral("Audio Previewinit ok"));
        // Reset before the thread starts, because run reads both.
        m_stop = false;
        m_recent.clear();
        m_thread = std::thread([this] { run(); });
    }
    line(LineKind::Debug, QStringLiteral("init_audiolevel Ende"));
    return maximum;
}

void AudioLevelMeter::close() {
    // Set before the join and passed to next, so the loop ends.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    m_reader.close();
}

void AudioLevelMeter::run() {
    while (!m_stop) {
        FramePtr frame;
        int64_t stamp = 0;
        const auto r = m_reader.next(frame, stamp, m_stop);
        if (r == SourceReader::Result::Again) continue;
        if (r != SourceReader::Result::Frame) break; // the level keeps its last value
        const int64_t now = monotonicMs();
        m_recent.emplace_back(now, framePeak(frame.get()));
        // Keeps only the peaks of the last kWindowMs, so a loud moment drops out of the level once
        // it leaves the window.
        while (!m_recent.empty() && m_recent.front().first < now - kWindowMs)
            m_recent.pop_front();
        int peak = 0;
        for (const auto& entry : m_recent)
            peak = std::max(peak, entry.second);
        m_level = peak;
    }
}

} // namespace media
