/*
 * Runs the session's shared H.264 and AAC encoders on a thread of their own. Capture threads clone
 * frames into two bounded queues under m_inMutex and wake the thread. run() swaps the queues out,
 * starts or ends a run as the consumers' wanted() changes, and feeds the frames through
 * encodeVideo() and encodeAudio(), whose drain() hands each packet to every consumer. Counters
 * live in m_stats under m_statsMutex, the key frame request is an atomic, and the consumer list is
 * fixed once the thread starts, so it is read without a lock. The calls go in the order open(),
 * addConsumer(), start(), stop().
 */
#include "platform/media/live_avc_encoding.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace media {

namespace {

// Queue limits between the capture threads and the encoding thread: when a queue is full its
// oldest frame is dropped, counted in droppedFrames for video but not for audio.
constexpr size_t kMaxQueuedVideo = 15;
constexpr size_t kMaxQueuedAudio = 100;
// Largest drift, in ms, between an audio stamp and the samples counted so far before the count
// restarts from the stamp.
constexpr int64_t kAudioResyncMs = 200;

// The AAC encoder's rate for a sound of `rate`: the same when it takes it, else the nearest
// higher rate it takes (the highest when none is higher).
int aacRate(const AVCodec* codec, int rate) {
    // No list means the encoder takes any rate. With a list of 44100 and 48000, a rate of 46000
    // gives 48000, and 50000 also gives 48000, the highest.
    const int* rates = codec->supported_samplerates;
    if (!rates) return rate;
    int best = 0, highest = 0;
    for (const int* r = rates; *r; ++r) {
        if (*r == rate) return rate;
        highest = std::max(highest, *r);
        if (*r > rate && (best == 0 || *r < best)) best = *r;
    }
    return best > 0 ? best : highest;
}

} // namespace

LiveAvcEncoding::~LiveAvcEncoding() {
    // The thread is joined first so that it no longer touches the fifo freed next.
    stop();
    if (m_fifo) av_audio_fifo_free(m_fifo);
}

bool LiveAvcEncoding::open(const LiveEncodingConfig& config, QString* text) {
    ensureFfmpegReady();
    m_config = config;
    // Every failure drops both encoders and the resampler, so isOpen() is false after a failed
    // open().
    auto fail = [&](const QString& t) {
        if (text) *text = t;
        m_video.reset();
        m_audio.reset();
        m_resampler.reset();
        return false;
    };
    if (config.video) {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) return fail(QStringLiteral("no H.264 encoder (libx264)"));
        CodecContextPtr c(avcodec_alloc_context3(codec));
        c->width = config.width;
        c->height = config.height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // frameRate is in thousandths: 15000 gives time base 1000/15000, reduced to 1/15, and a
        // frame rate of 15; 29970 gives 100/2997. Anything below 1000 is raised to one picture a
        // second.
        const int rate = std::max(1000, config.frameRate);
        AVRational tb{1000, rate};
        av_reduce(&tb.num, &tb.den, tb.num, tb.den, 65535);
        c->time_base = tb;
        c->framerate = {rate, 1000};
        // Key frames are set by time (encodeVideo); x264's own interval only backs that up.
        c->gop_size = std::max(2, 2 * ((rate + 999) / 1000));
        c->max_b_frames = 0;
        c->thread_count = 1;
        c->bit_rate = std::max(32000, config.videoBitrate);
        c->rc_max_rate = c->bit_rate;
        c->rc_buffer_size = int(c->bit_rate);    // one second
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER; // FLV and MP4 carry the parameter sets apart
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        av_opt_set(c->priv_data, "tune", "zerolatency", 0);
        av_opt_set(c->priv_data, "profile", "main", 0);
        av_opt_set_int(c->priv_data, "forced-idr", 1, 0);
        av_opt_set(c->priv_data, "x264-params", "scenecut=0", 0);
        const int err = avcodec_open2(c.get(), codec, nullptr);
        if (err < 0) return fail(QStringLiteral("H.264 encoder: %1").arg(avError(err)));
        m_video = std::move(c);
    }
    // An AAC failure fails the whole open(), video encoder included, and keeps the text that
    // openAudioEncoder() wrote.
    if (config.audio && !openAudioEncoder(text)) return fail(text ? *text : QString());
    if (!m_video && !m_audio) return fail(QStringLiteral("nothing to encode"));
    std::lock_guard s(m_statsMutex);
    // Each successful open() starts the statistics from zero.
    m_stats = {};
    m_stats.configured = true;
    return true;
}

bool LiveAvcEncoding::openAudioEncoder(QString* text) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        if (text) *text = QStringLiteral("no AAC encoder");
        return false;
    }
    const int inRate = m_config.sampleRate;
    // The encoder takes at most two channels; the incoming sound keeps its own channel count, and
    // the resampler converts it.
    const int inChannels = std::max(1, m_config.channels);
    m_audioRate = aacRate(codec, inRate);
    CodecContextPtr c(avcodec_alloc_context3(codec));
    c->sample_rate = m_audioRate;
    av_channel_layout_default(&c->ch_layout, std::clamp(inChannels, 1, 2));
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    // The default is 32 kbit/s per encoder channel, so stereo gives 64000.
    c->bit_rate = m_config.audioBitrate > 0 ? m_config.audioBitrate
                                            : 32000 * int64_t(c->ch_layout.nb_channels);
    // A time base of one sample, so audio pts count samples.
    c->time_base = {1, m_audioRate};
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int err = avcodec_open2(c.get(), codec, nullptr);
    if (err < 0) {
        if (text) *text = QStringLiteral("AAC encoder: %1").arg(avError(err));
        return false;
    }
    // A resampler is made only when the format, channel count or rate differs from what the
    // encoder takes; otherwise frames go into the fifo as they are.
    if (m_config.sampleFormat != AV_SAMPLE_FMT_FLTP || inChannels != c->ch_layout.nb_channels ||
        inRate != m_audioRate) {
        AVChannelLayout in{};
        av_channel_layout_default(&in, inChannels);
        SwrContext* swr = nullptr;
        if (swr_alloc_set_opts2(&swr, &c->ch_layout, AV_SAMPLE_FMT_FLTP, m_audioRate, &in,
                                m_config.sampleFormat, inRate, 0, nullptr) < 0 ||
            swr_init(swr) < 0) {
            swr_free(&swr);
            if (text) *text = QStringLiteral("the sound cannot be converted for AAC");
            return false;
        }
        m_resampler.reset(swr);
    }
    // Collects samples until whole encoder frames of frame_size can be taken out; it starts with
    // room for four such frames.
    m_fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, c->ch_layout.nb_channels, c->frame_size * 4);
    m_audio = std::move(c);
    return true;
}

void LiveAvcEncoding::addConsumer(Consumer consumer) {
    // Consumers cannot be added once the thread runs, because the thread reads m_consumers without
    // a lock.
    if (m_thread.joinable()) return;
    m_consumers.push_back(std::move(consumer));
}

void LiveAvcEncoding::start() {
    if (m_thread.joinable() || !isOpen()) return;
    m_stop = false;
    m_running = false;
    // Stamps are measured from this point: encodeVideo() and encodeAudio() use rel = stamp -
    // m_startStamp and skip frames with a negative rel.
    m_startStamp = monotonicMs() - m_config.clockBaseMs;
    m_thread = std::thread([this] { run(); });
}

void LiveAvcEncoding::stop() {
    if (!m_thread.joinable()) return;
    // The wake makes the thread's wait return at once instead of after up to 200 ms.
    m_stop = true;
    m_inWake.notify_all();
    m_thread.join();
    m_running = false;
    std::lock_guard s(m_statsMutex);
    m_stats.running = false;
}

bool LiveAvcEncoding::wanted() const {
    for (const Consumer& c : m_consumers)
        if (c.wanted && c.wanted()) return true;
    return false;
}

void LiveAvcEncoding::videoFrame(const AVFrame* frame, int64_t stampMs) {
    // Checked before cloning, so nothing is copied while no consumer wants packets or while the
    // thread is not running.
    if (!m_video || !m_thread.joinable() || !wanted()) return;
    FramePtr f = cloneFrame(frame);
    if (!f) return;
    {
        std::lock_guard lock(m_inMutex);
        // When the queue is full the oldest picture goes. The stats lock is taken inside m_inMutex
        // here, and no code takes the two locks the other way round.
        if (m_videoIn.size() >= kMaxQueuedVideo) {
            m_videoIn.pop_front();
            std::lock_guard s(m_statsMutex);
            ++m_stats.droppedFrames;
        }
        m_videoIn.push_back({std::move(f), stampMs});
    }
    // Notified after the lock is released, so the woken thread does not have to wait for it.
    m_inWake.notify_one();
}

void LiveAvcEncoding::audioFrame(const AVFrame* frame, int64_t stampMs) {
    if (!m_audio || !m_thread.joinable() || !wanted()) return;
    FramePtr f = cloneFrame(frame);
    if (!f) return;
    {
        std::lock_guard lock(m_inMutex);
        // The oldest sound is dropped without being counted; encodeAudio() resyncs to the stamps
        // if this leaves a gap larger than kAudioResyncMs.
        if (m_audioIn.size() >= kMaxQueuedAudio) m_audioIn.pop_front();
        m_audioIn.push_back({std::move(f), stampMs});
    }
    m_inWake.notify_one();
}

// --- Encoding thread ----------------------------------------------------------------------

void LiveAvcEncoding::run() {
    std::deque<Timed> video, audio;
    while (!m_stop) {
        {
            std::unique_lock lock(m_inMutex);
            // The 200 ms limit lets a change of wanted() start or end a run even while no frames
            // arrive.
            m_inWake.wait_for(lock, std::chrono::milliseconds(200),
                              [&] { return m_stop || !m_videoIn.empty() || !m_audioIn.empty(); });
            // The frames are swapped out under the lock and encoded without it, so the capture
            // threads never wait on the encoders.
            video.swap(m_videoIn);
            audio.swap(m_audioIn);
        }
        const bool want = wanted();
        if (want && !m_running) {
            restart();
        } else if (!want && m_running) {
            // A run ends: frames already taken are cleared below without being encoded, and every
            // consumer hears stopped().
            m_running = false;
            {
                std::lock_guard s(m_statsMutex);
                m_stats.running = false;
            }
            for (const Consumer& c : m_consumers)
                if (c.stopped) c.stopped();
        }
        if (m_running) {
            // Video of a batch is encoded before its audio; frames taken while no run is on are
            // simply cleared.
            for (auto& t : video)
                encodeVideo(t.frame.get(), t.stamp);
            for (auto& t : audio)
                encodeAudio(t.frame.get(), t.stamp);
        }
        video.clear();
        audio.clear();
    }
}

// A new run: its first picture is a key frame, its sound starts at the clock.
void LiveAvcEncoding::restart() {
    // m_lastVideoSlot and m_nextAudioPts are left as they are, so pts keep rising across runs;
    // m_fifoPts = -1 makes the next audio frame start a new count.
    m_running = true;
    m_forceKey = true;
    m_lastKeyMs = -1;
    if (m_fifo) av_audio_fifo_reset(m_fifo);
    m_fifoPts = -1;
    for (const Consumer& c : m_consumers)
        if (c.restarted) c.restarted();
    std::lock_guard s(m_statsMutex);
    m_stats.running = true;
    ++m_stats.runs;
}

void LiveAvcEncoding::encodeVideo(AVFrame* frame, int64_t stamp) {
    const int64_t rel = stamp - m_startStamp;
    if (rel < 0) return;
    const AVRational tb = m_video->time_base;
    // Example at time base 1/15: rel 1000 ms gives exact 15. After slot 16 the picture takes slot
    // 17, two late, and is kept; after slot 17 it would need slot 18, three late, and is dropped.
    const int64_t exact = av_rescale(rel, tb.den, int64_t(tb.num) * 1000);
    const int64_t slot = std::max(exact, m_lastVideoSlot + 1);
    if (slot - exact > 2) { // pictures come faster than the profile's rate: this one waits out
        std::lock_guard s(m_statsMutex);
        ++m_stats.droppedFrames;
        return;
    }
    m_lastVideoSlot = slot;
    // The slot back in ms, 17 × 1000 / 15 = 1133, is the stream time the key frame interval is
    // measured in.
    const int64_t ms = av_rescale(slot, int64_t(tb.num) * 1000, tb.den);
    const bool key =
        m_forceKey.exchange(false) || m_lastKeyMs < 0 || ms - m_lastKeyMs >= kKeyFrameIntervalMs;
    if (key) m_lastKeyMs = ms;
    frame->pts = slot;
    frame->key_frame = 0;
    frame->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(m_video.get(), frame) < 0) {
        std::lock_guard s(m_statsMutex);
        ++m_stats.droppedFrames;
        return;
    }
    drain(m_video.get(), true);
}

void LiveAvcEncoding::encodeAudio(const AVFrame* frame, int64_t stamp) {
    const int64_t rel = stamp - m_startStamp;
    if (rel < 0) return;
    // The sound follows the clock: when a frame's stamp is off the samples counted so far by
    // more than kAudioResyncMs (a gap in the source, a loop of a file), it starts a new count
    // from its stamp, never going back behind what was sent.
    const int64_t stampPts = av_rescale(rel, m_audioRate, 1000);
    const int64_t expected = m_fifoPts + av_audio_fifo_size(m_fifo);
    // A new count starts after restart(), whenever the fifo is empty, or when the stamp has
    // drifted too far. Samples still held are discarded, and the count never goes below what the
    // encoder already has.
    if (m_fifoPts < 0 || av_audio_fifo_size(m_fifo) == 0 ||
        std::llabs(stampPts - expected) > int64_t(m_audioRate) * kAudioResyncMs / 1000) {
        av_audio_fifo_reset(m_fifo);
        m_fifoPts = std::max(m_nextAudioPts, stampPts);
    }
    if (m_resampler) {
        FramePtr out = makeFrame();
        out->format = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_copy(&out->ch_layout, &m_audio->ch_layout);
        out->sample_rate = m_audioRate;
        // A failed conversion drops only this frame.
        if (swr_convert_frame(m_resampler.get(), out.get(), frame) < 0) return;
        av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(out->extended_data), out->nb_samples);
    } else {
        av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(frame->extended_data),
                            frame->nb_samples);
    }
    const int size = m_audio->frame_size;
    // Whole encoder frames are taken out; any remainder waits for the next frame.
    while (av_audio_fifo_size(m_fifo) >= size) {
        FramePtr f = makeFrame();
        f->nb_samples = size;
        f->format = AV_SAMPLE_FMT_FLTP;
        f->sample_rate = m_audioRate;
        av_channel_layout_copy(&f->ch_layout, &m_audio->ch_layout);
        if (av_frame_get_buffer(f.get(), 0) < 0) return;
        av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(f->extended_data), size);
        f->pts = m_fifoPts;
        m_fifoPts += size;
        // Remembered so that a later resync never sends pts behind this point.
        m_nextAudioPts = m_fifoPts;
        if (avcodec_send_frame(m_audio.get(), f.get()) < 0) return;
        drain(m_audio.get(), false);
    }
}

void LiveAvcEncoding::drain(AVCodecContext* c, bool video) {
    PacketPtr pkt = makePacket();
    // Takes every packet the encoder has ready and stops as soon as the encoder wants more input.
    while (avcodec_receive_packet(c, pkt.get()) >= 0) {
        LivePacket p;
        p.packet = pkt.get();
        p.video = video;
        // Every audio packet counts as a key packet.
        p.key = !video || (pkt->flags & AV_PKT_FLAG_KEY) != 0;
        // dts is rescaled from the codec's time base to ms for LivePacket::ms.
        p.ms = av_rescale_q(pkt->dts, c->time_base, AVRational{1, 1000});
        // An audio packet without a duration gets one encoder frame of samples.
        if (!video && pkt->duration <= 0) pkt->duration = c->frame_size;
        {
            std::lock_guard s(m_statsMutex);
            m_stats.bytes += uint64_t(pkt->size);
            if (video)
                ++m_stats.videoFrames;
            else
                ++m_stats.audioPackets;
        }
        // Consumers are called with no lock held; the packet is released right after, so a
        // consumer must clone it to keep it.
        for (const Consumer& consumer : m_consumers)
            if (consumer.packet) consumer.packet(p);
        av_packet_unref(pkt.get());
    }
}

LiveEncodingStatistics LiveAvcEncoding::statistics() const {
    LiveEncodingStatistics st;
    {
        std::lock_guard s(m_statsMutex);
        st = m_stats;
    }
    // encoders and consumers are derived at call time, with consumers counting whoever wants
    // packets at this moment.
    st.encoders = st.running ? 1 : 0;
    st.consumers = 0;
    for (const Consumer& c : m_consumers)
        st.consumers += c.wanted && c.wanted() ? 1 : 0;
    return st;
}

} // namespace media
