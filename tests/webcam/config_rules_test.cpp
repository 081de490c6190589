#include "webcam/config_rules.h"

#include <gtest/gtest.h>

namespace {

// ---- Source boxes ------------------------------------------------------------------------

struct ClickCase {
    SourceChecks now; // after the click changed the clicked box
    SourceBox box;
    SourceChecks expected;
};

TEST(SourceChecksTest, ClickedBoxExcludesTheOtherKind) {
    const ClickCase cases[] = {
        // Checking the file source unchecks both devices.
        {{true, true, true}, SourceBox::Datei, {false, false, true}},
        {{true, false, true}, SourceBox::Datei, {false, false, true}},
        // Checking a device unchecks the file source and leaves the other device.
        {{true, true, true}, SourceBox::Video, {true, true, false}},
        {{false, true, true}, SourceBox::Audio, {false, true, false}},
        {{true, true, true}, SourceBox::Audio, {true, true, false}},
        // Unchecking a box changes nothing else.
        {{false, true, false}, SourceBox::Video, {false, true, false}},
        {{true, false, false}, SourceBox::Audio, {true, false, false}},
        {{true, true, false}, SourceBox::Datei, {true, true, false}},
    };
    for (const ClickCase& c : cases) {
        const SourceChecks got = after_source_click(c.now, c.box);
        EXPECT_EQ(got, c.expected)
            << "box " << int(c.box) << " from " << c.now.video << c.now.audio << c.now.datei;
    }
}

// ---- Overlay colours ----------------------------------------------------------------------

TEST(OverlayColoursTest, StoredColoursFindTheirChoiceAndBack) {
    for (int i = 0; i < kOverlayColourChoices; ++i) {
        const OverlayColours c = overlay_colours(i);
        // Without a background the stored back colour does not matter.
        const quint32 back = c.back.value_or(0x123456);
        EXPECT_EQ(overlay_colour_choice(c.fore, back, c.transparent), i);
    }
    EXPECT_EQ(overlay_colours(0).back, 0u);
    EXPECT_EQ(overlay_colours(1).back, 0xFFFFFFu);
    EXPECT_FALSE(overlay_colours(2).back.has_value());
    // No row: a red text, or white on black that is transparent-less but with a grey back.
    EXPECT_EQ(overlay_colour_choice(0xFF0000, 0, false), -1);
    EXPECT_EQ(overlay_colour_choice(0xFFFFFF, 0x808080, false), -1);
}

// ---- Profile editor figures -----------------------------------------------------------------

TEST(ProfileFiguresTest, CommaAndPointBothSeparateTheFraction) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {{"12.5", 12.5}, {"12,5", 12.5}, {" 30 ", 30.0},
                          {"0,1", 0.1},   {"-3", -3.0},   {"abc", {}},
                          {"", {}},       {"1.2.3", {}},  {"12,5x", {}}};
    for (const QLocale& locale : {german, english}) {
        for (const Case& c : cases) {
            const std::optional<double> got = parse_figure(QString::fromUtf8(c.text), locale);
            ASSERT_EQ(got.has_value(), c.expected.has_value())
                << c.text << locale.name().toStdString();
            if (got) {
                EXPECT_DOUBLE_EQ(*got, *c.expected) << c.text;
            }
        }
    }
}

TEST(ProfileFiguresTest, SliderFollowsTheTextWithinItsRange) {
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const char* text;
        ProfileRow row;
        int expected;
    };
    const Case cases[] = {
        {"12.5", RowFrameRate, 125}, // the point read as decimal in a comma locale
        {"12,5", RowFrameRate, 125},
        {"29,97", RowFrameRate, 300}, // 299.7 rounds to 300, the maximum
        {"31", RowFrameRate, 300},    // above: the maximum
        {"0,5", RowFrameRate, 10},    // below: the minimum
        {"300", RowBitrate, 3000},
        {"301", RowBitrate, 3000},
        {"9,9", RowBitrate, 100},
        {"0", RowSharpness, 0},
        {"100", RowQuality, 1000},
        {"0,04", RowSharpness, 0}, // rounds down to 0 tenths
        {"0,05", RowSharpness, 1}, // rounds up to one tenth
        {"viel", RowBuffer, 10},   // no number: the minimum
    };
    for (const Case& c : cases)
        EXPECT_EQ(slider_position(QString::fromUtf8(c.text), c.row, german), c.expected) << c.text;
    EXPECT_EQ(slider_text(125, german), QStringLiteral("12,5"));
    EXPECT_EQ(slider_text(300, QLocale::c()), QStringLiteral("30.0"));
}

TEST(ProfileFiguresTest, FiguresForChangeProfil) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const std::array<QString, kProfileRows> texts{"256,0", "12.5", "3", "10", "50,4", "75"};
    ProfileFigures f = profile_figures(texts, false, german);
    EXPECT_EQ(f.bitrate, 256000);
    EXPECT_EQ(f.frameRate, 12500);
    EXPECT_EQ(f.buffer, 3000);
    EXPECT_EQ(f.keyFrameMs, 10000);
    EXPECT_EQ(f.sharpness, 50);
    EXPECT_EQ(f.quality, 0); // constant bitrate hands no quality
    f = profile_figures(texts, true, german);
    EXPECT_EQ(f.quality, 75);
    // A text that is no number is handed over as 0.
    const std::array<QString, kProfileRows> bad{"x", "", "3", "-", "?", "y"};
    f = profile_figures(bad, true, german);
    EXPECT_EQ(f.bitrate, 0);
    EXPECT_EQ(f.frameRate, 0);
    EXPECT_EQ(f.buffer, 3000);
    EXPECT_EQ(f.keyFrameMs, 0);
    EXPECT_EQ(f.quality, 0);
}

TEST(ProfileFiguresTest, PictureSizeAndFigureNumber) {
    struct Case {
        const char* text;
        int width;
        int height;
    };
    const Case cases[] = {
        {"320 x 240", 320, 240}, {"800x600", 800, 600}, {"Größe der Quelle", 0, 0}, {"", 0, 0}};
    for (const Case& c : cases) {
        const PictureSize s = parse_picture_size(QString::fromUtf8(c.text));
        EXPECT_EQ(s.width, c.width) << c.text;
        EXPECT_EQ(s.height, c.height) << c.text;
    }
    EXPECT_EQ(figure_number(QStringLiteral("29,97 frames/s")), QStringLiteral("29,97"));
    EXPECT_EQ(figure_number(QStringLiteral("12")), QStringLiteral("12"));
}

} // namespace
