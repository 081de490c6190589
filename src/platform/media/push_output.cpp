#include "platform/media/push_output.h"

#include "platform/media/push_address.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>

namespace media {

namespace {

constexpr size_t kMaxQueuedVideo = 15;
constexpr size_t kMaxQueuedAudio = 100;
// The sender's backlog: beyond this much stream time the queued groups are dropped.
constexpr int64_t kMaxBacklogMs = 1500;
// A connect or a write that makes no progress for this long counts as a lost connection.
constexpr int64_t kIoTimeoutMs = 10000;
// At a stop the packet being written, the FLV trailer and RTMP's unpublish messages get this
// long, then the connection is dropped.
constexpr int64_t kStopGraceMs = 2000;
constexpr int64_t kRateWindowMs = 2000;
constexpr int kKeyFrameSeconds = 2;

} // namespace

PushOutput::PushOutput() = default;

PushOutput::~PushOutput() {
    stop();
    if (m_fifo) av_audio_fifo_free(m_fifo);
}

int PushOutput::retryDelaySeconds(int attempt) {
    if (attempt <= 1) return 1;
    if (attempt >= 6) return 30;
    return std::min(30, 1 << (attempt - 1));
}

bool PushOutput::open(const PushConfig& config, QString* text) {
    ensureFfmpegReady();
    m_config = config;
    const PushAddress address = parsePushUrl(config.url);
    m_redacted = address.redacted();
    auto fail = [&](const QString& t) {
        if (text) *text = t;
        m_video.reset();
        m_audio.reset();
        m_resampler.reset();
        return false;
    };
    if (!address.isValid())
        return fail(
            QStringLiteral("push address %1: %2").arg(redactPushUrl(config.url), address.error));
    if (config.video) {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) return fail(QStringLiteral("push: no H.264 encoder (libx264)"));
        CodecContextPtr c(avcodec_alloc_context3(codec));
        c->width = config.width;
        c->height = config.height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = {1, 1000};
        const int fps = std::max(1, (config.frameRate + 500) / 1000);
        c->framerate = {std::max(1000, config.frameRate), 1000};
        c->gop_size = fps * kKeyFrameSeconds;
        c->keyint_min = c->gop_size;
        c->max_b_frames = 0;
        c->thread_count = 1;
        c->bit_rate = std::max(64000, config.videoBitrate);
        c->rc_max_rate = c->bit_rate;
        c->rc_buffer_size = int(c->bit_rate);    // one second
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER; // FLV carries the parameter sets apart
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        av_opt_set(c->priv_data, "tune", "zerolatency", 0);
        av_opt_set(c->priv_data, "profile", "main", 0);
        av_opt_set_int(c->priv_data, "forced-idr", 1, 0);
        av_opt_set(c->priv_data, "x264-params", "scenecut=0", 0);
        const int err = avcodec_open2(c.get(), codec, nullptr);
        if (err < 0) return fail(QStringLiteral("push: H.264 encoder: %1").arg(avError(err)));
        m_video = std::move(c);
    }
    if (config.audio) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) return fail(QStringLiteral("push: no AAC encoder"));
        CodecContextPtr c(avcodec_alloc_context3(codec));
        c->sample_rate = config.sampleRate;
        av_channel_layout_default(&c->ch_layout, std::clamp(config.channels, 1, 2));
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->bit_rate = c->ch_layout.nb_channels > 1 ? 96000 : 64000;
        c->time_base = {1, config.sampleRate};
        c->thread_count = 1;
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int err = avcodec_open2(c.get(), codec, nullptr);
        if (err < 0) return fail(QStringLiteral("push: AAC encoder: %1").arg(avError(err)));
        if (config.sampleFormat != AV_SAMPLE_FMT_FLTP ||
            config.channels != c->ch_layout.nb_channels) {
            AVChannelLayout in{};
            av_channel_layout_default(&in, config.channels);
            SwrContext* swr = nullptr;
            if (swr_alloc_set_opts2(&swr, &c->ch_layout, AV_SAMPLE_FMT_FLTP, c->sample_rate, &in,
                                    config.sampleFormat, config.sampleRate, 0, nullptr) < 0 ||
                swr_init(swr) < 0) {
                swr_free(&swr);
                return fail(QStringLiteral("push: the sound cannot be converted for AAC"));
            }
            m_resampler.reset(swr);
        }
        m_fifo =
            av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, c->ch_layout.nb_channels, c->frame_size * 4);
        m_audio = std::move(c);
    }
    if (!m_video && !m_audio) return fail(QStringLiteral("push: nothing to send"));
    std::lock_guard s(m_statsMutex);
    m_stats = {};
    m_stats.configured = true;
    return true;
}

void PushOutput::start() {
    if (m_sender.joinable() || (!m_video && !m_audio)) return;
    m_stop = false;
    m_startStamp = monotonicMs() - m_config.clockBaseMs;
    m_encoder = std::thread([this] { encodeLoop(); });
    m_sender = std::thread([this] { sendLoop(); });
}

void PushOutput::stop() {
    if (!m_sender.joinable() && !m_encoder.joinable()) return;
    m_stopDeadline = monotonicMs() + kStopGraceMs; // before m_stop: the callback reads it then
    m_stop = true;
    m_inWake.notify_all();
    m_outWake.notify_all();
    if (m_encoder.joinable()) m_encoder.join();
    if (m_sender.joinable()) m_sender.join();
    m_live = false;
    setState(PushState::Off);
}

void PushOutput::videoFrame(const AVFrame* frame, int64_t stampMs) {
    if (!m_video || !m_live) return;
    FramePtr f = cloneFrame(frame);
    if (!f) return;
    {
        std::lock_guard lock(m_inMutex);
        if (m_videoIn.size() >= kMaxQueuedVideo) {
            m_videoIn.pop_front();
            std::lock_guard s(m_statsMutex);
            ++m_stats.droppedFrames;
        }
        m_videoIn.push_back({std::move(f), stampMs});
    }
    m_inWake.notify_one();
}

void PushOutput::audioFrame(const AVFrame* frame, int64_t stampMs) {
    if (!m_audio || !m_live) return;
    FramePtr f = cloneFrame(frame);
    if (!f) return;
    {
        std::lock_guard lock(m_inMutex);
        if (m_audioIn.size() >= kMaxQueuedAudio) m_audioIn.pop_front();
        m_audioIn.push_back({std::move(f), stampMs});
    }
    m_inWake.notify_one();
}

// --- Push encoder thread ------------------------------------------------------------------

void PushOutput::encodeLoop() {
    std::deque<Timed> video, audio;
    bool wasLive = false;
    while (!m_stop) {
        {
            std::unique_lock lock(m_inMutex);
            m_inWake.wait_for(lock, std::chrono::milliseconds(200),
                              [&] { return m_stop || !m_videoIn.empty() || !m_audioIn.empty(); });
            video.swap(m_videoIn);
            audio.swap(m_audioIn);
        }
        const bool live = m_live;
        if (live && !wasLive) {
            // A new connection begins with a key frame and fresh sound.
            m_forceKey = true;
            if (m_fifo) av_audio_fifo_reset(m_fifo);
            m_fifoPts = -1;
        }
        wasLive = live;
        if (live) {
            for (auto& t : video)
                encodeVideo(t.frame.get(), t.stamp);
            for (auto& t : audio)
                encodeAudio(t.frame.get(), t.stamp);
        }
        video.clear();
        audio.clear();
    }
}

void PushOutput::encodeVideo(AVFrame* frame, int64_t stamp) {
    int64_t pts = stamp - m_startStamp;
    if (pts < 0) return;
    if (pts <= m_lastVideoPts) pts = m_lastVideoPts + 1;
    m_lastVideoPts = pts;
    frame->pts = pts;
    frame->key_frame = 0;
    frame->pict_type = m_forceKey.exchange(false) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(m_video.get(), frame) < 0) {
        std::lock_guard s(m_statsMutex);
        ++m_stats.droppedFrames;
        return;
    }
    drain(m_video.get(), true);
}

void PushOutput::encodeAudio(const AVFrame* frame, int64_t stamp) {
    const int64_t rel = stamp - m_startStamp;
    if (rel < 0) return;
    const int rate = m_audio->sample_rate;
    if (m_fifoPts < 0 || av_audio_fifo_size(m_fifo) == 0)
        m_fifoPts = std::max(m_nextAudioPts, av_rescale(rel, rate, 1000));
    if (m_resampler) {
        FramePtr out = makeFrame();
        out->format = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_copy(&out->ch_layout, &m_audio->ch_layout);
        out->sample_rate = rate;
        if (swr_convert_frame(m_resampler.get(), out.get(), frame) < 0) return;
        av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(out->extended_data), out->nb_samples);
    } else {
        av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(frame->extended_data),
                            frame->nb_samples);
    }
    const int size = m_audio->frame_size;
    while (av_audio_fifo_size(m_fifo) >= size) {
        FramePtr f = makeFrame();
        f->nb_samples = size;
        f->format = AV_SAMPLE_FMT_FLTP;
        f->sample_rate = rate;
        av_channel_layout_copy(&f->ch_layout, &m_audio->ch_layout);
        if (av_frame_get_buffer(f.get(), 0) < 0) return;
        av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(f->extended_data), size);
        f->pts = m_fifoPts;
        m_fifoPts += size;
        m_nextAudioPts = m_fifoPts;
        if (avcodec_send_frame(m_audio.get(), f.get()) < 0) return;
        drain(m_audio.get(), false);
    }
}

void PushOutput::drain(AVCodecContext* c, bool video) {
    for (;;) {
        PacketPtr pkt = makePacket();
        if (avcodec_receive_packet(c, pkt.get()) < 0) return;
        const int64_t ms = av_rescale_q(pkt->dts, c->time_base, AVRational{1, 1000});
        const bool key = video ? (pkt->flags & AV_PKT_FLAG_KEY) != 0 : !m_video;
        enqueue({std::move(pkt), video, key, ms});
    }
}

// Whole groups go: when the backlog is too long at a key frame, everything queued before it
// is dropped, so the ingest gets complete groups and never a picture without its reference.
void PushOutput::enqueue(Packet p) {
    {
        std::lock_guard lock(m_outMutex);
        if (p.key && !m_out.empty() && p.ms - m_out.front().ms > kMaxBacklogMs) {
            uint64_t groups = 0;
            for (const auto& q : m_out)
                groups += q.key ? 1 : 0;
            m_out.clear();
            std::lock_guard s(m_statsMutex);
            m_stats.droppedGroups += std::max<uint64_t>(1, groups);
        }
        // A picture without its group's key frame cannot be shown.
        if (p.video) {
            if (!p.key && m_needKey) return;
            if (p.key) m_needKey = false;
        }
        m_out.push_back(std::move(p));
    }
    m_outWake.notify_one();
}

// --- Sender thread ----------------------------------------------------------------------------

// A stop ends a connection being made at once; a live connection finishes the packet it is
// writing and unpublishes (disconnect) until the stop's deadline.
int PushOutput::interruptCallback(void* self) {
    auto* o = static_cast<PushOutput*>(self);
    if (o->m_stop && (!o->m_connected || monotonicMs() > o->m_stopDeadline)) return 1;
    const int64_t deadline = o->m_ioDeadline;
    if (deadline <= 0 || monotonicMs() <= deadline) return 0;
    o->m_ioExpired = true;
    return 1;
}

void PushOutput::setState(PushState s) {
    std::lock_guard lock(m_statsMutex);
    m_stats.state = int(s);
}

void PushOutput::notify(PushEvent e, const QString& text, int retry) {
    if (m_handler) m_handler(int(e), text, retry);
}

bool PushOutput::waitRetry(int seconds) {
    std::unique_lock lock(m_outMutex);
    return !m_outWake.wait_for(lock, std::chrono::seconds(seconds), [&] { return bool(m_stop); });
}

bool PushOutput::connect(AVFormatContext** out, QString* why) {
    AVFormatContext* oc = nullptr;
    int err = avformat_alloc_output_context2(&oc, nullptr, "flv", nullptr);
    if (err < 0 || !oc) {
        *why = avError(err);
        return false;
    }
    for (AVCodecContext* c : {m_video.get(), m_audio.get()}) {
        if (!c) continue;
        AVStream* st = avformat_new_stream(oc, nullptr);
        avcodec_parameters_from_context(st->codecpar, c);
        st->time_base = {1, 1000};
    }
    oc->interrupt_callback = {&PushOutput::interruptCallback, this};
    oc->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    m_ioExpired = false;
    m_ioDeadline = monotonicMs() + kIoTimeoutMs;
    // FFmpeg names its protocols in small letters.
    QString text = m_config.url.trimmed();
    const int colon = int(text.indexOf(u':'));
    text = text.left(colon).toLower() + text.mid(colon);
    const QByteArray url = text.toUtf8();
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "tcp_nodelay", "1", 0);
    err = avio_open2(&oc->pb, url.constData(), AVIO_FLAG_WRITE, &oc->interrupt_callback, &opts);
    av_dict_free(&opts);
    if (err >= 0) {
        AVDictionary* mux = nullptr;
        av_dict_set(&mux, "flvflags", "no_duration_filesize", 0);
        err = avformat_write_header(oc, &mux);
        av_dict_free(&mux);
    }
    m_ioDeadline = 0;
    if (err >= 0 && m_ioExpired) err = AVERROR_EXIT;
    if (err < 0) {
        *why = err == AVERROR_EXIT && !m_stop
                   ? QStringLiteral("no answer within %1 s").arg(kIoTimeoutMs / 1000)
                   : avError(err);
        AVFormatContext* tmp = oc;
        disconnect(tmp, false);
        return false;
    }
    *out = oc;
    return true;
}

// Closing writes too (the FLV trailer; FFmpeg's RTMP close sends FCUnpublish and deleteStream,
// so the ingest sees the stream end rather than a dropped connection): a clean close gets the
// grace time (at a stop: what is left of it), a broken connection none, so that a full socket
// never holds the sender.
void PushOutput::disconnect(AVFormatContext*& oc, bool clean) {
    if (!oc) return;
    m_ioDeadline = clean ? monotonicMs() + kStopGraceMs : 1;
    if (clean && oc->pb) av_write_trailer(oc);
    if (oc->pb) avio_closep(&oc->pb);
    m_ioDeadline = 0;
    m_connected = false;
    avformat_free_context(oc);
    oc = nullptr;
}

void PushOutput::sendLoop() {
    int failures = 0; // attempts in a row that failed
    bool hadLive = false;
    while (!m_stop) {
        setState(PushState::Connecting);
        notify(PushEvent::Connecting, m_redacted, 0);
        AVFormatContext* oc = nullptr;
        QString why;
        if (!connect(&oc, &why)) {
            if (m_stop) break;
            const int retry = retryDelaySeconds(++failures);
            setState(PushState::Retrying);
            notify(PushEvent::Refused, m_redacted + QStringLiteral(": ") + why, retry);
            if (!waitRetry(retry)) break;
            continue;
        }
        {
            std::lock_guard lock(m_outMutex);
            m_out.clear();
            m_needKey = true;
        }
        {
            std::lock_guard s(m_statsMutex);
            ++m_stats.connects;
            if (hadLive || failures > 0) ++m_stats.reconnects;
            m_stats.state = int(PushState::Live);
        }
        failures = 0;
        hadLive = true;
        m_connected = true;
        m_live = true;
        notify(PushEvent::Live, m_redacted, 0);

        int64_t offset = -1; // each connection's stream begins at 0
        int err = 0;
        while (!m_stop) {
            Packet p;
            {
                std::unique_lock lock(m_outMutex);
                m_outWake.wait_for(lock, std::chrono::milliseconds(500),
                                   [&] { return m_stop || !m_out.empty(); });
                if (m_stop) break;
                if (m_out.empty()) continue;
                p = std::move(m_out.front());
                m_out.pop_front();
            }
            if (offset < 0) offset = p.ms;
            const int size = p.packet->size;
            AVPacket* pkt = p.packet.get();
            const AVRational from = p.video ? m_video->time_base : m_audio->time_base;
            const int64_t shift = av_rescale_q(offset, AVRational{1, 1000}, from);
            pkt->pts = std::max<int64_t>(0, pkt->pts - shift);
            pkt->dts = std::max<int64_t>(0, pkt->dts - shift);
            pkt->stream_index = p.video || !m_video ? 0 : 1;
            av_packet_rescale_ts(pkt, from, oc->streams[pkt->stream_index]->time_base);
            m_ioExpired = false;
            m_ioDeadline = monotonicMs() + kIoTimeoutMs;
            err = av_interleaved_write_frame(oc, pkt);
            m_ioDeadline = 0;
            // FFmpeg's RTMP output reports a write the interrupt ended as a short write, which
            // the muxer takes for success: the connection is given up here, or a stalled
            // ingest would be written to forever, a few bytes every ten seconds.
            if (err >= 0 && (m_ioExpired || (oc->pb && oc->pb->error < 0)))
                err = m_ioExpired ? AVERROR_EXIT : oc->pb->error;
            if (err < 0) break;
            const int64_t now = monotonicMs();
            std::lock_guard s(m_statsMutex);
            m_stats.bytes += uint64_t(size);
            m_rateWindow.emplace_back(now, uint64_t(size));
            while (!m_rateWindow.empty() && m_rateWindow.front().first < now - kRateWindowMs)
                m_rateWindow.pop_front();
        }
        m_live = false;
        if (m_stop) {
            disconnect(oc, true);
            break;
        }
        disconnect(oc, false);
        const QString reason =
            err == AVERROR_EXIT ? QStringLiteral("no progress within %1 s").arg(kIoTimeoutMs / 1000)
                                : avError(err);
        const int retry = retryDelaySeconds(++failures);
        setState(PushState::Retrying);
        notify(PushEvent::Lost, m_redacted + QStringLiteral(": ") + reason, retry);
        if (!waitRetry(retry)) break;
    }
    m_live = false;
}

namespace {
struct ProbeDeadline {
    int64_t at;
};
int probeInterrupt(void* d) {
    return monotonicMs() > static_cast<ProbeDeadline*>(d)->at ? 1 : 0;
}
} // namespace

bool PushOutput::probe(const QString& url, int timeoutMs, QString* report) {
    ensureFfmpegReady();
    const PushAddress a = parsePushUrl(url);
    if (!a.isValid()) {
        if (report) *report = redactPushUrl(url) + QStringLiteral(": ") + a.error;
        return false;
    }
    QString text = url.trimmed();
    const int colon = int(text.indexOf(u':'));
    text = text.left(colon).toLower() + text.mid(colon);
    ProbeDeadline deadline{monotonicMs() + timeoutMs};
    const AVIOInterruptCB cb{&probeInterrupt, &deadline};
    AVIOContext* pb = nullptr;
    const int64_t began = monotonicMs();
    const int err = avio_open2(&pb, text.toUtf8().constData(), AVIO_FLAG_WRITE, &cb, nullptr);
    const int64_t took = monotonicMs() - began;
    if (err < 0) {
        if (report)
            *report =
                a.redacted() + QStringLiteral(": ") +
                (err == AVERROR_EXIT ? QStringLiteral("no answer within %1 s").arg(timeoutMs / 1000)
                                     : avError(err));
        return false;
    }
    avio_closep(&pb);
    if (report)
        *report = a.redacted() + QStringLiteral(": connected and accepted (%1 ms)").arg(took);
    return true;
}

PushStatistics PushOutput::statistics() const {
    std::lock_guard s(m_statsMutex);
    PushStatistics st = m_stats;
    const int64_t now = monotonicMs();
    uint64_t sum = 0;
    for (const auto& p : m_rateWindow)
        if (p.first >= now - kRateWindowMs) sum += p.second;
    st.currentBitrate = int64_t(sum) * 8 * 1000 / kRateWindowMs;
    return st;
}

} // namespace media
