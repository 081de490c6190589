// The motion detector: which pixels count as changed, when the changed share is motion,
// "Record" with its post-roll, the red marking and switching on and off.

#include "platform/media/motion_detection_filter.h"
#include "platform/media/yuv_paint.h"
#include "support/media_support.h"
#include "support/picture_file.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace media;
using media_test::make_picture;

namespace {

constexpr int W = 100, H = 100; // 10000 pixels: 1 % is 100 pixels

// A picture of luma 50 whose first `changed` pixels (row by row) have luma 50 + delta.
FramePtr picture(int changed, int delta) {
    // The index y * W + x counts pixels row by row: changed = 2000 fills rows 0 to 19, and changed
    // = 50 fills half of row 0.
    return make_picture(
        W, H, [=](int x, int y) { return uint8_t(y * W + x < changed ? 50 + delta : 50); });
}

// Builds the filter's settings as strings; only region 0 gets a percent threshold.
QVariantMap settings(int luma, const QString& percent, int postRoll = 20, bool visualize = false) {
    return {{"EnableMotiondetection", "1"},
            {"MinimumPixelLumaDifference", QString::number(luma)},
            {"Regions\\0\\MinimumNumberOfChangedPixelsInPercent", percent},
            {"NumberOfPostRollFrames", QString::number(postRoll)},
            {"VisualizeMotionAreas", visualize ? "1" : "0"}};
}

// Record is read back from the outputs as "1" or "0".
QString record(const MotionDetectionFilter& f) {
    return f.outputs().value("Record").toString();
}

class MotionTest : public ::testing::Test {
protected:
    // Every MotionTest filter is started at 100 x 100 before its test runs.
    void SetUp() override { ASSERT_TRUE(filter_.start(W, H)); }
    // Feeds the still picture, then `next`; Record after it.
    QString after(const FramePtr& next) {
        FramePtr still = picture(0, 0);
        filter_.process(still.get(), 0);
        // A copy is processed, so any tinting by the filter never alters the caller's picture.
        FramePtr p = media_test::copy_picture(next.get());
        filter_.process(p.get(), 0);
        return record(filter_);
    }
    MotionDetectionFilter filter_;
};

} // namespace

TEST_F(MotionTest, AStillPictureIsNoMotion) {
    filter_.configure(settings(50, "1"));
    // The same picture comes over and over: each frame matches the one before it, so the 3000
    // brighter pixels never count as change.
    for (int i = 0; i < 10; ++i) {
        FramePtr p = picture(3000, 80);
        filter_.process(p.get(), i);
        EXPECT_EQ(record(filter_), "0") << i;
    }
    EXPECT_EQ(filter_.lastChangedPercent(), 0.0);
}

TEST_F(MotionTest, APixelChangesWhenItsLumaDiffersByMoreThanTheMinimum) {
    filter_.configure(settings(50, "1"));
    // Luma 100 against 50 differs by exactly the minimum of 50 and counts as unchanged. With 101,
    // 5000 of the 10000 pixels change, which is 50 %.
    EXPECT_EQ(after(picture(5000, 50)), "0"); // exactly the minimum: unchanged
    EXPECT_EQ(after(picture(5000, 51)), "1");
    EXPECT_DOUBLE_EQ(filter_.lastChangedPercent(), 50.0);
}

TEST_F(MotionTest, MotionWhileTheChangedShareExceedsThePercentOfRegionZero) {
    const struct {
        const char* percent;
        int changed;
        const char* record;
    } cases[] = {
        {"1", 100, "0"},  {"1", 101, "1"},  // 1 % of 10000 pixels is no motion yet
        {"0.02", 2, "0"}, {"0.02", 3, "1"}, // the most sensitive setting (sensitivity 99)
        {"2", 200, "0"},  {"2", 201, "1"},  // the least sensitive (sensitivity 0)
        {"0.5", 60, "1"},
    };
    // A fresh filter per case with no post-roll, so each result depends only on the two pictures.
    // Motion needs more than the share: 1 % of 10000 is 100 pixels, so 100 is no motion and 101
    // is; 0.5 % is 50 pixels, so 60 is motion.
    for (const auto& c : cases) {
        MotionDetectionFilter f;
        f.start(W, H);
        f.configure(settings(50, QString::fromLatin1(c.percent), 0));
        FramePtr still = picture(0, 0);
        f.process(still.get(), 0);
        FramePtr moved = picture(c.changed, 100);
        f.process(moved.get(), 1);
        EXPECT_EQ(record(f), c.record) << c.percent << " " << c.changed;
    }
}

TEST_F(MotionTest, RecordStaysOnForThePostRollFrames) {
    filter_.configure(settings(50, "1", 3));
    EXPECT_EQ(after(picture(5000, 100)), "1");
    QStringList seen;
    for (int i = 0; i < 5; ++i) {
        // Each frame is identical to the motion picture, so there is no new change; Record holds
        // for the 3 post-roll frames and then drops.
        FramePtr same = picture(5000, 100); // no change to the picture before
        filter_.process(same.get(), i);
        seen << record(filter_);
    }
    EXPECT_EQ(seen.join(","), "1,1,1,0,0");
}

TEST_F(MotionTest, WritingRecordZeroEndsThePostRoll) {
    filter_.configure(settings(50, "1", 50));
    EXPECT_EQ(after(picture(5000, 100)), "1");
    // Writing Record 0 through configure() clears it at once and cancels the remaining 50
    // post-roll frames.
    filter_.configure({{"Record", "0"}});
    EXPECT_EQ(record(filter_), "0");
    FramePtr same = picture(5000, 100);
    filter_.process(same.get(), 2);
    EXPECT_EQ(record(filter_), "0");
}

TEST_F(MotionTest, ChangedAreasAreTintedRedOnlyWhenAskedAndOnlyDuringMotion) {
    const YuvColour red = yuvFromRgb(255, 0, 0);
    filter_.configure(settings(50, "1", 20, true));
    FramePtr still = picture(0, 0);
    filter_.process(still.get(), 0);
    FramePtr moved = picture(2000, 100); // rows 0 … 19 change
    const FramePtr original = media_test::copy_picture(moved.get());
    filter_.process(moved.get(), 1);
    // A changed pixel takes the chroma of red, while row 60 lies outside the change and keeps the
    // neutral 128.
    EXPECT_EQ(media_test::u_at(moved.get(), 10, 10), red.u);
    EXPECT_EQ(media_test::v_at(moved.get(), 10, 10), red.v);
    EXPECT_EQ(media_test::v_at(moved.get(), 10, 60), 128); // unchanged area
    // No luma value differs from the copy taken before processing, so only chroma is tinted.
    EXPECT_EQ(media_test::changed_pixels(original.get(), moved.get(), 0, 0, W, H), 0); // luma

    // Changed pixels below the motion share are not marked.
    FramePtr small = picture(50, 0);
    // Flat luma 50, then 50 changed pixels: that is 0.5 %, below the 1 % share, so pixel 10 of row
    // 0 stays untinted although it changed.
    filter_.process(small.get(), 2);
    FramePtr few = picture(50, 100);
    filter_.process(few.get(), 3);
    EXPECT_EQ(media_test::v_at(few.get(), 10, 0), 128);

    // Without the marking nothing is tinted.
    filter_.configure({{"VisualizeMotionAreas", "0"}});
    FramePtr again = picture(2000, 0);
    filter_.process(again.get(), 4);
    FramePtr moved2 = picture(2000, 100);
    filter_.process(moved2.get(), 5);
    // Motion is still detected; only the tint is gone.
    EXPECT_EQ(record(filter_), "1");
    EXPECT_EQ(media_test::v_at(moved2.get(), 10, 10), 128);
}

TEST_F(MotionTest, SwitchedOffItReportsNothingAndStartsAfreshWhenSwitchedOn) {
    QVariantMap s = settings(50, "1", 0);
    s["EnableMotiondetection"] = "0";
    // While switched off, even a 50 % change gives Record 0.
    filter_.configure(s);
    EXPECT_EQ(after(picture(5000, 100)), "0");
    // Switched on while the picture is the changed one: no motion against an old picture.
    filter_.configure({{"EnableMotiondetection", "1"}});
    FramePtr same = picture(5000, 100);
    filter_.process(same.get(), 3);
    // The first picture after switching on has nothing earlier to compare with, so there is no
    // motion; the still picture after it differs by 50 % and gives 1.
    EXPECT_EQ(record(filter_), "0");
    FramePtr still = picture(0, 0);
    filter_.process(still.get(), 4);
    EXPECT_EQ(record(filter_), "1");
}

TEST_F(MotionTest, APictureOfAnotherSizeIsNotCompared) {
    filter_.configure(settings(50, "1", 0));
    EXPECT_EQ(after(picture(5000, 100)), "1");
    FramePtr other = make_picture(64, 48, [](int, int) { return uint8_t(0); });
    // A 64 x 48 picture is not compared with the 100 x 100 one before it; with no post-roll,
    // Record falls to 0.
    filter_.process(other.get(), 5);
    EXPECT_EQ(record(filter_), "0");
}

TEST_F(MotionTest, SettingsChangeWhilePicturesArriveOnAnotherThread) {
    filter_.configure(settings(50, "1", 0, true));
    std::atomic<bool> done{false};
    // The capture thread alternates still and 50 % changed pictures while this thread reconfigures
    // and reads the outputs 300 times.
    std::thread capture([&] {
        for (int i = 0; !done; ++i) {
            FramePtr p = picture(i % 2 ? 5000 : 0, 100);
            filter_.process(p.get(), i);
        }
    });
    for (int i = 0; i < 300; ++i) {
        filter_.configure({{"MinimumPixelLumaDifference", QString::number(i % 120)},
                           {"VisualizeMotionAreas", i % 2 ? "1" : "0"},
                           {"Record", "0"}});
        (void)filter_.outputs();
    }
    filter_.configure({{"MinimumPixelLumaDifference", "200"}}); // no change is that large
    // The short wait lets the capture thread process pictures under the final threshold before it
    // is stopped.
    media_test::spin(50);
    done = true;
    capture.join();
    FramePtr still = picture(0, 0);
    filter_.process(still.get(), 0);
    FramePtr moved = picture(5000, 100);
    filter_.process(moved.get(), 1);
    // A change of 100 stays below the threshold of 200, so the last setting held and no motion
    // shows.
    EXPECT_EQ(record(filter_), "0");
}
