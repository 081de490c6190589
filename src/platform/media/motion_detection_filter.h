#pragma once

#include "platform/media/frame_filter.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// The kit's motion detector ("MV Motion Detection WME " + N): compares the brightness of each
// picture with the picture before and reports motion.
//
// Settings (kit_filters.h), with the defaults of an instance that has not been given them:
//   "EnableMotiondetection"   "1" detects, anything else passes the pictures and reports
//                             no motion ("0")
//   "MinimumPixelLumaDifference"   a pixel has changed when its luma differs from the picture
//                             before by more than this (0 … 255, "50")
//   "Regions\0\MinimumNumberOfChangedPixelsInPercent"   motion while the changed pixels make
//                             more than this share of region 0, the whole picture ("1")
//   "NumberOfPostRollFrames"  "Record" stays 1 for this many pictures after the last picture
//                             with motion ("20")
//   "VisualizeMotionAreas"    "1": the changed pixels of a picture with motion are tinted red
//                             in the stream (their colour only, the brightness stays) ("0")
//   "Record"                  output, 1 during motion and its post-roll (outputs());
//                             setting it to 0 ends a post-roll at once
// Work per picture: one pass over the luma plane, which is also kept for the next picture;
// nothing is converted.
//
// Threads: configure() and outputs() on the owner's thread; start(), process() and stop()
// on the capture thread, which takes new settings at its next picture without waiting.
namespace media {

class MotionDetectionFilter : public FrameFilter {
public:
    MotionDetectionFilter();

    void configure(const QVariantMap& settings) override;
    bool start(int width, int height) override;
    void process(AVFrame* frame, int64_t timeMs) override;
    void stop() override;
    QVariantMap outputs() const override;

    // The share of changed pixels in the last picture compared, in percent.
    double lastChangedPercent() const { return lastPercent_.load(); }

private:
    struct Settings {
        bool enabled = false;
        int lumaDifference = 50;
        double percent = 1.0;
        int postRoll = 20;
        bool visualize = false;
    };

    mutable std::mutex mutex_;
    QVariantMap values_;
    Settings settings_;
    uint64_t generation_ = 0;
    std::atomic<uint64_t> published_{0};
    std::atomic<uint64_t> resetRequests_{0};
    std::atomic<bool> record_{false};
    std::atomic<double> lastPercent_{0.0};

    // Capture thread.
    uint64_t seen_ = 0;
    uint64_t resetsSeen_ = 0;
    Settings active_;
    std::vector<uint8_t> previous_; // luma of the picture before
    int width_ = 0, height_ = 0;
    bool havePrevious_ = false;
    int postRollLeft_ = 0;
    std::vector<uint8_t> changed_; // per pixel, for the red marking
};

} // namespace media
