#include "platform/media/push_output.h"

#include "platform/media/push_address.h"

#include <algorithm>

namespace media {

namespace {

// The sender's backlog: beyond this much stream time the queued groups are dropped.
constexpr int64_t kMaxBacklogMs = 1500;
// A connect or a write that makes no progress for this long counts as a lost connection.
constexpr int64_t kIoTimeoutMs = 10000;
// At a stop the packet being written, the FLV trailer and RTMP's unpublish messages get this
// long, then the connection is dropped.
constexpr int64_t kStopGraceMs = 2000;
constexpr int64_t kRateWindowMs = 2000;

} // namespace

PushOutput::PushOutput() = default;

PushOutput::~PushOutput() {
    stop();
}

int PushOutput::retryDelaySeconds(int attempt) {
    if (attempt <= 1) return 1;
    if (attempt >= 6) return 30;
    return std::min(30, 1 << (attempt - 1));
}

bool PushOutput::open(const PushConfig& config, LiveAvcEncoding& encoding, QString* text) {
    ensureFfmpegReady();
    m_config = config;
    const PushAddress address = parsePushUrl(config.url);
    m_redacted = address.redacted();
    if (!address.isValid()) {
        if (text)
            *text =
                QStringLiteral("push address %1: %2").arg(redactPushUrl(config.url), address.error);
        return false;
    }
    if (!encoding.isOpen()) {
        if (text) *text = QStringLiteral("push: nothing to send");
        return false;
    }
    m_encoding = &encoding;
    m_video = encoding.videoCodec();
    m_audio = encoding.audioCodec();
    encoding.addConsumer({[this] { return bool(m_live); }, nullptr,
                          [this](const LivePacket& p) { take(p); }, nullptr});
    std::lock_guard s(m_statsMutex);
    m_stats = {};
    m_stats.configured = true;
    return true;
}

void PushOutput::start() {
    if (m_sender.joinable() || !m_encoding) return;
    m_stop = false;
    m_sender = std::thread([this] { sendLoop(); });
}

void PushOutput::stop() {
    if (!m_sender.joinable()) return;
    m_stopDeadline = monotonicMs() + kStopGraceMs; // before m_stop: the callback reads it then
    m_stop = true;
    m_outWake.notify_all();
    if (m_sender.joinable()) m_sender.join();
    m_live = false;
    setState(PushState::Off);
}

// The encoding's thread: a packet of the shared encoding, taken while connected.
void PushOutput::take(const LivePacket& p) {
    if (!m_live) return;
    PacketPtr copy(av_packet_clone(p.packet));
    if (!copy) return;
    // Without pictures every sound packet starts a group.
    const bool key = p.video ? p.key : !m_video;
    enqueue({std::move(copy), p.video, key, p.ms});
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
    m_stats.state = s;
}

void PushOutput::notify(PushEvent e, const QString& text, int retry) {
    if (m_handler) m_handler(int(e), text, retry);
}

int PushOutput::retryDelayMs(int attempt) const {
    if (m_config.retrySchedule) return std::max(1, m_config.retrySchedule(attempt));
    return retryDelaySeconds(attempt) * 1000;
}

bool PushOutput::waitRetry(int ms) {
    std::unique_lock lock(m_outMutex);
    return !m_outWake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return bool(m_stop); });
}

bool PushOutput::connect(AVFormatContext** out, QString* why) {
    AVFormatContext* oc = nullptr;
    int err = avformat_alloc_output_context2(&oc, nullptr, "flv", nullptr);
    if (err < 0 || !oc) {
        *why = avError(err);
        return false;
    }
    for (const AVCodecContext* c : {m_video, m_audio}) {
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
            const int retry = retryDelayMs(++failures);
            setState(PushState::Retrying);
            notify(PushEvent::Refused, m_redacted + QStringLiteral(": ") + why,
                   (retry + 999) / 1000);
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
            m_stats.state = PushState::Live;
        }
        failures = 0;
        hadLive = true;
        m_connected = true;
        m_live = true;
        m_encoding->requestKeyFrame(); // a new connection begins with a key frame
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
        const int retry = retryDelayMs(++failures);
        setState(PushState::Retrying);
        notify(PushEvent::Lost, m_redacted + QStringLiteral(": ") + reason, (retry + 999) / 1000);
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
