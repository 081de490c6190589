/*
 * Wraps a libavfilter graph that is fed through a buffer source and read from a buffer sink, and
 * builds the filter text for video optimisation codes. open() builds the chain around a
 * description for one input size and format. Callers check differs() on each picture and reopen
 * when it changes. They then push once and pull in a loop, because one input may give no, one or
 * several outputs. InterlaceDetector runs the same class with the idet filter, keeps the latest
 * counters from its metadata and turns them into an optimisation code.
 */
#include "platform/media/video_filter_graph.h"

#include "platform/media/media_codes.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/dict.h>
}

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace media {

bool VideoFilterGraph::open(const QString& description, const AVFrame* sample, AVRational timeBase,
                            QString* error) {
    // Any earlier graph is dropped first, so a failed open leaves the object closed.
    close();
    FilterGraphPtr graph(avfilter_graph_alloc());
    if (!graph) return false;
    // The graph filters on the calling thread only.
    graph->nb_threads = 1;
    // An unset aspect (num 0) is passed as square pixels.
    const AVRational sar =
        sample->sample_aspect_ratio.num ? sample->sample_aspect_ratio : AVRational{1, 1};
    // For example, a 640x480 picture with a millisecond base gives video_size=640x480,
    // time_base=1/1000 and pixel_aspect=1/1, with pix_fmt as the numeric AVPixelFormat.
    const QString args =
        QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=%6/%7")
            .arg(sample->width)
            .arg(sample->height)
            .arg(sample->format)
            .arg(timeBase.num)
            .arg(timeBase.den)
            .arg(sar.num)
            .arg(sar.den);
    AVFilterContext* src = nullptr;
    AVFilterContext* sink = nullptr;
    int err = avfilter_graph_create_filter(&src, avfilter_get_by_name("buffer"), "in",
                                           args.toLatin1().constData(), nullptr, graph.get());
    if (err >= 0)
        err = avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out",
                                           nullptr, nullptr, graph.get());
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    // The parser's open ends are named for the graph: its input "in" joins the source's output and
    // its output "out" the sink's input.
    if (err >= 0 && outputs && inputs) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = src;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        err = avfilter_graph_parse_ptr(graph.get(), description.toUtf8().constData(), &inputs,
                                       &outputs, nullptr);
    }
    // These are freed on success and failure alike.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (err >= 0) err = avfilter_graph_config(graph.get(), nullptr);
    if (err < 0) {
        if (error) *error = QStringLiteral("filter \"%1\": %2").arg(description, avError(err));
        return false;
    }
    // Members are set only after a complete configuration, so isOpen() means the source and sink
    // are in place.
    m_graph = std::move(graph);
    m_src = src;
    m_sink = sink;
    m_width = sample->width;
    m_height = sample->height;
    m_format = sample->format;
    return true;
}

// Only size and pixel format are compared; a change of aspect ratio alone keeps the graph.
bool VideoFilterGraph::differs(const AVFrame* f) const {
    return f->width != m_width || f->height != m_height || f->format != m_format;
}

bool VideoFilterGraph::push(const AVFrame* f) {
    if (!m_graph) return false;
    // The buffer source takes its own reference, so the caller keeps the frame.
    return av_buffersrc_write_frame(m_src, f) >= 0;
}

FramePtr VideoFilterGraph::pull() {
    if (!m_graph) return nullptr;
    FramePtr f = makeFrame();
    // A negative result covers both "needs more input" and errors, and either one ends the
    // caller's pull loop.
    if (av_buffersink_get_frame(m_sink, f.get()) < 0) return nullptr;
    return f;
}

void VideoFilterGraph::close() {
    m_graph.reset();
    m_src = m_sink = nullptr;
}

// The low nibble holds the mode, bits 4–7 telecine and bits 12–15 the interlace field order;
// FlippingVertical is tested as its own flag. Telecine takes precedence over deinterlacing.
QString optimizationFilterDescription(int code, double sourceFps, uint32_t* error) {
    QStringList chain;
    const int mode = code & 0xF;
    const int telecine = code & 0xF0;
    const int interlace = code & 0xF000;
    const bool deinterlace = mode == optimization::Deinterlace || interlace != 0;
    if (mode == optimization::InverseTelecine || telecine) {
        // Accepted sources are within 0.2 of 30 or of 29.97, about 29.77 to 30.2 frames/s; a 25
        // frames/s source is rejected.
        if (std::fabs(sourceFps - 30.0) > 0.2 && std::fabs(sourceFps - 29.97) > 0.2) {
            if (error) *error = error::InvalidInputFps;
            return {};
        }
        // pullup rebuilds the progressive pictures, and fps then sets the output to 24000/1001
        // frames/s.
        chain << QStringLiteral("pullup") << QStringLiteral("fps=24000/1001");
    } else if (deinterlace) {
        QString parity = QStringLiteral("auto");
        if (interlace == optimization::InterlacedTopFirst) parity = QStringLiteral("tff");
        if (interlace == optimization::InterlacedBottomFirst) parity = QStringLiteral("bff");
        // Auto: only pictures the source marks as interlaced are deinterlaced.
        const QString which = interlace == optimization::InterlacedAuto
                                  ? QStringLiteral("interlaced")
                                  : QStringLiteral("all");
        // send_frame gives one output per input picture, keeping the frame rate. For example, top
        // field first gives yadif=mode=send_frame:parity=tff:deint=all.
        chain << QStringLiteral("yadif=mode=send_frame:parity=%1:deint=%2").arg(parity, which);
    }
    // Flipping comes after any deinterlacing; on its own it gives just "vflip".
    if (code & optimization::FlippingVertical) chain << QStringLiteral("vflip");
    return chain.join(QLatin1Char(','));
}

void InterlaceDetector::feed(const AVFrame* f, double sourceFps) {
    // After one failed open the detector ignores every later picture.
    if (m_failed) return;
    m_fps = sourceFps;
    if (!m_graph.isOpen() || m_graph.differs(f)) {
        // A new size or format opens a fresh idet graph, whose counts start again.
        if (!m_graph.open(QStringLiteral("idet"), f, {1, 1000}, nullptr)) {
            m_failed = true;
            return;
        }
    }
    if (!m_graph.push(f)) return;
    // The "multiple" counters are read as totals: each output overwrites the stored values rather
    // than adding to them.
    while (FramePtr out = m_graph.pull()) {
        ++m_frames;
        auto get = [&](const char* key) -> long {
            const AVDictionaryEntry* e = av_dict_get(out->metadata, key, nullptr, 0);
            return e ? std::atol(e->value) : -1;
        };
        const long tff = get("lavfi.idet.multiple.tff");
        // Pictures without idet metadata still count in frames() but leave the totals as they are.
        if (tff < 0) continue;
        m_tff = tff;
        m_bff = get("lavfi.idet.multiple.bff");
        m_progressive = get("lavfi.idet.multiple.progressive");
        m_repeated = get("lavfi.idet.repeated.top") + get("lavfi.idet.repeated.bottom");
    }
}

// Example at 29.97 frames/s with tff 10, bff 0, progressive 90 and repeated 20: total is 100 and
// 20 * 10 > 100, so telecine. Without repeats, 10 interlaced is below four fifths of 100, so
// Standard.
int InterlaceDetector::result() const {
    const long interlaced = m_tff + m_bff;
    const long total = interlaced + m_progressive;
    if (total <= 0) return optimization::Standard;
    const bool thirty = std::fabs(m_fps - 30.0) < 0.2 || std::fabs(m_fps - 29.97) < 0.2;
    if (thirty && m_repeated * 10 > total) return optimization::InverseTelecine;
    // Interlaced material keeps one field order; sharp moving edges of progressive pictures
    // give both orders in turn.
    const long dominant = std::max(m_tff, m_bff), other = std::min(m_tff, m_bff);
    // Deinterlacing needs at least four fifths interlaced and one order over four times the other.
    // For example, tff 90, bff 10 and progressive 0 give 500 >= 400 and 90 > 40.
    if (interlaced * 5 >= total * 4 && dominant > 4 * other) return optimization::Deinterlace;
    return optimization::Standard;
}

} // namespace media
