#include "platform/media/motion_detection_filter.h"

#include "platform/media/kit_filters.h"
#include "platform/media/yuv_paint.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstring>

namespace media {

namespace {

const QString kPercentKey = QStringLiteral("Regions\\0\\MinimumNumberOfChangedPixelsInPercent");

} // namespace

MotionDetectionFilter::MotionDetectionFilter() {
    configure({});
}

void MotionDetectionFilter::configure(const QVariantMap& settings) {
    std::lock_guard lock(mutex_);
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
    ++generation_;
    published_ = generation_;
    if (settings.contains(QStringLiteral("Record")) &&
        !kit::flag(settings, QStringLiteral("Record"), false)) {
        ++resetRequests_;
        record_ = false;
    }
}

bool MotionDetectionFilter::start(int width, int height) {
    width_ = width;
    height_ = height;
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
    if (published_.load(std::memory_order_acquire) != seen_) {
        std::lock_guard lock(mutex_);
        const bool wasEnabled = active_.enabled;
        active_ = settings_;
        seen_ = generation_;
        if (!wasEnabled) havePrevious_ = false; // compare with pictures from now on
    }
    const uint64_t resets = resetRequests_.load();
    if (resets != resetsSeen_) {
        resetsSeen_ = resets;
        postRollLeft_ = 0;
    }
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
        uint8_t* line = frame->data[0] + size_t(y) * size_t(frame->linesize[0]);
        uint8_t* before = previous_.data() + size_t(y) * size_t(w);
        if (havePrevious_) {
            int rowCount = 0;
            if (mark) {
                uint8_t* changed = changed_.data() + size_t(y) * size_t(w);
                for (int x = 0; x < w; ++x) {
                    const int d = std::abs(int(line[x]) - int(before[x]));
                    changed[x] = d > threshold;
                    rowCount += d > threshold;
                }
            } else {
                for (int x = 0; x < w; ++x)
                    rowCount += std::abs(int(line[x]) - int(before[x])) > threshold;
            }
            count += rowCount;
        }
        std::memcpy(before, line, size_t(w));
    }
    if (!havePrevious_) {
        havePrevious_ = true;
        lastPercent_ = 0.0;
        record_ = postRollLeft_ > 0;
        return;
    }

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

    if (motion && mark) {
        static const YuvColour red = yuvFromRgb(255, 0, 0);
        for (int cy = 0; cy < h / 2; ++cy) {
            const uint8_t* c0 = changed_.data() + size_t(2 * cy) * size_t(w);
            const uint8_t* c1 = c0 + w;
            uint8_t* u = frame->data[1] + size_t(cy) * size_t(frame->linesize[1]);
            uint8_t* v = frame->data[2] + size_t(cy) * size_t(frame->linesize[2]);
            for (int cx = 0; cx < w / 2; ++cx) {
                if (c0[2 * cx] | c0[2 * cx + 1] | c1[2 * cx] | c1[2 * cx + 1]) {
                    u[cx] = red.u;
                    v[cx] = red.v;
                }
            }
        }
    }
}

QVariantMap MotionDetectionFilter::outputs() const {
    return {{QStringLiteral("Record"), record_ ? QStringLiteral("1") : QStringLiteral("0")}};
}

} // namespace media
