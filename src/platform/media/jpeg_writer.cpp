/*
 * Saves one YUV 4:2:0 picture as a JPEG file. write() crops the picture to a region on even
 * coordinates, then uses swscale to scale it to the file's size and widen limited range to full
 * range. It encodes the result with FFmpeg's MJPEG encoder at a fixed quantiser and writes the
 * bytes to path + ".part", which is then renamed to path. The Cache behind a JpegWriter keeps the
 * scaler, output frame, encoder and packet between calls: a change of source or target size
 * rebuilds the scaler and frame and drops the encoder, and a change of quantiser reopens the
 * encoder. writeJpeg() uses a fresh writer, so it caches nothing.
 */
#include "platform/media/jpeg_writer.h"

#include "platform/media/ffmpeg_util.h"

#include <QFile>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace media {

namespace {

// Stores the text only when the caller asked for a reason, and returns false so that every failure
// path is a single return fail(...).
bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// The mjpeg quantiser scale for a quality of 0 ... 100: 2 (finest) ... 31 (coarsest).
int quantiserOf(int quality) {
    // Linear in the clamped quality and then rounded: 70 gives 2 + 30 × 0.29 = 10.7, so 11; 100
    // gives 2 and 0 gives 31.
    const int q = std::clamp(quality, 0, 100);
    return int(std::lround(2.0 + (100 - q) * 29.0 / 100.0));
}

} // namespace

// Kept between calls: scaler and out match srcWidth × srcHeight → width × height, encoder matches
// width × height and quantiser, pts rises by one per picture, and packet is allocated once.
struct JpegWriter::Cache {
    SwsPtr scaler;
    int srcWidth = 0, srcHeight = 0, width = 0, height = 0;
    CodecContextPtr encoder;
    int quantiser = 0;
    FramePtr out;
    int64_t pts = 0;
    PacketPtr packet = makePacket();
};

JpegWriter::JpegWriter() : d_(std::make_unique<Cache>()) {}

JpegWriter::~JpegWriter() = default;

bool writeJpeg(const AVFrame* picture, const JpegOptions& options, const QString& path,
               QString* error) {
    // A temporary writer, so each call builds its scaler and encoder afresh.
    return JpegWriter().write(picture, options, path, error);
}

bool JpegWriter::write(const AVFrame* picture, const JpegOptions& options, const QString& path,
                       QString* error) {
    // Only planar 4:2:0 input is handled; a picture under 2 × 2 has no whole chroma sample.
    if (!picture || picture->format != AV_PIX_FMT_YUV420P || picture->width < 2 ||
        picture->height < 2)
        return fail(error, QStringLiteral("no picture to save"));

    // The part to save, on whole chroma samples.
    QRect region =
        options.region.isEmpty() ? QRect(0, 0, picture->width, picture->height) : options.region;
    region = region.intersected(QRect(0, 0, picture->width, picture->height));
    // QRect::setLeft keeps the right edge, so an odd left grows the width by one: (3, 5, 10 × 10)
    // becomes (2, 4, 11 × 11), and the chroma offsets below divide exactly by two.
    region.setLeft(region.left() & ~1);
    region.setTop(region.top() & ~1);
    // A region outside the picture, or one that shrank below one chroma sample, falls back to the
    // whole picture instead of failing.
    if (region.width() < 2 || region.height() < 2)
        region = QRect(0, 0, picture->width, picture->height);
    const int width = options.width > 0 ? options.width : region.width();
    const int height = options.height > 0 ? options.height : region.height();
    if (width > 16384 || height > 16384)
        return fail(error, QStringLiteral("picture size %1 x %2 too large").arg(width).arg(height));

    // Scaled to the file's size and to the full range a JPEG file has.
    Cache& c = *d_;
    if (!c.scaler || c.srcWidth != region.width() || c.srcHeight != region.height() ||
        c.width != width || c.height != height) {
        // Point sampling is enough when the size stays the same, because the scaler then only
        // converts the range.
        const bool sameSize = width == region.width() && height == region.height();
        c.scaler.reset(sws_getContext(
            region.width(), region.height(), AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_YUV420P,
            sameSize ? SWS_POINT : SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!c.scaler) return fail(error, QStringLiteral("out of memory"));
        // The BT.601 matrix is used on both sides, with source range 0 (limited) and target range
        // 1 (full); brightness 0 and contrast and saturation of 1 << 16, the 16.16 unit, leave the
        // picture otherwise as it is.
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
        sws_setColorspaceDetails(c.scaler.get(), coefficients, 0, coefficients, 1, 0, 1 << 16,
                                 1 << 16);
        c.out = makeFrame();
        c.out->format = AV_PIX_FMT_YUV420P;
        c.out->width = width;
        c.out->height = height;
        c.out->color_range = AVCOL_RANGE_JPEG;
        // On failure the scaler is dropped too, so the next call rebuilds both rather than finding
        // a scaler without a frame.
        if (av_frame_get_buffer(c.out.get(), 0) < 0) {
            c.scaler.reset();
            return fail(error, QStringLiteral("out of memory"));
        }
        c.srcWidth = region.width();
        c.srcHeight = region.height();
        c.width = width;
        c.height = height;
        // The encoder was opened for the old size and must be reopened for the new one.
        c.encoder.reset(); // for the new size
    }
    // Luma is offset by whole pixels, chroma by half the row and column, which is exact because
    // left and top are even.
    const uint8_t* src[4] = {
        picture->data[0] + region.top() * picture->linesize[0] + region.left(),
        picture->data[1] + region.top() / 2 * picture->linesize[1] + region.left() / 2,
        picture->data[2] + region.top() / 2 * picture->linesize[2] + region.left() / 2, nullptr};
    const int srcStride[4] = {picture->linesize[0], picture->linesize[1], picture->linesize[2], 0};
    // If the encoder still holds a reference to out's buffer, out gets a fresh buffer so that the
    // scale below does not overwrite it.
    if (av_frame_make_writable(c.out.get()) < 0)
        return fail(error, QStringLiteral("out of memory"));
    sws_scale(c.scaler.get(), src, srcStride, 0, region.height(), c.out->data, c.out->linesize);

    const int q = quantiserOf(options.quality);
    if (!c.encoder || c.quantiser != q) {
        c.encoder.reset();
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        if (!codec) return fail(error, QStringLiteral("no JPEG encoder"));
        CodecContextPtr ctx(avcodec_alloc_context3(codec));
        if (!ctx) return fail(error, QStringLiteral("out of memory"));
        ctx->width = width;
        ctx->height = height;
        ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        ctx->color_range = AVCOL_RANGE_JPEG;
        ctx->time_base = {1, 25};
        // With QSCALE the encoder takes its quantiser from global_quality and from each frame's
        // quality, both q in lambda units; qmin = qmax pins it to q.
        ctx->flags |= AV_CODEC_FLAG_QSCALE;
        ctx->global_quality = q * FF_QP2LAMBDA;
        ctx->qmin = ctx->qmax = q;
        const int err = avcodec_open2(ctx.get(), codec, nullptr);
        if (err < 0) return fail(error, QStringLiteral("JPEG encoder: ") + avError(err));
        c.encoder = std::move(ctx);
        c.quantiser = q;
    }
    // Every picture is a whole JPEG file of its own: the packet comes out at once.
    c.out->quality = q * FF_QP2LAMBDA;
    // The encoder only needs pts to rise from one picture to the next.
    c.out->pts = c.pts++;
    int err = avcodec_send_frame(c.encoder.get(), c.out.get());
    if (err >= 0) err = avcodec_receive_packet(c.encoder.get(), c.packet.get());
    if (err < 0) {
        // Dropped after any error so that a later call reopens it rather than reusing an encoder
        // in an unknown state.
        c.encoder.reset(); // start afresh next time
        return fail(error, QStringLiteral("JPEG encoder: ") + avError(err));
    }
    // Copied out before the packet is released for reuse on the next call.
    const QByteArray bytes(reinterpret_cast<const char*>(c.packet->data), c.packet->size);
    av_packet_unref(c.packet.get());

    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(error, part + QStringLiteral(": ") + file.errorString());
    const qint64 written = file.write(bytes);
    const bool flushed = file.flush();
    // The text is taken before close(), and the error state is checked after it, so a failure
    // while closing also counts.
    const QString writeError = file.errorString();
    file.close();
    if (written != bytes.size() || !flushed || file.error() != QFileDevice::NoError) {
        // Nothing is left behind on failure.
        QFile::remove(part);
        return fail(error, part + QStringLiteral(": ") + writeError);
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) !=
        0) {
        // Read before QFile::remove, which may change errno.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
        return fail(error, path + QStringLiteral(": ") + why);
    }
    return true;
}

} // namespace media
