// The text overlay filter and the text raster behind it: placement, box, colours, fonts, live
// changes and the date and time across daylight-saving changes.

#include "platform/media/kit_filters.h"
#include "platform/media/text_overlay_filter.h"
#include "platform/media/text_raster.h"
#include "support/picture_file.h"

#include <QRect>

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>

using namespace media;
using media_test::changed_pixels;
using media_test::copy_picture;
using media_test::make_picture;

namespace {

// All pictures share this size; the loops in changedArea rely on it.
constexpr int W = 320, H = 240;

FramePtr gray() {
    // A uniform luma of 100, so any pixel the filter touches shows up as a change.
    // ColoursOfTextAndBox also expects 100 at the far corner.
    return make_picture(W, H, [](int, int) { return uint8_t(100); });
}

QVariantMap textSettings(const QString& text, int corner) {
    // All values are strings, as the kit stores them. The cases in
    // DrawsTheTextInTheCornerItIsGiven map corner 0 to top left, 1 to top right, 2 to bottom right
    // and 3 to bottom left.
    return {{"EnableTextoverlay", "1"},
            {"OverlayMode", "0"},
            {"RelativePosition", QString::number(corner)},
            {"UseTransparentBackground", "1"},
            {"UseBoldFont", "1"},
            {"FontSize", "15"},
            {"FontTypeFace", "Arial"},
            {"Text", text}};
}

// The bounding box of the pixels that differ from the original picture.
QRect changedArea(const AVFrame* before, const AVFrame* after) {
    // Uniting an empty QRect with a 1 by 1 rect gives that rect, so the union grows into the
    // bounding box. Only luma and U are compared; V is not.
    QRect area;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (media_test::luma_at(before, x, y) != media_test::luma_at(after, x, y) ||
                media_test::u_at(before, x, y) != media_test::u_at(after, x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

FramePtr drawn(TextOverlayFilter& filter) {
    FramePtr p = gray();
    // process draws into the frame in place, and the same frame is returned.
    filter.process(p.get(), 0);
    return p;
}

} // namespace

TEST(TextOverlayFilter, DrawsTheTextInTheCornerItIsGiven) {
    const FramePtr original = gray();
    const struct {
        int corner;
        bool right, bottom;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {3, false, true}};
    for (const auto& c : cases) {
        TextOverlayFilter filter;
        filter.configure(textSettings(QStringLiteral("Tavicam Tavi"), c.corner));
        const FramePtr p = drawn(filter);
        const QRect area = changedArea(original.get(), p.get());
        SCOPED_TRACE(c.corner);
        ASSERT_FALSE(area.isEmpty());
        // The area must stay smaller than half the width plus 40 and shorter than 40 rows, so the
        // text stays in its own corner.
        EXPECT_LT(area.width(), W / 2 + 40);
        EXPECT_LT(area.height(), 40);
        // The drawn edge may lie up to 8 px inside the margin horizontally and up to 12 px
        // vertically.
        if (c.right)
            EXPECT_GE(area.right(), W - 1 - TextOverlayFilter::kMargin - 8);
        else
            EXPECT_LE(area.left(), TextOverlayFilter::kMargin + 8);
        if (c.bottom)
            EXPECT_GE(area.bottom(), H - 1 - TextOverlayFilter::kMargin - 12);
        else
            EXPECT_LE(area.top(), TextOverlayFilter::kMargin + 12);
    }
}

TEST(TextOverlayFilter, SwitchedOffOrWithoutSettingsThePictureStaysAsItIs) {
    const FramePtr original = gray();
    TextOverlayFilter fresh;
    // A filter that was never configured must leave every pixel unchanged.
    EXPECT_EQ(changed_pixels(original.get(), drawn(fresh).get(), 0, 0, W, H), 0);

    TextOverlayFilter off;
    QVariantMap s = textSettings(QStringLiteral("Tavicam Tavi"), 1);
    s["EnableTextoverlay"] = "0";
    off.configure(s);
    EXPECT_EQ(changed_pixels(original.get(), drawn(off).get(), 0, 0, W, H), 0);
}

TEST(TextOverlayFilter, ColoursOfTextAndBox) {
    TextOverlayFilter filter;
    QVariantMap s = textSettings(QStringLiteral("Tavi"), 0);
    // With the transparent background off, a box in the background colour is filled behind the
    // text.
    s["UseTransparentBackground"] = "0";
    s["BackgroundColor\\Red"] = "255";
    s["BackgroundColor\\Green"] = "0";
    s["BackgroundColor\\Blue"] = "0";
    s["ForegroundColor\\Red"] = "0";
    s["ForegroundColor\\Green"] = "0";
    s["ForegroundColor\\Blue"] = "255";
    filter.configure(s);
    const FramePtr p = drawn(filter);
    const YuvColour red = yuvFromRgb(255, 0, 0), blue = yuvFromRgb(0, 0, 255);
    // The box's corner (padding, no text): the background colour.
    const int x = TextOverlayFilter::kMargin, y = TextOverlayFilter::kMargin;
    // The box corner at the margin is padding, so its luma and V must equal red's values from
    // yuvFromRgb.
    EXPECT_EQ(media_test::luma_at(p.get(), x, y), red.y);
    EXPECT_EQ(media_test::v_at(p.get(), x, y), red.v);
    // Somewhere in the box, the text itself: the text colour's luma.
    int textPixels = 0;
    for (int yy = y; yy < y + 30; ++yy)
        for (int xx = x; xx < x + 60; ++xx)
            textPixels += media_test::luma_at(p.get(), xx, yy) == blue.y;
    // More than 20 pixels with blue's luma inside a 60 by 30 area starting at the margin shows
    // that the text is drawn in the text colour.
    EXPECT_GT(textPixels, 20);
    // Outside the box nothing changed.
    EXPECT_EQ(media_test::luma_at(p.get(), W - 1, H - 1), 100);
}

TEST(TextOverlayFilter, NewSettingsReachTheRunningFilter) {
    TextOverlayFilter filter;
    filter.configure(textSettings(QStringLiteral("Tavicam Tavi"), 1));
    const FramePtr first = drawn(filter);
    // A partial map keeps every other setting. The text change alone must alter more than 50
    // pixels.
    filter.configure({{"Text", "Garten"}}); // only what changed, as the kit store sends it
    const FramePtr second = drawn(filter);
    EXPECT_GT(changed_pixels(first.get(), second.get(), 0, 0, W, H), 50);
    // Corner 3 keeps the text "Garten". The changed area must lie below half the height and within
    // the left half.
    filter.configure({{"RelativePosition", "3"}});
    const QRect area = changedArea(gray().get(), drawn(filter).get());
    EXPECT_GT(area.top(), H / 2);
    EXPECT_LT(area.right(), W / 2);
}

TEST(TextOverlayFilter, DateAndTimeModeShowsTheClockAndFollowsIt) {
    // The clock lambda captures now by reference, so incrementing now changes the time the filter
    // reads on its next picture.
    qint64 now = 1700000000;
    TextOverlayFilter clockFilter;
    clockFilter.setClock([&] { return now; });
    QVariantMap s = textSettings(QString(), 1);
    s["OverlayMode"] = "1";
    clockFilter.configure(s);
    const FramePtr clockPicture = drawn(clockFilter);

    // The same as the text of that moment drawn as free text.
    TextOverlayFilter textFilter;
    // clockText without a form uses the default form, the same one the filter uses when no
    // DateTimeFormat is set.
    textFilter.configure(textSettings(TextOverlayFilter::clockText(now), 1));
    EXPECT_EQ(changed_pixels(clockPicture.get(), drawn(textFilter).get(), 0, 0, W, H), 0);

    now += 1;
    // One second later the clock filter must draw a different picture.
    EXPECT_GT(changed_pixels(clockPicture.get(), drawn(clockFilter).get(), 0, 0, W, H), 0);
}

// The program hands the form of its language; the picture shows the clock in that form.
TEST(TextOverlayFilter, DateAndTimeModeWritesTheGivenForm) {
    const qint64 now = 1797163200; // 13 December 2026
    const QString english = QStringLiteral("dd/MM/yyyy HH:mm:ss");
    TextOverlayFilter clockFilter;
    clockFilter.setClock([&] { return now; });
    QVariantMap s = textSettings(QString(), 1);
    s["OverlayMode"] = "1";
    s["DateTimeFormat"] = english;
    clockFilter.configure(s);
    const FramePtr clockPicture = drawn(clockFilter);

    TextOverlayFilter englishText;
    englishText.configure(textSettings(TextOverlayFilter::clockText(now, english), 1));
    EXPECT_EQ(changed_pixels(clockPicture.get(), drawn(englishText).get(), 0, 0, W, H), 0);
    TextOverlayFilter germanText;
    germanText.configure(textSettings(TextOverlayFilter::clockText(now), 1));
    EXPECT_GT(changed_pixels(clockPicture.get(), drawn(germanText).get(), 0, 0, W, H), 0);
    // The given form puts slashes between day, month and year; the default form puts dots, as the
    // German comparison above requires.
    EXPECT_TRUE(TextOverlayFilter::clockText(now, english).startsWith("13/12/2026"));
    EXPECT_TRUE(TextOverlayFilter::clockText(now).startsWith("13.12.2026"));
}

TEST(TextOverlayFilter, ClockTextIsTheLocalTimeAcrossDaylightSavingChanges) {
    const QByteArray saved = qgetenv("TZ");
    // TZ is changed for the whole process, and tzset makes the C library read it again. The old
    // value, or its absence, is restored at the end; EXPECT failures do not stop the test before
    // that.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    struct {
        qint64 utc;
        const char* shown;
    } const cases[] = {
        {1711846799, "31.03.2024 01:59:59"}, // the last second of winter time
        {1711846800, "31.03.2024 03:00:00"}, // the clock jumps forward
        {1729990799, "27.10.2024 02:59:59"}, // the last second of summer time
        {1729990800, "27.10.2024 02:00:00"}, // and back
        {1735689599, "01.01.2025 00:59:59"},
    };
    // In the spring change, the second after 01:59:59 is shown as 03:00:00, so 02:xx never
    // appears. In the autumn change, 02:00 to 02:59 is shown twice. The last case checks an
    // ordinary winter hour.
    for (const auto& c : cases)
        EXPECT_EQ(TextOverlayFilter::clockText(c.utc).toStdString(), c.shown) << c.utc;
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
}

TEST(FontLookup, EveryNameGetsAnInstalledFace) {
    // An unknown name and the empty name must still fall back to some installed face that can
    // render text.
    for (const char* name : {"Arial", "DejaVu Sans", "Keine solche Schrift 4711", ""}) {
        const FontChoice font = findFont(QString::fromLatin1(name), false);
        EXPECT_TRUE(font.valid()) << name;
        TextRaster raster;
        ASSERT_TRUE(raster.setFont(font, fontPixels(15))) << name;
        const AlphaMask mask = raster.render(QStringLiteral("Tavi 12:00"));
        EXPECT_FALSE(mask.empty()) << name;
        // alpha is stored row by row, width by height, so its size divided by the width gives the
        // height.
        EXPECT_EQ(mask.height, mask.alpha.size() / size_t(mask.width));
    }
}

TEST(FontLookup, BoldTextHasMoreInk) {
    auto ink = [](bool bold) {
        TextRaster raster;
        raster.setFont(findFont(QStringLiteral("Arial"), bold), fontPixels(15));
        long sum = 0;
        for (uint8_t a : raster.render(QStringLiteral("Tavicam Tavi")).alpha)
            sum += a;
        return sum;
    };
    // Bold must add at least 10% ink, using integer arithmetic: for example, a regular sum of
    // 10000 needs a bold sum above 11000.
    EXPECT_GT(ink(true), ink(false) * 11 / 10);
}

TEST(FontLookup, EmptyTextAndNoFontDrawNothing) {
    TextRaster raster;
    // Before any font is set, render returns an empty mask. A default FontChoice is rejected by
    // setFont.
    EXPECT_TRUE(raster.render(QStringLiteral("Tavi")).empty());
    EXPECT_FALSE(raster.setFont(FontChoice{}, 20));
    raster.setFont(findFont(QStringLiteral("Arial"), false), 20);
    EXPECT_TRUE(raster.render(QString()).empty());
}

TEST(KitFilters, RegisteredForTheNumbersOneToFour) {
    registerKitFilters();
    for (int n = 1; n <= 4; ++n) {
        EXPECT_NE(
            dynamic_cast<TextOverlayFilter*>(
                FrameFilterRegistry::create(QStringLiteral("MV Text Overlay WME %1").arg(n)).get()),
            nullptr);
        EXPECT_TRUE(FrameFilterRegistry::create(QStringLiteral("MV Image Grabber WME %1").arg(n)));
        EXPECT_TRUE(
            FrameFilterRegistry::create(QStringLiteral("MV Motion Detection WME %1").arg(n)));
    }
    // Only the numbers one to four are registered, so number 5 must yield nothing.
    EXPECT_FALSE(FrameFilterRegistry::create(QStringLiteral("MV Text Overlay WME 5")));
    EXPECT_EQ(kitFilterName(KitFilter::ImageGrabber, 3), QStringLiteral("MV Image Grabber WME 3"));
}

TEST(KitFilters, ValuesAreReadAsTheKitWritesThem) {
    // "1,5" with a decimal comma reads as 1.5, and " 7 " reads as 7 despite the blanks. "abc" and
    // a missing key fall back to the default 9. " 7 " read as a flag gives false, not true.
    const QVariantMap v{{"a", "0.02"}, {"b", " 7 "}, {"c", "1,5"}, {"d", "abc"}, {"e", "1"}};
    EXPECT_DOUBLE_EQ(kit::number(v, "a", 9), 0.02);
    EXPECT_EQ(kit::integer(v, "b", 9), 7);
    EXPECT_DOUBLE_EQ(kit::number(v, "c", 9), 1.5);
    EXPECT_EQ(kit::integer(v, "d", 9), 9);
    EXPECT_EQ(kit::integer(v, "missing", 9), 9);
    EXPECT_TRUE(kit::flag(v, "e", false));
    EXPECT_FALSE(kit::flag(v, "b", true));
}

TEST(TextOverlayFilter, SettingsChangeWhilePicturesArriveOnAnotherThread) {
    TextOverlayFilter filter;
    filter.configure(textSettings(QStringLiteral("Tavicam Tavi"), 1));
    std::atomic<bool> done{false};
    // The capture thread keeps calling process while the main thread changes the settings 200
    // times.
    std::thread capture([&] {
        while (!done) {
            FramePtr p = gray();
            filter.process(p.get(), 0);
        }
    });
    for (int i = 0; i < 200; ++i)
        filter.configure({{"Text", QString::number(i)},
                          {"RelativePosition", QString::number(i % 4)},
                          {"UseBoldFont", i % 2 ? "1" : "0"}});
    // done is set only after the last configure, and the thread is joined before the comparison,
    // so no picture is still being drawn.
    done = true;
    capture.join();
    // The last settings are the ones drawn.
    TextOverlayFilter last;
    // The last loop pass, i = 199, set the text "199", corner 199 % 4 = 3, and bold, because 199
    // is odd.
    QVariantMap s = textSettings(QStringLiteral("199"), 3);
    s["UseBoldFont"] = "1";
    last.configure(s);
    EXPECT_EQ(changed_pixels(drawn(filter).get(), drawn(last).get(), 0, 0, W, H), 0);
}
