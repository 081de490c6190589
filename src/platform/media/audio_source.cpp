/*
 * Turns one sound input into encoder-sized frames on a capture thread of its own. open picks a
 * sound-server source, a file, or a silence fallback for the default device, and setOutput,
 * setSink and setHandlers configure where the sound goes. start allocates the fifo and launches
 * run, which either generates silence on the engine clock or pulls decoded frames from the reader
 * for push to resample into the fifo. emitFrames then cuts the fifo into frames of exactly
 * m_frameSize samples, stamps them from the base and hands them to the sink under m_mutex.
 */
#include "platform/media/audio_source.h"

#include "platform/media/device_catalog.h"
#include "platform/media/media_codes.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>

namespace media {

namespace {
// Inputs starting with this prefix name a sound-server device; every other input is treated as a
// file.
const QString kDevicePrefix = QStringLiteral("Device://");
}

// The capture thread writes the fifo, so it is joined before the fifo is freed.
AudioSource::~AudioSource() {
    stop();
    if (m_fifo) av_audio_fifo_free(m_fifo);
}

bool AudioSource::open(const AudioSourceConfig& config, int64_t clockBaseMs, uint32_t* code,
                       QString* text) {
    // Reopening while running first ends the capture thread, so the reader and config below are
    // never replaced under it.
    stop();
    m_config = config;
    m_clockBase = clockBaseMs;
    m_notice.clear();
    m_silence = false;
    InputRequest request;
    if (config.input.startsWith(kDevicePrefix)) {
        const QString name = config.input.mid(kDevicePrefix.size());
        const QString source = devices::audioSourceName(name);
        // audioSourceName maps the default device to "default", so only an unknown named device
        // fails here.
        if (source.isEmpty() && name != devices::DefaultAudio) {
            if (code) *code = error::SourceNotFound;
            if (text) *text = QStringLiteral("audio device \"%1\" not found").arg(name);
            return false;
        }
        request.url = source;
        request.format = QStringLiteral("pulse");
        request.live = true;
        request.options[QStringLiteral("fragment_size")] = QStringLiteral("4096");
    } else {
        request.url =
            config.input.startsWith(QStringLiteral("file://")) ? config.input.mid(7) : config.input;
        request.isFile = true;
        request.repeat = config.repeat;
    }
    uint32_t c = 0;
    QString t;
    if (m_reader.open(request, AVMEDIA_TYPE_AUDIO, clockBaseMs, &c, &t)) return true;
    // Only the default device falls back to silence when the reader cannot open it; a named device
    // or a file reports the failure instead.
    if (request.live && config.input.mid(kDevicePrefix.size()) == devices::DefaultAudio) {
        m_silence = true;
        m_notice = QStringLiteral("No sound server (%1): the audio source sends silence.").arg(t);
        return true;
    }
    // A failed live device always reports AudioCaptureFailed; for a file the reader's own code is
    // passed through.
    if (code) *code = request.live ? error::AudioCaptureFailed : c;
    if (text) *text = t;
    return false;
}

void AudioSource::setOutput(int sampleRate, int channels, AVSampleFormat format, int frameSize) {
    m_rate = sampleRate;
    m_channels = channels;
    m_format = format;
    // A frame size of 0 or less becomes 1024 samples; EncodingPipeline::audioFrameSize reports 0
    // for an encoder that takes any frame length.
    m_frameSize = frameSize > 0 ? frameSize : 1024;
}

void AudioSource::setSink(FrameSink* sink) {
    std::lock_guard lock(m_mutex);
    m_sink = sink;
}

void AudioSource::setHandlers(ErrorHandler onError, EndHandler onEnd) {
    std::lock_guard lock(m_mutex);
    m_onError = std::move(onError);
    m_onEnd = std::move(onEnd);
}

void AudioSource::start() {
    // Without a reader decoder and without the silence fallback there is nothing to run, so no
    // thread starts.
    if (m_thread.joinable() || (!m_silence && !m_reader.decoder())) return;
    if (m_fifo) av_audio_fifo_free(m_fifo);
    m_fifo = av_audio_fifo_alloc(m_format, m_channels, m_frameSize * 4);
    // Each start begins a new timeline: a fresh resampler, no base and zero sample counts;
    // m_captured is kept across starts.
    m_resampler.reset();
    m_haveBase = false;
    m_samplesIn = m_samplesOut = 0;
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void AudioSource::stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

void AudioSource::run() {
    if (m_silence) {
        const int64_t start = monotonicMs() - m_clockBase;
        int64_t produced = 0;
        while (!m_stop) {
            // Samples owed since the thread started: at 22050 Hz, 20 ms after start due is 441, so
            // 441 zero samples are pushed, stamped with the engine time of the first missing
            // sample.
            const int64_t due = (monotonicMs() - m_clockBase - start) * m_rate / 1000;
            if (due > produced) {
                pushSilence(int(due - produced), start + produced * 1000 / m_rate);
                produced = due;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return;
    }
    while (!m_stop) {
        FramePtr frame;
        int64_t stamp = 0;
        const auto r = m_reader.next(frame, stamp, m_stop);
        if (r == SourceReader::Result::Frame) {
            push(frame.get(), stamp);
            continue;
        }
        // Any result other than Frame or Again ends the thread; the handlers are called under
        // m_mutex so setHandlers cannot swap them mid-call.
        if (r == SourceReader::Result::Again) continue;
        std::lock_guard lock(m_mutex);
        if (r == SourceReader::Result::Failed && m_onError)
            m_onError(m_reader.isLive() ? error::AudioCaptureFailed : error::SourceEnded,
                      m_reader.failure());
        if (m_onEnd) m_onEnd();
        break;
    }
}

void AudioSource::pushSilence(int samples, int64_t stampMs) {
    if (!m_haveBase) {
        m_haveBase = true;
        m_baseStamp = stampMs;
    }
    // One zeroed buffer holds all channels; for a planar format each channel's pointer is its own
    // slice of it, for an interleaved one every pointer is the start and only the first is read.
    std::vector<uint8_t> zeros(
        size_t(av_samples_get_buffer_size(nullptr, m_channels, samples, m_format, 1)));
    std::vector<void*> planes(static_cast<size_t>(m_channels), nullptr);
    const bool planar = av_sample_fmt_is_planar(m_format);
    const size_t planeBytes = planar ? zeros.size() / size_t(m_channels) : zeros.size();
    for (int c = 0; c < m_channels; ++c)
        planes[size_t(c)] = zeros.data() + (planar ? planeBytes * size_t(c) : 0);
    av_audio_fifo_write(m_fifo, planes.data(), samples);
    m_samplesIn += samples;
    m_captured += uint64_t(samples);
    // Silence always shows as level 0.
    m_level = 0;
    emitFrames();
}

void AudioSource::push(const AVFrame* in, int64_t stampMs) {
    // The resampler is built from the first frame's layout, format and rate; a frame without a
    // channel layout is taken as mono. If it cannot be built the frame is dropped and the next
    // frame tries again.
    if (!m_resampler) {
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, m_channels);
        AVChannelLayout inLayout;
        if (in->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&inLayout, &in->ch_layout);
        else
            av_channel_layout_default(&inLayout, 1);
        SwrContext* swr = nullptr;
        swr_alloc_set_opts2(&swr, &outLayout, m_format, m_rate, &inLayout,
                            AVSampleFormat(in->format), in->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (!swr || swr_init(swr) < 0) {
            swr_free(&swr);
            return;
        }
        m_resampler.reset(swr);
    }
    // Keep the sound on the engine clock: a gap or jump of half a second starts a new base.
    const int64_t expected = m_baseStamp + m_samplesIn * 1000 / m_rate;
    // Example: base 1000 ms and 44100 samples in at 44100 Hz give expected 2000; a stamp of 2600
    // is 600 ms off, so the fifo is emptied and counting restarts from 2600.
    if (!m_haveBase || std::llabs(stampMs - expected) > 500) {
        av_audio_fifo_reset(m_fifo);
        m_haveBase = true;
        m_baseStamp = stampMs;
        m_samplesIn = m_samplesOut = 0;
    }
    // swr_get_out_samples bounds the output for this input; the extra 32 samples leave room for
    // rounding.
    const int maxOut = swr_get_out_samples(m_resampler.get(), in->nb_samples) + 32;
    uint8_t** out = nullptr;
    if (av_samples_alloc_array_and_samples(&out, nullptr, m_channels, maxOut, m_format, 0) < 0)
        return;
    const int n = swr_convert(m_resampler.get(), out, maxOut,
                              const_cast<const uint8_t**>(in->extended_data), in->nb_samples);
    if (n > 0) {
        float peak = 0;
        if (m_format == AV_SAMPLE_FMT_FLTP || m_format == AV_SAMPLE_FMT_FLT) {
            const int planes = m_format == AV_SAMPLE_FMT_FLTP ? m_channels : 1;
            const int per = m_format == AV_SAMPLE_FMT_FLTP ? n : n * m_channels;
            for (int p = 0; p < planes; ++p) {
                const float* s = reinterpret_cast<const float*>(out[p]);
                for (int i = 0; i < per; ++i)
                    peak = std::max(peak, std::fabs(s[i]));
            }
        }
        // The float peak scaled to 0-100: a peak of 0.5 gives 50, and anything above 1.0 is capped
        // at 100.
        m_level = int(std::min(1.0f, peak) * 100);
        av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(out), n);
        m_samplesIn += n;
        m_captured += uint64_t(n);
    }
    av_freep(&out[0]);
    av_freep(&out);
    emitFrames();
}

void AudioSource::emitFrames() {
    // Only whole frames leave the fifo; a remainder waits for the next push. Stamps come from
    // samples handed out, not from arrival: with 1024-sample frames at 22050 Hz the third frame is
    // stamped base + 2048*1000/22050 = base + 92 ms.
    while (av_audio_fifo_size(m_fifo) >= m_frameSize) {
        FramePtr f = makeFrame();
        f->nb_samples = m_frameSize;
        f->format = m_format;
        f->sample_rate = m_rate;
        av_channel_layout_default(&f->ch_layout, m_channels);
        // If the frame buffer cannot be allocated the samples stay in the fifo for the next call.
        if (av_frame_get_buffer(f.get(), 0) < 0) return;
        av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(f->data), m_frameSize);
        const int64_t stamp = m_baseStamp + m_samplesOut * 1000 / m_rate;
        f->pts = stamp;
        m_samplesOut += m_frameSize;
        std::lock_guard lock(m_mutex);
        if (m_sink) m_sink->audioFrame(std::move(f), stamp);
    }
}

} // namespace media
