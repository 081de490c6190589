/*
 * Builds, copies, compares and loads YUV 4:2:0 frames with the FFmpeg libraries. make_picture and
 * copy_picture allocate fresh buffers. read_picture decodes one frame from the first stream of a
 * file and converts it with swscale into a new frame of the same size. The frame builders return
 * nullptr on failure, not a partial frame.
 */
#include "support/picture_file.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <cstdlib>

namespace media_test {

media::FramePtr make_picture(int width, int height,
                             const std::function<uint8_t(int x, int y)>& luma, uint8_t u,
                             uint8_t v) {
    media::FramePtr f = media::makeFrame();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = width;
    f->height = height;
    // Alignment 0 lets libavutil choose, so rows may be padded; the writes below index by
    // linesize, not width.
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f->data[0][y * f->linesize[0] + x] = luma(x, y);
    // Chroma planes are half size rounded up: a 5x3 picture has 3x2 chroma.
    for (int y = 0; y < (height + 1) / 2; ++y)
        for (int x = 0; x < (width + 1) / 2; ++x) {
            f->data[1][y * f->linesize[1] + x] = u;
            f->data[2][y * f->linesize[2] + x] = v;
        }
    return f;
}

media::FramePtr copy_picture(const AVFrame* picture) {
    media::FramePtr f = media::makeFrame();
    f->format = picture->format;
    f->width = picture->width;
    f->height = picture->height;
    // Only the pixel data is copied; av_frame_copy leaves timestamps and other properties of the
    // source behind.
    if (av_frame_get_buffer(f.get(), 0) < 0 || av_frame_copy(f.get(), picture) < 0) return nullptr;
    return f;
}

int changed_pixels(const AVFrame* a, const AVFrame* b, int x0, int y0, int width, int height,
                   int tolerance) {
    int n = 0;
    // The rectangle must lie inside both frames, since luma_at does no bounds check.
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x)
            if (std::abs(int(luma_at(a, x, y)) - int(luma_at(b, x, y))) > tolerance) ++n;
    return n;
}

media::FramePtr read_picture(const QString& path) {
    media::ensureFfmpegReady(); // no decoder chatter on the test's output
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0) return nullptr;
    media::InputContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0 || input->nb_streams < 1)
        return nullptr;
    // Only stream 0 is decoded.
    const AVCodecParameters* par = input->streams[0]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return nullptr;
    media::CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (avcodec_parameters_to_context(ctx.get(), par) < 0 ||
        avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return nullptr;
    media::PacketPtr packet = media::makePacket();
    media::FramePtr decoded = media::makeFrame();
    bool got = false;
    // Packets are fed until one yields a frame; a decoder that wants more input leaves got false
    // and takes the next packet.
    while (!got && av_read_frame(input.get(), packet.get()) >= 0) {
        if (avcodec_send_packet(ctx.get(), packet.get()) >= 0)
            got = avcodec_receive_frame(ctx.get(), decoded.get()) >= 0;
        av_packet_unref(packet.get());
    }
    if (!got) {
        // A null packet flushes the decoder, releasing a frame it held back after the last packet.
        avcodec_send_packet(ctx.get(), nullptr);
        got = avcodec_receive_frame(ctx.get(), decoded.get()) >= 0;
    }
    if (!got) return nullptr;
    // To the engine's form: YUV 4:2:0, limited range.
    media::FramePtr out = media::makeFrame();
    out->format = AV_PIX_FMT_YUV420P;
    out->width = decoded->width;
    out->height = decoded->height;
    if (av_frame_get_buffer(out.get(), 0) < 0) return nullptr;
    AVPixelFormat format = AVPixelFormat(decoded->format);
    bool fullRange = decoded->color_range == AVCOL_RANGE_JPEG;
    // YUVJ420P is FFmpeg's full-range variant; it is mapped to the plain format with full range,
    // so swscale learns the range from the flag.
    if (format == AV_PIX_FMT_YUVJ420P) {
        format = AV_PIX_FMT_YUV420P;
        fullRange = true;
    }
    // Input and output sizes match, so SWS_POINT does no filtering, only the pixel format and
    // range conversion.
    media::SwsPtr sws(sws_getContext(decoded->width, decoded->height, format, out->width,
                                     out->height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr,
                                     nullptr));
    if (!sws) return nullptr;
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    // BT.601 on both sides, source range from fullRange, destination limited; brightness 0,
    // contrast and saturation 1 << 16, which is 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(sws.get(), coefficients, fullRange ? 1 : 0, coefficients, 0, 0,
                             1 << 16, 1 << 16);
    sws_scale(sws.get(), decoded->data, decoded->linesize, 0, decoded->height, out->data,
              out->linesize);
    return out;
}

} // namespace media_test
