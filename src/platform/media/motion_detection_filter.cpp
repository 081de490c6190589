/*
 * Detects motion by comparing each picture's luma plane with the one kept from the picture before,
 * counting the pixels that changed by more than a threshold. When their share of the picture
 * exceeds the set percentage, the Record output turns on and stays on for a post-roll count of
 * pictures. configure merges settings under a mutex and publishes a generation number, and process
 * adopts the new settings at its next picture. A Record of 0 passed to configure ends the
 * post-roll through an atomic counter. Optionally, changed pixels are tinted red in the chroma
 * planes, which are read as half width and half height.
 */
#include "platform/media/motion_detection_filter.h"

#include "platform/media/kit_filters.h"
#include "platform/media/yuv_paint.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace media {

namespace {

// Built with C++ escapes, so the key holds single backslashes between its parts.
const QString kPercentKey = QStringLiteral("Regions\\0\\MinimumNumberOfChangedPixelsInPercent");

// The pixels of a row whose luma differs from the row before by more than `threshold`; each
// one marked 1 in `changed` (0 the others) when it is given. The row before becomes this row.
int changedInRow(const uint8_t* line, uint8_t* before, uint8_t* changed, int width,
                 uint8_t threshold) {
    int count = 0;
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    const __m128i limit = _mm_set1_epi8(char(threshold));
    __m128i sums = zero;
    for (; x + 16 <= width; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(before + x));
        // Saturating subtraction both ways leaves zero on one side, so ORing them gives the
        // absolute difference per byte.
        const __m128i difference = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
        // Subtracting the threshold with saturation gives zero exactly when the difference is at
        // most the threshold, which counts as unchanged, matching the scalar d > threshold.
        const __m128i same = _mm_cmpeq_epi8(_mm_subs_epu8(difference, limit), zero);
        const __m128i marks = _mm_andnot_si128(same, one); // 1 where changed
        if (changed) _mm_storeu_si128(reinterpret_cast<__m128i*>(changed + x), marks);
        // Summing absolute differences against zero adds the 0/1 marks into two 64-bit halves,
        // which are combined after the loop.
        sums = _mm_add_epi64(sums, _mm_sad_epu8(marks, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(before + x), a);
    }
    count = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
#endif
    // Handles the columns left after the 16-byte blocks: a width of 100 runs 6 blocks (96
    // columns), then 4 here; without SSE2 it does the whole row.
    for (; x < width; ++x) {
        const int d = std::abs(int(line[x]) - int(before[x]));
        const uint8_t mark = d > threshold;
        if (changed) changed[x] = mark;
        count += mark;
        before[x] = line[x];
    }
    return count;
}

// Colours the chroma samples red whose four pixels (two rows of `changed`, `stride` apart)
// hold a changed one.
void tintRow(const uint8_t* changed, uint8_t* u, uint8_t* v, int stride, int samples,
             YuvColour red) {
    const uint8_t* c0 = changed;
    const uint8_t* c1 = changed + stride;
    int cx = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i redU = _mm_set1_epi8(char(red.u));
    const __m128i redV = _mm_set1_epi8(char(red.v));
    for (; cx + 8 <= samples; cx += 8) {
        __m128i rows = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c0 + 2 * cx)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(c1 + 2 * cx)));
        // OR of both rows, then each byte ORed with its neighbour through a 16-bit shift, with the
        // low byte kept: each 16-bit lane is nonzero when any of its 2x2 pixels changed.
        rows = _mm_and_si128(_mm_or_si128(rows, _mm_srli_epi16(rows, 8)), low); // pairs
        const __m128i marks = _mm_packus_epi16(rows, zero);                     // 8 samples
        // All ones where no pixel of the block changed, so the original chroma is kept there and
        // the red is blended in elsewhere.
        const __m128i keep = _mm_cmpeq_epi8(marks, zero);
        uint8_t* pu = u + cx;
        uint8_t* pv = v + cx;
        const __m128i ou = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pu));
        const __m128i ov = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pv));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pu),
                         _mm_or_si128(_mm_and_si128(keep, ou), _mm_andnot_si128(keep, redU)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pv),
                         _mm_or_si128(_mm_and_si128(keep, ov), _mm_andnot_si128(keep, redV)));
    }
#endif
    for (; cx < samples; ++cx) {
        if (c0[2 * cx] | c0[2 * cx + 1] | c1[2 * cx] | c1[2 * cx + 1]) {
            u[cx] = red.u;
            v[cx] = red.v;
        }
    }
}

} // namespace

// Applying an empty map sets every setting to its default.
MotionDetectionFilter::MotionDetectionFilter() {
    configure({});
}

void MotionDetectionFilter::configure(const QVariantMap& settings) {
    std::lock_guard lock(mutex_);
    // Merges into the kept values, so keys missing from a later call keep their earlier value.
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        values_.insert(it.key(), it.value());
    const QVariantMap& v = values_;
    Settings s;
    s.enabled = kit::flag(v, QStringLiteral("EnableMotiondetection"), false);
    s.lumaDifference =
        std::clamp(kit::integer(v, QStringLiteral("MinimumPixelLumaDifference"), 50), 0, 255);
    s.percent = std::clamp(kit::number(v, kPercentKey, 1.0), 0.0, 100.0);
    s.postRoll = std::max(0, kit::integer(v, QStringLiteral("NumberOfPostRollFrames"), 20));
    s.visualize = kit::flag(v, QStringLiteral("VisualizeMotionAreas"), false);
    settings_ = s;
    // settings_ is written under the mutex before the new generation is published; process
    // compares against published_ without locking unless it changed.
    ++generation_;
    published_ = generation_;
    // Only a Record of 0 in this call counts. It clears the output at once, and the counter tells
    // the capture thread to drop the remaining post-roll.
    if (settings.contains(QStringLiteral("Record")) &&
        !kit::flag(settings, QStringLiteral("Record"), false)) {
        ++resetRequests_;
        record_ = false;
    }
}

bool MotionDetectionFilter::start(int width, int height) {
    width_ = width;
    height_ = height;
    // The kept luma is packed with a row length of width, independent of the frame's line size.
    previous_.assign(size_t(width) * size_t(height), 0);
    changed_.clear();
    havePrevious_ = false;
    postRollLeft_ = 0;
    record_ = false;
    return width > 0 && height > 0;
}

void MotionDetectionFilter::stop() {
    havePrevious_ = false;
    postRollLeft_ = 0;
    record_ = false;
}

void MotionDetectionFilter::process(AVFrame* frame, int64_t) {
    // The acquire load sees the published generation, and the lock then gives the settings written
    // with it.
    if (published_.load(std::memory_order_acquire) != seen_) {
        std::lock_guard lock(mutex_);
        const bool wasEnabled = active_.enabled;
        active_ = settings_;
        seen_ = generation_;
        // The kept picture is stale after detection was off, so the next picture becomes the new
        // baseline instead of being compared.
        if (!wasEnabled) havePrevious_ = false; // compare with pictures from now on
    }
    const uint64_t resets = resetRequests_.load();
    if (resets != resetsSeen_) {
        resetsSeen_ = resets;
        postRollLeft_ = 0;
    }
    // A missing frame, disabled detection or a size other than the one given to start ends
    // recording and the post-roll.
    if (!frame || !active_.enabled || frame->width != width_ || frame->height != height_) {
        record_ = false;
        postRollLeft_ = 0;
        return;
    }

    const int w = width_, h = height_;
    const int threshold = active_.lumaDifference;
    const bool mark = active_.visualize;
    if (mark) changed_.resize(size_t(w) * size_t(h));
    int64_t count = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* line = frame->data[0] + size_t(y) * size_t(frame->linesize[0]);
        uint8_t* before = previous_.data() + size_t(y) * size_t(w);
        if (havePrevious_)
            count +=
                changedInRow(line, before, mark ? changed_.data() + size_t(y) * size_t(w) : nullptr,
                             w, uint8_t(threshold));
        else
            std::memcpy(before, line, size_t(w));
    }
    // The first picture after a restart only fills the baseline. It reports 0% and keeps Record on
    // only if a post-roll is still pending, without counting it down.
    if (!havePrevious_) {
        havePrevious_ = true;
        lastPercent_ = 0.0;
        record_ = postRollLeft_ > 0;
        return;
    }

    // Motion needs strictly more than the set share: at 640x480 (307200 pixels) and 1%, 3072
    // changed pixels are not motion and 3073 are.
    const double percent = 100.0 * double(count) / (double(w) * double(h));
    lastPercent_ = percent;
    const bool motion = percent > active_.percent;
    if (motion) {
        postRollLeft_ = active_.postRoll;
        record_ = true;
    } else if (postRollLeft_ > 0) {
        --postRollLeft_;
        record_ = true;
    } else {
        record_ = false;
    }

    // Tints only pictures with motion, using the marks from this comparison. Each chroma row takes
    // two luma rows, so an odd last luma row is left out.
    if (motion && mark) {
        static const YuvColour red = yuvFromRgb(255, 0, 0);
        for (int cy = 0; cy < h / 2; ++cy)
            tintRow(changed_.data() + size_t(2 * cy) * size_t(w),
                    frame->data[1] + size_t(cy) * size_t(frame->linesize[1]),
                    frame->data[2] + size_t(cy) * size_t(frame->linesize[2]), w, w / 2, red);
    }
}

QVariantMap MotionDetectionFilter::outputs() const {
    // Reported as the string "1" or "0".
    return {{QStringLiteral("Record"), record_ ? QStringLiteral("1") : QStringLiteral("0")}};
}

} // namespace media
