/*
 * Opens a camera, the X11 screen, a file or a generated test picture through one reader. A capture
 * thread then turns the decoded pictures into YUV 4:2:0 frames at the configured output size and
 * rate. open() prepares the reader and checks the optimisation code, and start() launches run(),
 * which loops on the reader until stop() or the end. Each picture goes through handle() for
 * detection and the optional optimisation graph, then deliver() for pacing, scaling, filters, the
 * latest-picture copy and the sink. m_mutex guards what other threads set or read while capture
 * runs.
 */
#include "platform/media/video_source.h"

#include "platform/media/device_catalog.h"
#include "platform/media/media_codes.h"

#include <algorithm>
#include <cmath>

namespace media {

namespace {

const QString kDevicePrefix = QStringLiteral("Device://");
const QString kScreenPrefix = QStringLiteral("ScreenCap://");

// Rates are in thousandths of a frame per second and are raised to at least 1 frame/s: 29970 gives
// "29970/1000" and 500 gives "1000/1000".
QString rateText(int thousandths) {
    return QStringLiteral("%1/1000").arg(std::max(1000, thousandths));
}

} // namespace

VideoSource::~VideoSource() {
    stop();
}

bool VideoSource::open(const VideoSourceConfig& config, int64_t clockBaseMs, uint32_t* code,
                       QString* text) {
    // The capture thread is joined before any state is reset.
    stop();
    m_config = config;
    m_notice.clear();
    m_devicePath.clear();
    m_testPicture = false;
    m_optimizer.close();
    m_optimizerFailed = false;
    m_lastSlot = -1;
    InputRequest request;
    const QString& input = config.input;
    if (input.startsWith(kDevicePrefix)) {
        const QString name = input.mid(kDevicePrefix.size());
        m_devicePath = devices::videoDevicePath(name);
        // Only the default device falls back to the generated picture; an absent named camera is
        // an error.
        if (m_devicePath.isEmpty() && name == devices::DefaultVideo) {
            m_testPicture = true;
            m_notice = QStringLiteral("No camera found: the test picture is sent instead.");
        } else if (m_devicePath.isEmpty()) {
            if (code) *code = error::SourceNotFound;
            if (text) *text = QStringLiteral("video device \"%1\" not found").arg(name);
            return false;
        } else {
            request.url = m_devicePath;
            request.format = QStringLiteral("video4linux2");
            request.live = true;
            // A size is requested only when both sides are given.
            if (config.requestWidth > 0 && config.requestHeight > 0)
                request.options[QStringLiteral("video_size")] =
                    QStringLiteral("%1x%2").arg(config.requestWidth).arg(config.requestHeight);
        }
    } else if (input.startsWith(kScreenPrefix)) {
        const QString display = qEnvironmentVariable("DISPLAY");
        if (display.isEmpty()) {
            if (code) *code = error::ScreenCaptureFailed;
            if (text) *text = QStringLiteral("screen capture: DISPLAY is not set");
            return false;
        }
        request.url = display;
        request.format = QStringLiteral("x11grab");
        request.live = true;
        // draw_mouse includes the pointer in the capture.
        request.options[QStringLiteral("framerate")] = rateText(config.frameRate);
        request.options[QStringLiteral("draw_mouse")] = QStringLiteral("1");
    } else {
        request.url = input.startsWith(QStringLiteral("file://")) ? input.mid(7) : input;
        request.isFile = true;
        request.repeat = config.repeat;
    }
    if (m_testPicture) {
        const int w = config.requestWidth > 0 ? config.requestWidth : 320;
        const int h = config.requestHeight > 0 ? config.requestHeight : 240;
        request.format = QStringLiteral("lavfi");
        // A libavfilter source: the test pattern with the local time at the lower left. Its font
        // is a twelfth of the height and at least 10, so 240 rows give 20.
        request.url =
            QStringLiteral("testsrc2=size=%1x%2:rate=%3,drawtext=text='Tavi %{localtime\\:%X}':"
                           "fontsize=%4:x=8:y=h-th-8:fontcolor=white:box=1:boxcolor=black@0.6")
                .arg(w)
                .arg(h)
                .arg(rateText(config.frameRate))
                .arg(std::max(10, h / 12));
    }
    uint32_t c = 0;
    QString t;
    bool ok = m_reader.open(request, AVMEDIA_TYPE_VIDEO, clockBaseMs, &c, &t);
    if (!ok && request.live && request.options.contains(QStringLiteral("video_size"))) {
        // The camera does not offer the asked size: take its own and scale.
        request.options.remove(QStringLiteral("video_size"));
        ok = m_reader.open(request, AVMEDIA_TYPE_VIDEO, clockBaseMs, &c, &t);
    }
    if (!ok && m_testPicture) { // no font for the clock: the plain test picture
        // Cuts the chain at ",drawtext", leaving testsrc2 with its size and rate.
        request.url = request.url.left(request.url.indexOf(QStringLiteral(",drawtext")));
        ok = m_reader.open(request, AVMEDIA_TYPE_VIDEO, clockBaseMs, &c, &t);
    }
    if (!ok) {
        // Screen capture always reports its own code. A live source keeps VideoDeviceBusy and
        // turns other failures into VideoCaptureStartFailed, while files keep the reader's code.
        if (request.format == QStringLiteral("x11grab"))
            c = error::ScreenCaptureFailed;
        else if (request.live && c != error::VideoDeviceBusy)
            c = error::VideoCaptureStartFailed;
        if (code) *code = c;
        if (text) *text = t;
        return false;
    }
    m_captureWidth = m_reader.decoder()->width;
    m_captureHeight = m_reader.decoder()->height;
    uint32_t optError = 0;
    // The description is built here only to check the code against the source's frame rate; the
    // graph itself opens on the first picture.
    optimizationFilterDescription(config.optimization, m_reader.frameRate(), &optError);
    if (optError) {
        if (code) *code = optError;
        if (text) *text = errorDescription(optError);
        m_reader.close();
        return false;
    }
    return true;
}

void VideoSource::setOutput(int width, int height, int frameRate) {
    // Sizes are rounded down to even for 4:2:0 chroma, and 0 keeps each picture's own size. The
    // rate is in thousandths and at least 1000.
    m_outWidth = width & ~1;
    m_outHeight = height & ~1;
    m_outRate = std::max(1000, frameRate);
}

void VideoSource::setFilters(std::vector<std::shared_ptr<FrameFilter>> filters) {
    std::lock_guard lock(m_mutex);
    m_filters = std::move(filters);
}

void VideoSource::setSink(FrameSink* sink) {
    std::lock_guard lock(m_mutex);
    m_sink = sink;
}

void VideoSource::setHandlers(ErrorHandler onError, EndHandler onEnd) {
    std::lock_guard lock(m_mutex);
    m_onError = std::move(onError);
    m_onEnd = std::move(onEnd);
}

void VideoSource::start() {
    // Runs only once per start and only when the reader has a decoder.
    if (m_thread.joinable() || !m_reader.decoder()) return;
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void VideoSource::stop() {
    // m_stop is also passed to the reader, so a waiting read can end; join returns after run() has
    // stopped its filters.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

FramePtr VideoSource::latestPicture() const {
    std::lock_guard lock(m_mutex);
    // Taken under m_mutex because the capture thread replaces m_latest with each delivered
    // picture.
    return cloneFrame(m_latest.get());
}

void VideoSource::startDetection() {
    std::lock_guard lock(m_mutex);
    // A new detector starts its counts at zero and clears the stored result.
    m_detector = std::make_unique<InterlaceDetector>();
    m_detectionResult = 0;
}

int VideoSource::detectionResult() const {
    std::lock_guard lock(m_mutex);
    // While detecting, this is the running proposal; afterwards it is the last stored result, 0
    // before any detection.
    return m_detector ? m_detector->result() : m_detectionResult;
}

void VideoSource::endDetection() {
    std::lock_guard lock(m_mutex);
    if (m_detector) m_detectionResult = m_detector->result();
    m_detector.reset();
}

void VideoSource::run() {
    {
        std::lock_guard lock(m_mutex);
        // Filters are copied once per run, so changes from setFilters wait for the next start().
        m_activeFilters = m_filters;
    }
    // A width of 0 marks the filters as not started, so the first delivered picture starts them.
    m_filterWidth = m_filterHeight = 0;
    while (!m_stop) {
        FramePtr frame;
        int64_t stamp = 0;
        const auto r = m_reader.next(frame, stamp, m_stop);
        if (r == SourceReader::Result::Frame) {
            ++m_captured;
            handle(std::move(frame), stamp);
            continue;
        }
        // Again means no picture yet, so reading continues.
        if (r == SourceReader::Result::Again) continue;
        std::lock_guard lock(m_mutex);
        // A failed live source reports VideoDriverUnstable and a failed file SourceEnded. Any
        // other end calls only the end handler.
        if (r == SourceReader::Result::Failed && m_onError)
            m_onError(m_reader.isLive() ? error::VideoDriverUnstable : error::SourceEnded,
                      m_reader.failure());
        if (m_onEnd) m_onEnd();
        break;
    }
    // Filters are stopped only if a picture started them.
    for (auto& f : m_activeFilters)
        if (m_filterWidth) f->stop();
    m_activeFilters.clear();
}

void VideoSource::handle(FramePtr frame, int64_t stampMs) {
    {
        std::lock_guard lock(m_mutex);
        // The detector sees the original picture, before optimisation or scaling.
        if (m_detector) m_detector->feed(frame.get(), m_reader.frameRate());
    }
    // Codes 0 and 1 need no graph. After a failed open, or when the description is empty, pictures
    // pass on unoptimised.
    if (m_config.optimization > 1 && !m_optimizerFailed) {
        if (!m_optimizer.isOpen() || m_optimizer.differs(frame.get())) {
            QString err;
            const QString desc =
                optimizationFilterDescription(m_config.optimization, m_reader.frameRate(), nullptr);
            // The error is reported once; m_optimizerFailed keeps later pictures from reopening
            // the graph.
            if (!desc.isEmpty() && !m_optimizer.open(desc, frame.get(), {1, 1000}, &err)) {
                m_optimizerFailed = true;
                std::lock_guard lock(m_mutex);
                if (m_onError) m_onError(error::SourceUnreadable, err);
            }
        }
        if (m_optimizer.isOpen()) {
            // The capture stamp in ms becomes the pts in the graph's 1/1000 time base, so the
            // filtered pictures carry their own times.
            frame->pts = stampMs;
            m_optimizer.push(frame.get());
            // One input may give no picture or several.
            while (FramePtr out = m_optimizer.pull()) {
                const int64_t t = out->pts;
                deliver(std::move(out), t);
            }
            return;
        }
    }
    deliver(std::move(frame), stampMs);
}

void VideoSource::deliver(FramePtr frame, int64_t stampMs) {
    if (!frame) return;
    // Keep the profile's frame rate: one picture per frame slot, surplus pictures are skipped.
    const int rate = m_outRate;
    // stampMs is in ms and the rate in thousandths, so the slot is seconds times frames/s. At
    // 25000, 39 ms gives slot 0 and 41 ms slot 1, so a 50 frames/s source keeps every other
    // picture.
    const int64_t slot = stampMs * rate / 1000000;
    // m_lastSlot starts at -1, so slot 0 passes. A repeated slot or an earlier stamp is dropped.
    if (slot <= m_lastSlot) return;
    m_lastSlot = slot;

    // An output size of 0 keeps the picture's own size, rounded down to even.
    const int w = m_outWidth > 0 ? int(m_outWidth) : (frame->width & ~1);
    const int h = m_outHeight > 0 ? int(m_outHeight) : (frame->height & ~1);
    FramePtr out;
    // A picture already in the right size and format is passed on without scaling.
    if (frame->width == w && frame->height == h && frame->format == AV_PIX_FMT_YUV420P) {
        out = std::move(frame);
    } else {
        // sws_getCachedContext reuses the context while the parameters match and otherwise
        // replaces it. release() and reset() move ownership through the call.
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), frame->width, frame->height,
                                            AVPixelFormat(frame->format), w, h, AV_PIX_FMT_YUV420P,
                                            SWS_BILINEAR, nullptr, nullptr, nullptr));
        out = makeFrame();
        out->width = w;
        out->height = h;
        out->format = AV_PIX_FMT_YUV420P;
        // The picture is dropped when there is no scaler or no buffer.
        if (!m_scaler || av_frame_get_buffer(out.get(), 0) < 0) return;
        sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, frame->height, out->data,
                  out->linesize);
    }
    out->pts = stampMs;
    if (!m_activeFilters.empty()) {
        // Filters draw in place, so the frame gets a writable buffer first.
        if (av_frame_make_writable(out.get()) < 0) return;
        // A new output size stops and restarts every filter. A filter whose start fails is dropped
        // for the rest of this run.
        if (w != m_filterWidth || h != m_filterHeight) {
            if (m_filterWidth)
                for (auto& f : m_activeFilters)
                    f->stop();
            std::vector<std::shared_ptr<FrameFilter>> kept;
            for (auto& f : m_activeFilters)
                if (f->start(w, h)) kept.push_back(f);
            m_activeFilters = std::move(kept);
            m_filterWidth = w;
            m_filterHeight = h;
        }
        for (auto& f : m_activeFilters)
            f->process(out.get(), stampMs);
    }
    std::lock_guard lock(m_mutex);
    // The copy stays for latestPicture(); the frame itself goes to the sink.
    m_latest = cloneFrame(out.get());
    if (m_sink) m_sink->videoFrame(std::move(out), stampMs);
}

} // namespace media
