/*
 * Encodes single frames to JPEG with FFmpeg's MJPEG encoder. encode() reopens through open()
 * whenever size, pixel format or quality differs from the last successful open. When the format is
 * not planar 4:2:0, open() also prepares a scaler and a reusable frame that encode() converts into
 * before sending. Each call sends one frame and receives one packet.
 */
#include "platform/media/jpeg_encoder.h"

#include <algorithm>

namespace media {

bool JpegEncoder::open(const AVFrame* frame, int quality) {
    // Everything is reset first, so a failure part way through leaves no codec and encode()
    // retries on the next frame.
    m_codec.reset();
    m_convert.reset();
    m_converted.reset();
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec) return false;
    CodecContextPtr c(avcodec_alloc_context3(codec));
    if (!c) return false;
    c->width = frame->width;
    c->height = frame->height;
    c->time_base = {1, 25};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->color_range = AVCOL_RANGE_MPEG; // the video encoder's range, taken as it is
    c->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    // Quality 100 is the finest quantiser (2), 0 the coarsest (31).
    const int q = std::clamp(quality, 0, 100);
    c->flags |= AV_CODEC_FLAG_QSCALE;
    // Maps quality linearly onto the quantiser 2 to 31, in lambda units. Quality 100 gives 2, 0
    // gives 31, and 70 gives 2 + 30 * 29 / 100 = 10 in integer arithmetic.
    c->global_quality = FF_QP2LAMBDA * (2 + (100 - q) * 29 / 100);
    if (avcodec_open2(c.get(), codec, nullptr) < 0) return false;
    // YUVJ420P has the same planar layout, so it is passed to the encoder directly instead of
    // being converted.
    if (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) {
        m_convert.reset(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                       frame->width, frame->height, AV_PIX_FMT_YUV420P,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr));
        m_converted = makeFrame();
        if (!m_convert || !m_converted) return false;
        m_converted->width = frame->width;
        m_converted->height = frame->height;
        m_converted->format = AV_PIX_FMT_YUV420P;
        if (av_frame_get_buffer(m_converted.get(), 0) < 0) return false;
    }
    m_codec = std::move(c);
    m_width = frame->width;
    m_height = frame->height;
    m_format = frame->format;
    // The unclamped quality is stored, because encode() compares it with the value passed in.
    m_quality = quality;
    return true;
}

std::shared_ptr<const std::vector<uint8_t>> JpegEncoder::encode(const AVFrame* frame, int quality) {
    if (!frame || frame->width <= 0 || frame->height <= 0) return nullptr;
    if (!m_codec || frame->width != m_width || frame->height != m_height ||
        frame->format != m_format || quality != m_quality) {
        if (!open(frame, quality)) {
            m_codec.reset();
            return nullptr;
        }
    }
    FramePtr input = makeFrame();
    if (m_convert) {
        // The converted frame is reused for every picture; it must be writable before sws_scale
        // overwrites it, in case a previous reference is still held.
        if (av_frame_make_writable(m_converted.get()) < 0) return nullptr;
        sws_scale(m_convert.get(), frame->data, frame->linesize, 0, frame->height,
                  m_converted->data, m_converted->linesize);
        av_frame_ref(input.get(), m_converted.get());
    } else {
        av_frame_ref(input.get(), frame);
        // Only this new reference is relabelled; the caller's frame keeps its own format.
        input->format = AV_PIX_FMT_YUV420P;
    }
    input->pts = AV_NOPTS_VALUE;
    input->pict_type = AV_PICTURE_TYPE_NONE;
    // With QSCALE set, the encoder takes the quantiser from each frame's quality field, so it is
    // set from global_quality on every frame.
    input->quality = m_codec->global_quality;
    if (avcodec_send_frame(m_codec.get(), input.get()) < 0) return nullptr;
    PacketPtr pkt = makePacket();
    // One packet per picture is expected right after the send; if none is ready, the call yields
    // nullptr.
    if (avcodec_receive_packet(m_codec.get(), pkt.get()) < 0) return nullptr;
    return std::make_shared<const std::vector<uint8_t>>(pkt->data, pkt->data + pkt->size);
}

} // namespace media
