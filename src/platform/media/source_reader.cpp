/*
 * Opens one input through FFmpeg, decodes the best stream of the requested type and hands out
 * frames stamped against a caller's clock base. open() sets up the decoder, time base, frame rate
 * and duration; next() gets a frame from decodeNext() and, for sources not marked live, maps media
 * time onto a timeline continuous over loops and sleeps until the frame is due. close() drops the
 * input and the per-input timing state.
 */
#include "platform/media/source_reader.h"

#include "platform/media/media_codes.h"

#include <QFileInfo>
#include <algorithm>
#include <thread>

namespace media {

// Begins with close() so a reused reader keeps nothing of an earlier input; every failure goes
// through fail, which fills code and text when given and closes again.
bool SourceReader::open(const InputRequest& request, AVMediaType type, int64_t clockBaseMs,
                        uint32_t* code, QString* text) {
    ensureFfmpegReady();
    close();
    m_spec = request;
    m_clockBase = clockBaseMs;
    auto fail = [&](uint32_t c, const QString& t) {
        if (code) *code = c;
        if (text) *text = t;
        close();
        return false;
    };
    // Checked before FFmpeg so a missing file reports SourceNotFound, not an unreadable source.
    if (request.isFile && !QFileInfo::exists(request.url))
        return fail(error::SourceNotFound, QStringLiteral("file not found: ") + request.url);

    const AVInputFormat* format = nullptr;
    if (!request.format.isEmpty()) {
        format = av_find_input_format(request.format.toLatin1().constData());
        if (!format)
            return fail(error::SourceUnreadable,
                        QStringLiteral("no input format ") + request.format);
    }
    AVDictionary* opts = nullptr;
    for (auto it = request.options.begin(); it != request.options.end(); ++it)
        av_dict_set(&opts, it.key().toUtf8().constData(), it.value().toUtf8().constData(), 0);
    AVFormatContext* ctx = nullptr;
    int err = avformat_open_input(&ctx, request.url.toUtf8().constData(), format, &opts);
    av_dict_free(&opts);
    if (err < 0) {
        uint32_t c = error::SourceUnreadable;
        // Errors meaning the source is absent map to SourceNotFound, a busy device to
        // VideoDeviceBusy, all others to SourceUnreadable.
        if (err == AVERROR(ENOENT) || err == AVERROR(ENODEV) || err == AVERROR(ESRCH) ||
            err == AVERROR(ECONNREFUSED))
            c = error::SourceNotFound;
        if (err == AVERROR(EBUSY)) c = error::VideoDeviceBusy;
        return fail(c, request.url + QStringLiteral(": ") + avError(err));
    }
    // Owned from here, so a later fail frees it through close().
    m_input.reset(ctx);
    // Probing a device would buffer about a second of old pictures: only files are probed.
    if (!request.live && avformat_find_stream_info(ctx, nullptr) < 0)
        return fail(error::SourceUnreadable,
                    request.url + QStringLiteral(": no stream information"));
    const AVCodec* codec = nullptr;
    m_stream = av_find_best_stream(ctx, type, -1, -1, &codec, 0);
    if (m_stream < 0 || !codec)
        return fail(error::SourceUnreadable,
                    request.url + (type == AVMEDIA_TYPE_VIDEO
                                       ? QStringLiteral(": no video stream")
                                       : QStringLiteral(": no audio stream")));
    AVStream* st = ctx->streams[m_stream];
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        if (int(i) != m_stream) ctx->streams[i]->discard = AVDISCARD_ALL;
    CodecContextPtr dec(avcodec_alloc_context3(codec));
    if (!dec || avcodec_parameters_to_context(dec.get(), st->codecpar) < 0)
        return fail(error::SourceUnreadable,
                    request.url + QStringLiteral(": decoder set-up failed"));
    dec->thread_count = 1;
    dec->pkt_timebase = st->time_base;
    if ((err = avcodec_open2(dec.get(), codec, nullptr)) < 0)
        return fail(error::CodecUnavailable, request.url + QStringLiteral(": ") + avError(err));
    m_decoder = std::move(dec);
    m_timeBase = st->time_base;
    const AVRational rate = av_guess_frame_rate(ctx, st, nullptr);
    m_fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    // E.g. 25 fps gives 40 ms and 29.97 fps gives 33 ms (truncated). The container duration below
    // is in microseconds.
    if (m_fps > 0) m_frameDurationMs = std::max<int64_t>(1, int64_t(1000 / m_fps));
    if (ctx->duration > 0) m_durationMs = ctx->duration / 1000;
    return true;
}

void SourceReader::close() {
    m_decoder.reset();
    m_input.reset();
    m_stream = -1;
    m_paceStarted = false;
    m_loopOffsetMs = 0;
    m_firstMediaMs = INT64_MIN;
    m_draining = false;
    m_progress = 0;
}

// Prefers the decoder's best-effort stamp, then pts; with neither, it extrapolates one frame past
// the last media time.
int64_t SourceReader::frameTimeMs(const AVFrame* f) const {
    int64_t ts = f->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = f->pts;
    if (ts == AV_NOPTS_VALUE) return m_lastMediaMs + m_frameDurationMs;
    return av_rescale_q(ts, m_timeBase, {1, 1000});
}

// Seeks the chosen stream back to its start, falling back to a seek over the whole input; the
// flush drops the decoder's buffered frames and end state, and clearing m_draining lets packets be
// read again.
bool SourceReader::rewind() {
    if (av_seek_frame(m_input.get(), m_stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(m_input.get(), -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
        return false;
    avcodec_flush_buffers(m_decoder.get());
    m_draining = false;
    return true;
}

// Pulls a frame first and reads a packet only when the decoder asks for input; at the end of input
// a null packet drains the decoder's held frames before EOF. Again comes only after a stop.
SourceReader::Result SourceReader::decodeNext(FramePtr& frame, const std::atomic<bool>& stop) {
    FramePtr f = makeFrame();
    PacketPtr pkt = makePacket();
    while (!stop) {
        int err = avcodec_receive_frame(m_decoder.get(), f.get());
        if (err >= 0) {
            frame = std::move(f);
            return Result::Frame;
        }
        if (err == AVERROR_EOF) {
            if (m_spec.repeat && rewind()) {
                // The next loop continues after the last frame of this one.
                m_loopOffsetMs = m_lastMediaMs + m_frameDurationMs;
                m_firstMediaMs = INT64_MIN;
                continue;
            }
            return Result::Ended;
        }
        if (err != AVERROR(EAGAIN)) {
            m_failure = QStringLiteral("decoding failed: ") + avError(err);
            return Result::Failed;
        }
        if (m_draining) return Result::Ended;
        err = av_read_frame(m_input.get(), pkt.get());
        if (err == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // For a non-live input a read error at the end of the file counts as its end; a live
        // source's read errors fail.
        if (err == AVERROR_EOF || (err < 0 && !m_spec.live && avio_feof(m_input->pb))) {
            m_draining = true;
            avcodec_send_packet(m_decoder.get(), nullptr);
            continue;
        }
        if (err < 0) {
            m_failure = QStringLiteral("reading failed: ") + avError(err);
            return Result::Failed;
        }
        if (pkt->stream_index == m_stream) avcodec_send_packet(m_decoder.get(), pkt.get());
        av_packet_unref(pkt.get());
    }
    return Result::Again;
}

SourceReader::Result SourceReader::next(FramePtr& frame, int64_t& stampMs,
                                        const std::atomic<bool>& stop) {
    if (!m_decoder) return Result::Failed;
    const Result r = decodeNext(frame, stop);
    if (r != Result::Frame) return r;
    if (m_spec.live) {
        stampMs = monotonicMs() - m_clockBase;
        return r;
    }
    // Files and generated pictures: media time (made continuous over loops) to wall time.
    int64_t media = frameTimeMs(frame.get());
    if (m_firstMediaMs == INT64_MIN) m_firstMediaMs = media;
    media = media - m_firstMediaMs + m_loopOffsetMs;
    // E.g. last at 5000 ms: a frame at 3500 or 16000 ms is taken as 5000 plus one frame duration;
    // up to a second back or ten forward are accepted.
    if (media < m_lastMediaMs - 1000 || media > m_lastMediaMs + 10000) // broken timestamps
        media = m_lastMediaMs + m_frameDurationMs;
    m_lastMediaMs = media;
    // Audio frames set the step for gaps and loops: 1024 samples at 48000 Hz give 21 ms.
    if (frame->nb_samples > 0 && frame->sample_rate > 0)
        m_frameDurationMs =
            std::max<int64_t>(1, int64_t(frame->nb_samples) * 1000 / frame->sample_rate);
    if (m_durationMs > 0) {
        const int64_t inLoop =
            frameTimeMs(frame.get()) -
            (m_input->start_time != AV_NOPTS_VALUE ? m_input->start_time / 1000 : 0);
        // Uses the raw frame time less the container start, so it restarts with each loop; e.g.
        // 15000 ms of 60000 gives 25.
        m_progress = int(std::clamp<int64_t>(inLoop * 100 / m_durationMs, 0, 100));
    }
    const int64_t now = monotonicMs();
    if (!m_paceStarted) {
        m_paceStarted = true;
        // The first frame is due at once; later frames keep their media spacing from it.
        m_paceBase = now - media;
    }
    int64_t due = m_paceBase + media;
    // E.g. a frame due 1500 ms ago re-anchors the base, so it goes now and the frames after it
    // keep their spacing from here.
    if (due < now - 1000) { // fell behind by more than a second: catch up instead of bursting
        m_paceBase = now - media;
        due = now;
    }
    // One sleep per frame (at most 100 ms at a time, so that a stop is seen soon).
    for (int64_t left = due - monotonicMs(); !stop && left > 0; left = due - monotonicMs())
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(100, left)));
    // Stamped at the due time on the same monotonic clock as live stamps, so both kinds share the
    // caller's base.
    stampMs = due - m_clockBase;
    return Result::Frame;
}

} // namespace media
