/*
 * Encodes a session's video and audio frames into an ASF stream and fans it out. open builds the
 * encoders, the ASF header and packetizer, the optional H.264/AAC live encoding and push, the HTTP
 * server and the archive. Capture threads call videoFrame and audioFrame, which feed the live
 * encoding directly and queue frames under m_mutex; the encoder thread in run swaps the queues
 * out, encodes, merges both streams' packets in time order in emitReady and packetizes them.
 * packetOut publishes each packet and writes the archive. Counters and the post-view frame are
 * shared under m_statsMutex for statistics and latestPostview.
 */
#include "platform/media/encoding_pipeline.h"

#include "platform/media/media_codes.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>

namespace media {

namespace {

// Queue limits per stream; when full the oldest frame is dropped and counted, so a slow encoder
// loses old frames instead of growing memory.
constexpr size_t kMaxQueuedVideo = 30;
constexpr size_t kMaxQueuedAudio = 200;
// How long a packet may wait in emitReady for the other stream before it goes out anyway.
constexpr int64_t kMergeWaitMs = 500;
constexpr int64_t kRateWindowMs = 2000;

// Appends a point and drops points more than kRateWindowMs older than it; only the front is
// checked, so pruning relies on points arriving in time order.
void addPoint(std::deque<std::pair<int64_t, uint64_t>>& d, int64_t ms, uint64_t v) {
    d.emplace_back(ms, v);
    while (!d.empty() && d.front().first < ms - kRateWindowMs)
        d.pop_front();
}

// Sums the points within the window before now and scales by scale / window: 500000 bytes with
// scale 8000 give 500000*8000/2000 = 2000000 bits per second.
int64_t windowRate(const std::deque<std::pair<int64_t, uint64_t>>& d, int64_t now, int64_t scale) {
    uint64_t sum = 0;
    for (const auto& p : d)
        if (p.first >= now - kRateWindowMs) sum += p.second;
    return int64_t(sum) * scale / kRateWindowMs;
}

} // namespace

EncodingPipeline::~EncodingPipeline() {
    stop();
}

// Milliseconds since start() on the engine clock; meaningful only once start has set m_startStamp.
int64_t EncodingPipeline::streamNow() const {
    return monotonicMs() - m_config.clockBaseMs - m_startStamp;
}

bool EncodingPipeline::open(const SessionConfig& config, uint32_t* code, QString* text) {
    ensureFfmpegReady();
    m_config = config;
    // Any failure tears down everything opened so far, so a failed open leaves no encoder,
    // listener or archive behind.
    auto fail = [&](uint32_t c, const QString& t) {
        if (code) *code = c;
        if (text) *text = t;
        m_video.reset();
        m_audio.reset();
        m_postviewDecoder.reset();
        m_push.reset();
        m_live.reset();
        m_server.close();
        m_archive.close();
        return false;
    };
    const ProfileAudience& a = config.profile.audience();
    std::vector<const AVCodecContext*> streams;
    if (config.video) {
        const AVCodec* codec = avcodec_find_encoder_by_name(a.videoCodec.toLatin1().constData());
        if (!codec || codec->type != AVMEDIA_TYPE_VIDEO)
            return fail(error::CodecUnavailable,
                        QStringLiteral("no encoder for video codec \"%1\"").arg(a.videoCodec));
        CodecContextPtr c(avcodec_alloc_context3(codec));
        c->width = config.width;
        c->height = config.height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // videoFrameRate is in thousandths of a frame per second and the time base is one frame,
        // at least 1 fps: 25000 gives 1000/25000, reduced to 1/25 with framerate 25/1; 29970 gives
        // 100/2997.
        AVRational tb{1000, std::max(1000, a.videoFrameRate)};
        av_reduce(&tb.num, &tb.den, tb.num, tb.den, 65535);
        c->time_base = tb;
        c->framerate = {tb.den, tb.num};
        const double fps = a.videoFrameRate / 1000.0;
        // keyFrameDistance is in 100-ns units: 30000000 (3 s) at 25 fps gives a key frame every 75
        // frames.
        c->gop_size = std::max(1, int(a.keyFrameDistance / 10000000.0 * fps + 0.5));
        // No B-frames, so packets leave in presentation order and drainVideo's stamps rise.
        c->max_b_frames = 0;
        c->thread_count = 1;
        c->bit_rate = std::max(8000, a.videoBitrate);
        if (a.videoBitrateMode == BitrateMode::QualityVariable && a.videoQuality > 0) {
            c->flags |= AV_CODEC_FLAG_QSCALE;
            // Quality 1-100 maps to quantiser 31 down to 2: 100 gives 2, 50 gives 17.
            const int q = std::clamp(31 - (a.videoQuality * 29) / 100, 2, 31);
            c->global_quality = FF_QP2LAMBDA * q;
        } else {
            // Constant bitrate: the rate may not pass the target over the buffer window.
            const int64_t buffer =
                c->bit_rate * std::clamp(a.videoBufferWindow, 1000, 10000) / 1000;
            c->rc_buffer_size = int(std::min<int64_t>(buffer, INT32_MAX));
            c->rc_max_rate = c->bit_rate;
            c->rc_initial_buffer_occupancy = c->rc_buffer_size * 3 / 4;
            c->qmin = 2;
            c->qmax = 31;
        }
        int err = avcodec_open2(c.get(), codec, nullptr);
        if (err < 0)
            return fail(error::EncodingFailed,
                        QStringLiteral("video encoder %1: %2").arg(a.videoCodec, avError(err)));
        m_video = std::move(c);
        streams.push_back(m_video.get());
        // Stream numbers are 1-based in order of creation: video is 1 when present, audio is 1 or
        // 2.
        m_videoStream = int(streams.size());
        // A decoder of the same codec for the post-view, given a copy of the encoder's extradata
        // with FFmpeg's zeroed padding; if it cannot open, post-view stays off and open still
        // succeeds.
        if (const AVCodec* dec = avcodec_find_decoder(m_video->codec_id)) {
            CodecContextPtr d(avcodec_alloc_context3(dec));
            d->width = m_video->width;
            d->height = m_video->height;
            d->thread_count = 1;
            if (m_video->extradata_size > 0) {
                d->extradata = static_cast<uint8_t*>(
                    av_mallocz(size_t(m_video->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE));
                memcpy(d->extradata, m_video->extradata, size_t(m_video->extradata_size));
                d->extradata_size = m_video->extradata_size;
            }
            if (avcodec_open2(d.get(), dec, nullptr) >= 0) m_postviewDecoder = std::move(d);
        }
    }
    if (config.audio) {
        const AVCodec* codec = avcodec_find_encoder_by_name(a.audioCodec.toLatin1().constData());
        if (!codec || codec->type != AVMEDIA_TYPE_AUDIO)
            return fail(error::CodecUnavailable,
                        QStringLiteral("no encoder for audio codec \"%1\"").arg(a.audioCodec));
        CodecContextPtr c(avcodec_alloc_context3(codec));
        c->sample_rate = a.audioSampleRate;
        av_channel_layout_default(&c->ch_layout, a.audioChannels);
        // The encoder's first supported sample format; audioSampleFormat reports it to whoever
        // feeds audio frames.
        c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        c->bit_rate = a.audioBitrate;
        // Millisecond time base, so audio pts and packet stamps are milliseconds.
        c->time_base = {1, 1000};
        c->thread_count = 1;
        int err = avcodec_open2(c.get(), codec, nullptr);
        if (err < 0)
            return fail(error::EncodingFailed,
                        QStringLiteral("audio encoder %1: %2").arg(a.audioCodec, avError(err)));
        m_audio = std::move(c);
        streams.push_back(m_audio.get());
        m_audioStream = int(streams.size());
    }
    if (streams.empty()) return fail(error::NoSource, QStringLiteral("nothing to encode"));

    // About a quarter second of the stream per packet: low delay, little padding. A packet
    // must fit one data chunk of the framed stream (Windows Media clients).
    const int total = std::max(16000, config.profile.totalBitrate());
    const int packetSize =
        std::min(std::clamp(total / 8 / 4, 1024, std::max(1024, config.profile.maxPacketSize())),
                 int(kMaxChunkPayload));
    QString err;
    m_header = AsfHeader::build(streams, packetSize, config.metadata, &err);
    if (!m_header.isValid()) return fail(error::EncodingFailed, err);
    m_packetizer = std::make_unique<AsfPacketizer>(
        packetSize, m_header.prerollMs, [this](AsfPacketPtr p) { packetOut(std::move(p)); });
    m_flushDelayMs = 300;

    // openLive comes first because it sets the server's MP4 stream and openPush needs m_live; both
    // only report their failure.
    openLive();
    m_server.setHandlers({m_handlers.clientConnected, m_handlers.clientDisconnected});
    // Backlog limit of 20 seconds of stream bytes, at least 1 MiB: 300000 bit/s gives 750000
    // bytes, so 1 MiB.
    m_server.setBacklogLimit(size_t(std::max<int64_t>(1 << 20, int64_t(total) / 8 * 20)));
    if (!m_server.listen(config.port, &err)) return fail(error::PortInUse, err);
    m_server.setHeader(m_header.bytes);

    if (config.archive) {
        if (config.archivePath.trimmed().isEmpty())
            return fail(error::ArchiveFileNameNotSet,
                        errorDescription(error::ArchiveFileNameNotSet));
        if (!m_archive.open(config.archivePath, m_header, config.archiveDurationLimitMs,
                            config.archiveSizeLimitBytes, &err))
            return fail(error::ArchiveOpenFailed, err);
    }
    openPush();
    // expectedRate is in thousandths per second for both streams, the unit statistics uses for
    // averageRate.
    std::lock_guard lock(m_statsMutex);
    m_videoStats = {};
    m_audioStats = {};
    m_videoStats.present = bool(m_video);
    m_audioStats.present = bool(m_audio);
    if (m_video) {
        m_videoStats.variableBitrate = a.videoBitrateMode == BitrateMode::QualityVariable;
        m_videoStats.expectedBitrate = a.videoBitrate;
        m_videoStats.expectedRate = a.videoFrameRate;
    }
    if (m_audio) {
        m_audioStats.expectedBitrate = a.audioBitrate;
        m_audioStats.expectedRate = int64_t(a.audioSampleRate) * 1000;
    }
    return true;
}

int EncodingPipeline::audioSampleRate() const {
    return m_audio ? m_audio->sample_rate : 0;
}
int EncodingPipeline::audioChannels() const {
    return m_audio ? m_audio->ch_layout.nb_channels : 0;
}
AVSampleFormat EncodingPipeline::audioSampleFormat() const {
    return m_audio ? m_audio->sample_fmt : AV_SAMPLE_FMT_FLTP;
}
int EncodingPipeline::audioFrameSize() const {
    // 0 for an encoder that accepts any frame length; AudioSource::setOutput turns 0 into 1024.
    return m_audio ? m_audio->frame_size : 0;
}

// The H.264 + AAC encoding for the push and the browsers, at the profile's picture size, frame
// and sample rate; the push's bitrate when one is set, else the profile's. It is an extra: when
// it cannot be opened the local stream runs without it (browsers get 503 for the video, the
// push is refused).
void EncodingPipeline::openLive() {
    m_live.reset();
    // Clears the browser stream first, so a failure below leaves the server without one.
    m_server.setMp4Stream({}, {}, 1);
    const ProfileAudience& a = m_config.profile.audience();
    LiveEncodingConfig lc;
    lc.clockBaseMs = m_config.clockBaseMs;
    lc.videoBitrate = m_config.pushVideoBitrate > 0 ? m_config.pushVideoBitrate : a.videoBitrate;
    if (m_video) {
        lc.video = true;
        lc.width = m_video->width;
        lc.height = m_video->height;
        lc.frameRate = a.videoFrameRate;
    }
    if (m_audio) {
        lc.audio = true;
        lc.sampleRate = m_audio->sample_rate;
        lc.channels = m_audio->ch_layout.nb_channels;
        lc.sampleFormat = m_audio->sample_fmt;
        // At least 32 kbit/s per channel.
        lc.audioBitrate = std::max<int>(a.audioBitrate, 32000 * lc.channels);
    }
    auto live = std::make_unique<LiveAvcEncoding>();
    QString why;
    if (!live->open(lc, &why) ||
        !m_packager.configure(live->videoCodec(), live->audioCodec(), &why)) {
        if (m_handlers.notice)
            m_handlers.notice(QStringLiteral("No video with sound for browsers and the push: ") +
                              why);
        return;
    }
    m_packager.setSink([this](Mp4Piece piece) { m_server.publishMp4(std::move(piece)); });
    // The live encoding's packets reach the packager only through this consumer; the packager's
    // pieces reach the server through the sink set above.
    live->addConsumer({[this] { return m_server.wantsVideo(); }, [this] { m_packager.restarted(); },
                       [this](const LivePacket& p) { m_packager.packet(p); },
                       [this] { m_packager.stopped(); }});
    m_server.setMp4Stream(m_packager.initSegment(), m_packager.contentType(),
                          m_packager.targetSegmentSeconds());
    m_live = std::move(live);
}

// The push is an extra: an address or encoder it cannot use is reported and the local stream
// runs without it.
void EncodingPipeline::openPush() {
    m_push.reset();
    if (m_config.pushUrl.trimmed().isEmpty()) return;
    PushConfig pc;
    pc.url = m_config.pushUrl;
    pc.retrySchedule = m_config.pushRetrySchedule;
    auto push = std::make_unique<PushOutput>();
    push->setHandler(m_handlers.push);
    QString why;
    // The push needs the live encoding; without it the push is refused and reported through the
    // push handler.
    if (!m_live) {
        if (m_handlers.push)
            m_handlers.push(int(PushEvent::Refused), QStringLiteral("push: no H.264/AAC encoding"),
                            0);
        return;
    }
    if (!push->open(pc, *m_live, &why)) {
        if (m_handlers.push) m_handlers.push(int(PushEvent::Refused), why, 0);
        return;
    }
    m_push = std::move(push);
}

void EncodingPipeline::start() {
    if (m_thread.joinable()) return;
    // Set before the thread runs, so frames stamped earlier are dropped by encodeVideo and
    // encodeAudio.
    m_startStamp = monotonicMs() - m_config.clockBaseMs;
    m_stop = false;
    if (m_archive.isOpen()) {
        m_archiveRunning = true;
        if (m_handlers.archiveState) m_handlers.archiveState(int(ArchiveState::Running));
    }
    m_thread = std::thread([this] { run(); });
    if (m_live) m_live->start();
    if (m_push) m_push->start();
}

void EncodingPipeline::stop() {
    // The push is stopped before the live encoding it reads from, then the encoder thread; m_stop
    // is set under m_mutex so the thread cannot test its wait predicate and miss the wake.
    if (m_push) m_push->stop();
    if (m_live) m_live->stop();
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // The archive is closed only after the thread's final flush has written the last packets.
    closeArchive(int(ArchiveState::Stopped));
    m_server.close();
}

void EncodingPipeline::flush() {
    {
        std::lock_guard lock(m_mutex);
        // Served by run on its next round: all pending packets are emitted without waiting and the
        // open packet is sent.
        m_flushRequested = true;
    }
    m_wake.notify_all();
}

void EncodingPipeline::closeArchive(int state) {
    if (!m_archive.isOpen() && !m_archiveRunning) return;
    m_archive.close();
    // exchange reports the state once even when closeArchive runs again, as stop does after a
    // limit closed the archive.
    if (m_archiveRunning.exchange(false) && m_handlers.archiveState) m_handlers.archiveState(state);
}

bool EncodingPipeline::archiveRunning() const {
    return m_archiveRunning;
}

void EncodingPipeline::videoFrame(FramePtr frame, int64_t stampMs) {
    if (!m_video) return;
    // The live encoding sees every frame, including ones the queue later drops.
    if (m_live) m_live->videoFrame(frame.get(), stampMs);
    {
        std::lock_guard lock(m_mutex);
        if (m_videoQueue.size() >= kMaxQueuedVideo) {
            m_videoQueue.pop_front();
            std::lock_guard s(m_statsMutex);
            ++m_videoStats.dropped;
        }
        m_videoQueue.push_back({std::move(frame), stampMs});
    }
    m_wake.notify_one();
}

void EncodingPipeline::audioFrame(FramePtr frame, int64_t stampMs) {
    if (!m_audio) return;
    if (m_live) m_live->audioFrame(frame.get(), stampMs);
    {
        std::lock_guard lock(m_mutex);
        if (m_audioQueue.size() >= kMaxQueuedAudio) {
            std::lock_guard s(m_statsMutex);
            // Audio drops are counted in samples, video drops in frames.
            m_audioStats.dropped += uint64_t(m_audioQueue.front().frame->nb_samples);
            m_audioQueue.pop_front();
        }
        m_audioQueue.push_back({std::move(frame), stampMs});
    }
    m_wake.notify_one();
}

void EncodingPipeline::run() {
    std::deque<Timed> video, audio;
    for (;;) {
        bool stop = false, flushNow = false;
        {
            std::unique_lock lock(m_mutex);
            // Wake for frames, a stop, a flush, or when the open packet is due to be sent.
            const int64_t open = m_packetizer->openSinceMs();
            // Example: a packet opened at 1000 ms with a 300 ms delay at stream time 1250 gives a
            // 50 ms wait; without an open packet the thread checks every 200 ms.
            const int64_t wait =
                open >= 0 ? std::clamp<int64_t>(open + m_flushDelayMs - streamNow(), 1, 200) : 200;
            m_wake.wait_for(lock, std::chrono::milliseconds(wait), [&] {
                return m_stop || m_flushRequested || !m_videoQueue.empty() || !m_audioQueue.empty();
            });
            // Swapping takes all queued frames at once, so encoding happens outside the lock and
            // capture threads are not held up.
            video.swap(m_videoQueue);
            audio.swap(m_audioQueue);
            stop = m_stop;
            flushNow = m_flushRequested;
            m_flushRequested = false;
        }
        for (auto& t : video)
            encodeVideo(t.frame.get(), t.stamp);
        for (auto& t : audio)
            encodeAudio(t.frame.get(), t.stamp);
        video.clear();
        audio.clear();
        // On stop the last frames are still encoded; the encoders are then drained with a null
        // frame and everything left is emitted and flushed.
        if (stop) break;
        emitReady(flushNow);
        const int64_t open = m_packetizer->openSinceMs();
        // The open packet is sent on request or once it is older than m_flushDelayMs, bounding the
        // delay at low bitrates.
        if (flushNow || (open >= 0 && streamNow() - open > m_flushDelayMs)) m_packetizer->flush();
    }
    if (m_video) {
        avcodec_send_frame(m_video.get(), nullptr);
        drainVideo();
    }
    if (m_audio) {
        avcodec_send_frame(m_audio.get(), nullptr);
        drainAudio();
    }
    emitReady(true);
    m_packetizer->flush();
}

void EncodingPipeline::encodeVideo(AVFrame* frame, int64_t stamp) {
    const int64_t rel = stamp - m_startStamp;
    if (rel < 0) return; // taken before the start
    const AVRational tb = m_video->time_base;
    // Stamp to frame slot: with time base 1/25, 1000 ms after start is slot 25. A frame landing in
    // a used slot moves to the next one, keeping pts strictly rising.
    int64_t slot = av_rescale(rel, tb.den, int64_t(tb.num) * 1000);
    if (slot <= m_lastVideoSlot) slot = m_lastVideoSlot + 1;
    m_lastVideoSlot = slot;
    // The picture goes to browsers with its engine stamp before pts is overwritten.
    pictureOut(frame, stamp);
    frame->pts = slot;
    // Clearing the type leaves key-frame placement to the encoder's GOP.
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    frame->key_frame = 0;
    if (avcodec_send_frame(m_video.get(), frame) < 0) {
        std::lock_guard s(m_statsMutex);
        ++m_videoStats.dropped;
        return;
    }
    drainVideo();
}

// Browser viewers get the picture as it goes into the video encoder (after the filters, at
// the profile's size), no more often than the picture rate allows, and only while they watch.
void EncodingPipeline::pictureOut(const AVFrame* frame, int64_t stamp) {
    if (!m_server.wantsPictures()) return;
    // At a picture rate of 5 the interval is 200 ms; a stamp earlier than the last one is let
    // through, and the last stamp moves only when a JPEG was produced.
    const int64_t interval = 1000 / m_maxPictureRate;
    if (m_lastPictureStamp >= 0 && stamp - m_lastPictureStamp < interval &&
        stamp >= m_lastPictureStamp)
        return;
    if (auto jpeg = m_jpeg.encode(frame, m_pictureQuality)) {
        m_lastPictureStamp = stamp;
        m_server.publishPicture(std::move(jpeg));
    }
}

void EncodingPipeline::drainVideo() {
    PacketPtr pkt = makePacket();
    while (avcodec_receive_packet(m_video.get(), pkt.get()) >= 0) {
        const AVRational tb = m_video->time_base;
        // Back to milliseconds: slot 25 at 1/25 is 1000 ms.
        const int64_t ms = av_rescale(pkt->pts, int64_t(tb.num) * 1000, tb.den);
        Encoded e{ms, true, (pkt->flags & AV_PKT_FLAG_KEY) != 0,
                  std::vector<uint8_t>(pkt->data, pkt->data + pkt->size)};
        {
            std::lock_guard s(m_statsMutex);
            m_videoStats.bytes += uint64_t(pkt->size);
            ++m_videoStats.count;
            addPoint(m_videoWindow.points, ms, uint64_t(pkt->size));
            addPoint(m_videoWindow.counts, ms, 1);
        }
        if (m_postview) decodePostview(e);
        // The latest stamp handed to the pending list; emitReady compares it with the other
        // stream's next packet.
        m_videoWatermark = ms;
        m_pendingVideo.push_back(std::move(e));
        av_packet_unref(pkt.get());
    }
}

void EncodingPipeline::encodeAudio(AVFrame* frame, int64_t stamp) {
    int64_t rel = stamp - m_startStamp;
    if (rel < 0) return;
    // Audio pts are milliseconds since start, moved 1 ms past the previous frame when they would
    // not rise.
    if (rel <= m_lastAudioMs) rel = m_lastAudioMs + 1;
    m_lastAudioMs = rel;
    frame->pts = rel;
    if (avcodec_send_frame(m_audio.get(), frame) < 0) {
        std::lock_guard s(m_statsMutex);
        m_audioStats.dropped += uint64_t(frame->nb_samples);
        return;
    }
    {
        std::lock_guard s(m_statsMutex);
        m_audioStats.count += uint64_t(frame->nb_samples);
        addPoint(m_audioWindow.counts, rel, uint64_t(frame->nb_samples));
    }
    drainAudio();
}

void EncodingPipeline::drainAudio() {
    PacketPtr pkt = makePacket();
    while (avcodec_receive_packet(m_audio.get(), pkt.get()) >= 0) {
        // Negative packet stamps are clamped to 0; every audio packet is marked as a key frame
        // below.
        const int64_t ms = std::max<int64_t>(0, pkt->pts);
        {
            std::lock_guard s(m_statsMutex);
            m_audioStats.bytes += uint64_t(pkt->size);
            addPoint(m_audioWindow.points, ms, uint64_t(pkt->size));
        }
        m_audioWatermark = ms;
        m_pendingAudio.push_back(
            {ms, false, true, std::vector<uint8_t>(pkt->data, pkt->data + pkt->size)});
        av_packet_unref(pkt.get());
    }
}

void EncodingPipeline::emitReady(bool all) {
    const int64_t now = streamNow();
    for (;;) {
        Encoded* v = m_pendingVideo.empty() ? nullptr : &m_pendingVideo.front();
        Encoded* a = m_pendingAudio.empty() ? nullptr : &m_pendingAudio.front();
        if (!v && !a) return;
        // The earlier stamp goes first; on a tie video goes first.
        const bool takeVideo = v && (!a || v->ms <= a->ms);
        Encoded* e = takeVideo ? v : a;
        const bool otherPresent = takeVideo ? bool(m_audio) : bool(m_video);
        const bool otherPending = takeVideo ? a != nullptr : v != nullptr;
        const int64_t otherMark = takeVideo ? m_audioWatermark : m_videoWatermark;
        // Wait a little for the other stream so that both go out in time order.
        if (!all && otherPresent && !otherPending && otherMark < e->ms &&
            now - e->ms < kMergeWaitMs)
            return;
        // Example: video pending at 1040, audio watermark 1000 and no audio pending: at stream
        // time 1200 it waits, at 1540 it goes out alone. A stream that is absent is never waited
        // for.
        m_packetizer->addFrame(takeVideo ? m_videoStream : m_audioStream, takeVideo, e->key, e->ms,
                               e->data.data(), int(e->data.size()));
        if (takeVideo)
            m_pendingVideo.pop_front();
        else
            m_pendingAudio.pop_front();
    }
}

void EncodingPipeline::packetOut(AsfPacketPtr p) {
    // Every packet is published; the archive write after it may close the archive on a limit or a
    // failure, and only a failure is reported as an error.
    m_server.publish(p);
    if (!m_archive.isOpen()) return;
    QString err;
    switch (m_archive.write(*p, &err)) {
    case ArchiveWriter::Result::Written:
        break;
    case ArchiveWriter::Result::LimitReached:
        closeArchive(int(ArchiveState::Stopped));
        break;
    case ArchiveWriter::Result::Failed:
        if (m_handlers.error) m_handlers.error(error::ArchiveWriteFailed, err);
        closeArchive(int(ArchiveState::Stopped));
        break;
    }
}

void EncodingPipeline::decodePostview(const Encoded& e) {
    if (!m_postviewDecoder) return;
    PacketPtr pkt = makePacket();
    // The post-view decodes its own copy of each encoded packet and keeps only the newest frame,
    // replaced under the stats lock.
    if (av_new_packet(pkt.get(), int(e.data.size())) < 0) return;
    memcpy(pkt->data, e.data.data(), e.data.size());
    if (avcodec_send_packet(m_postviewDecoder.get(), pkt.get()) < 0) return;
    FramePtr f = makeFrame();
    while (avcodec_receive_frame(m_postviewDecoder.get(), f.get()) >= 0) {
        std::lock_guard s(m_statsMutex);
        m_postviewFrame = cloneFrame(f.get());
        av_frame_unref(f.get());
    }
}

FramePtr EncodingPipeline::latestPostview() const {
    std::lock_guard s(m_statsMutex);
    // Hands out a clone, so later decoding does not change the caller's frame.
    return cloneFrame(m_postviewFrame.get());
}

EngineStatistics EncodingPipeline::statistics() const {
    EngineStatistics st;
    // Times are 0 when the encoder thread is not running; elapsed below is at least 1 to avoid
    // dividing by zero.
    const int64_t now = m_thread.joinable() ? streamNow() : 0;
    st.encodingTimeMs = std::max<int64_t>(0, now);
    st.clientList = m_server.clients();
    st.clients = int(st.clientList.size());
    st.clientsDropped = m_server.clientsDropped();
    st.clientsRefused = m_server.clientsRefused();
    st.refusedAtAddressLimit = m_server.refusedAtAddressLimit();
    st.maxClients = m_server.maxViewers();
    st.maxPendingRequests = m_server.maxPendingRequests();
    st.pendingRequests = m_server.pendingRequests();
    st.bytesSent = m_server.bytesSent();
    st.archiveDurationMs = m_archive.durationMs();
    st.archiveBytes = m_archive.bytes();
    if (m_live) st.live = m_live->statistics();
    if (m_push) {
        st.push = m_push->statistics();
        // The push reports the live encoding's dropped frames.
        st.push.droppedFrames = st.live.droppedFrames;
    }
    st.mp4Viewers = m_server.mp4Viewers();
    st.hlsViewers = m_server.hlsViewers();
    std::lock_guard s(m_statsMutex);
    st.video = m_videoStats;
    st.audio = m_audioStats;
    const int64_t elapsed = std::max<int64_t>(1, now);
    for (auto* p : {&st.video, &st.audio}) {
        const RateWindow& w = p == &st.video ? m_videoWindow : m_audioWindow;
        if (!p->present) continue;
        // Averages over the whole run: 1500000 bytes after 10000 ms give 1500000*8*1000/10000 =
        // 1200000 bit/s; rates come out in thousandths per second.
        p->averageBitrate = int64_t(p->bytes) * 8 * 1000 / elapsed;
        p->averageRate = int64_t(p->count) * 1000 * 1000 / elapsed;
        // Before 2 s have passed the window sum is scaled to the elapsed time: at 500 ms the
        // result is multiplied by 2000/500 = 4.
        const int64_t span = std::min(elapsed, kRateWindowMs);
        p->currentBitrate = windowRate(w.points, now, 8 * 1000) * kRateWindowMs / span;
        p->currentRate = windowRate(w.counts, now, 1000 * 1000) * kRateWindowMs / span;
    }
    return st;
}

} // namespace media
