// The image grabber: a JPEG file per request, at the asked size and quality, never seen half
// written, and its failures kept for the caller.

#include "platform/media/image_grabber_filter.h"
#include "support/media_support.h"
#include "support/picture_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace media;
using media_test::make_picture;

namespace {

// Every picture is 320×240, matching the size start is given.
constexpr int W = 320, H = 240;

// Bright left half, dark right half.
FramePtr halves() {
    // Column 160 is the first dark one.
    return make_picture(W, H, [](int x, int) { return uint8_t(x < W / 2 ? 220 : 30); });
}

// Pseudo-random detail: hard to compress.
FramePtr detailed() {
    // Detail that changes from pixel to pixel, built from position alone.
    return make_picture(W, H, [](int x, int y) { return uint8_t((x * 7919 + y * 104729) >> 3); });
}

class GrabberTest : public ::testing::Test {
protected:
    // Each test starts with a running grabber that saves into its own temporary folder under the
    // name as given, at quality 70 and at the input size.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        grabber_.configure({{"Path", dir_.path()},
                            {"DontUseCounter", "1"},
                            {"JPEGImageQuality", "70"},
                            {"FileFormat", "1"},
                            {"OutputImageWidth", QString::number(W)},
                            {"OutputImageHeight", QString::number(H)}});
        ASSERT_TRUE(grabber_.start(W, H));
    }
    void TearDown() override { grabber_.stop(); }

    // The grabber sets its Trigger output back to "0" once a request is served, which is how
    // served detects the end.
    QString trigger() const { return grabber_.outputs().value("Trigger").toString(); }
    // Feeds pictures until the request is served (or 5 s).
    bool served(const std::function<FramePtr()>& make = halves) {
        // A new picture is built and processed on each poll, so a request is served from whichever
        // picture arrives once it is pending.
        return media_test::waitFor(
            [&] {
                FramePtr p = make();
                grabber_.process(p.get(), 0);
                return trigger() == "0";
            },
            5000);
    }
    QString file(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    ImageGrabberFilter grabber_;
};

} // namespace

TEST_F(GrabberTest, ATriggerSavesOnePictureAndIsSetBackToZero) {
    EXPECT_EQ(trigger(), "0");
    for (int i = 0; i < 5; ++i) { // no request, no file
        FramePtr p = halves();
        grabber_.process(p.get(), i);
    }
    grabber_.configure({{"FileName", "Schedule_20240101120000"}});
    grabber_.configure({{"Trigger", "1"}});
    EXPECT_EQ(trigger(), "1");
    ASSERT_TRUE(served());
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"Schedule_20240101120000.jpg"});
    const FramePtr saved = media_test::read_picture(file("Schedule_20240101120000.jpg"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width, W);
    EXPECT_EQ(saved->height, H);
    // Columns 40 and 280 fall in the bright and dark halves; the tolerance of 6 allows for JPEG
    // loss.
    EXPECT_NEAR(media_test::luma_at(saved.get(), 40, 120), 220, 6);
    EXPECT_NEAR(media_test::luma_at(saved.get(), 280, 120), 30, 6);
    // The earlier five pictures, processed without a request, add nothing to the count.
    EXPECT_EQ(grabber_.savedCount(), 1);
    EXPECT_TRUE(grabber_.takeErrors().isEmpty());
}

TEST_F(GrabberTest, ThePictureTakesTheOutputSizeAndRegion) {
    grabber_.configure({{"OutputImageWidth", "160"},
                        {"OutputImageHeight", "120"},
                        {"FileName", "small"},
                        {"Trigger", "1"}});
    ASSERT_TRUE(served());
    const FramePtr small = media_test::read_picture(file("small.jpg"));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 160);
    EXPECT_EQ(small->height, 120);

    // The right half only, at its own size: all dark.
    grabber_.configure({{"OutputImageWidth", "0"},
                        {"OutputImageHeight", "0"},
                        {"CaptureRegion\\X", "160"},
                        {"CaptureRegion\\Y", "0"},
                        {"CaptureRegion\\Width", "160"},
                        {"CaptureRegion\\Height", "240"},
                        {"FileName", "right"},
                        {"Trigger", "1"}});
    ASSERT_TRUE(served());
    const FramePtr right = media_test::read_picture(file("right.jpg"));
    ASSERT_TRUE(right);
    EXPECT_EQ(right->width, 160);
    EXPECT_EQ(right->height, 240);
    EXPECT_NEAR(media_test::luma_at(right.get(), 10, 120), 30, 6);
}

TEST_F(GrabberTest, QualityDecidesTheFileSize) {
    grabber_.configure({{"JPEGImageQuality", "95"}, {"FileName", "fine"}, {"Trigger", "1"}});
    ASSERT_TRUE(served(detailed));
    grabber_.configure({{"JPEGImageQuality", "5"}, {"FileName", "coarse"}, {"Trigger", "1"}});
    ASSERT_TRUE(served(detailed));
    // The same detailed picture gives a fine file more than twice the size of the coarse one.
    EXPECT_GT(QFileInfo(file("fine.jpg")).size(), 2 * QFileInfo(file("coarse.jpg")).size());
}

TEST_F(GrabberTest, WithoutDontUseCounterTheNamesAreNumbered) {
    grabber_.configure({{"DontUseCounter", "0"}, {"FileName", "Bild"}, {"Trigger", "1"}});
    ASSERT_TRUE(served());
    grabber_.configure({{"Trigger", "1"}});
    ASSERT_TRUE(served());
    EXPECT_EQ(grabber_.takeErrors(), QStringList{});
    QStringList names = QDir(dir_.path()).entryList(QDir::Files);
    names.sort();
    // With the counter on, the number follows the name and starts at 1, and a second trigger with
    // the same name gives the next number.
    EXPECT_EQ(names, (QStringList{"Bild1.jpg", "Bild2.jpg"}));
}

TEST_F(GrabberTest, AMissingFolderIsAFailureAndNoFile) {
    const QString missing = dir_.filePath("nicht/da");
    grabber_.configure({{"Path", missing}, {"FileName", "x"}, {"Trigger", "1"}});
    ASSERT_TRUE(served());
    // A folder that does not exist still ends the request, and the failure is kept with the
    // missing path in its text.
    const QStringList errors = grabber_.takeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(missing)) << errors.first().toStdString();
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
    // takeErrors empties the list, so a second call returns nothing.
    EXPECT_TRUE(grabber_.takeErrors().isEmpty());
}

TEST_F(GrabberTest, AWithdrawnRequestSavesNothing) {
    grabber_.configure({{"FileName", "nie"}, {"Trigger", "1"}});
    // Setting Trigger back to "0" before any picture arrives cancels the request.
    grabber_.configure({{"Trigger", "0"}});
    for (int i = 0; i < 5; ++i) {
        FramePtr p = halves();
        grabber_.process(p.get(), i);
    }
    media_test::spin(100);
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(GrabberTest, StoppingFinishesAPictureAlreadyTakenAndLeavesNoPartialFile) {
    grabber_.configure({{"FileName", "last"}, {"Trigger", "1"}});
    FramePtr p = detailed();
    grabber_.process(p.get(), 0);
    // stop finishes a picture already taken, writes its file whole and resets Trigger.
    grabber_.stop();
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"last.jpg"});
    EXPECT_EQ(trigger(), "0");
}

TEST_F(GrabberTest, AnExistingFileOfTheNameIsReplacedWhole) {
    QFile old(file("same.jpg"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a picture");
    old.close();
    grabber_.configure({{"FileName", "same"}, {"Trigger", "1"}});
    ASSERT_TRUE(served());
    // The file of the same name that was not a picture is replaced by one that reads back as a
    // picture.
    EXPECT_TRUE(media_test::read_picture(file("same.jpg")));
}
