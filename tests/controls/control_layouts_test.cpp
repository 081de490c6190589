/*
 * Checks the twip geometry helpers for the composite controls. The caption and value split, the
 * tip text inset, the frame's lines around a caption and the clamping and stepping of progress
 * values each come back as plain rectangles, line lists or integers.
 */
#include "controls/control_layouts.h"

#include <gtest/gtest.h>

using C = FrameLine::Colour;

// With share 80 of 5000 the caption part gets 1000 and the value part 4000; the label is inset 50
// into the caption part, and the value box starts 100 past it, at 1100, leaving 3900.
TEST(CaptionsLayout, ShareOfTheWidthGoesToTheValue) {
    const CaptionsLayout l = captions_layout(5000, 300, 80);
    EXPECT_EQ(l.captionPart, QRect(0, 0, 1000, 300));
    EXPECT_EQ(l.valuePart, QRect(1000, 0, 4000, 300));
    EXPECT_EQ(l.captionLabel, QRect(50, 0, 950, 300));
    EXPECT_EQ(l.valueBox, QRect(1100, 0, 3900, 300));

    const CaptionsLayout d = captions_layout(3000, 285, 70); // the default share
    EXPECT_EQ(d.captionPart.width(), 900);
    EXPECT_EQ(d.valueBox, QRect(1000, 0, 2000, 285));
}

TEST(TipLayout, TextInsetDependsOnTheHeight) {
    struct Case {
        int H;
        QRect label;
    };
    // Up to a height of 465 the label sits at 25 with height H - 50; from 466 it sits at 45 with H
    // - 90. Left 90 and width 2820 are W - 180 in every case.
    const Case cases[] = {{400, {90, 25, 2820, 350}},
                          {465, {90, 25, 2820, 415}},
                          {466, {90, 45, 2820, 376}},
                          {500, {90, 45, 2820, 410}}};
    for (const Case& c : cases) {
        const TipLayout l = tip_layout(3000, c.H);
        EXPECT_EQ(l.label, c.label) << "height " << c.H;
        EXPECT_EQ(l.box, QRect(0, 0, 3000, c.H));
    }
}

namespace {

// The horizontal segments at height y of one colour.
QList<FrameLine> at_y(const QList<FrameLine>& lines, int y, C colour) {
    QList<FrameLine> out;
    for (const FrameLine& l : lines)
        if (l.y1 == y && l.y2 == y && l.colour == colour) out.append(l);
    return out;
}

} // namespace

TEST(FrameLines, EmptyCaptionGivesATopLineWithoutGap) {
    EXPECT_EQ(frame_top_line(0), 98);
    EXPECT_EQ(frame_top_line(210), 105);

    const QList<FrameLine> classic = frame_lines(3000, 2000, 0, 0, false);
    EXPECT_EQ(at_y(classic, 98, C::Grey), QList<FrameLine>({{0, 98, 3000, 98, C::Grey}}));
    EXPECT_EQ(at_y(classic, 118, C::White), QList<FrameLine>({{20, 118, 2970, 118, C::White}}));

    const QList<FrameLine> themed = frame_lines(3000, 2000, 0, 0, true);
    // The themed look insets the grey line by 40 at each end and draws no white lines.
    EXPECT_EQ(at_y(themed, 98, C::Grey), QList<FrameLine>({{40, 98, 2960, 98, C::Grey}}));
    for (const FrameLine& l : themed)
        EXPECT_EQ(l.colour, C::Grey);
}

TEST(FrameLines, CaptionLeavesAGapOf40OnEachSide) {
    // Caption at 150, 600 wide, 210 high: the top line at 105 breaks from 110 to 790.
    const QList<FrameLine> classic = frame_lines(3000, 2000, 600, 210, false);
    // The gap is the caption's span widened by 40 on each side: 150 - 40 = 110 and 150 + 600 + 40
    // = 790.
    EXPECT_EQ(at_y(classic, 105, C::Grey),
              QList<FrameLine>({{0, 105, 110, 105, C::Grey}, {790, 105, 3000, 105, C::Grey}}));
    EXPECT_EQ(at_y(classic, 125, C::White),
              QList<FrameLine>({{20, 125, 110, 125, C::White}, {790, 125, 2970, 125, C::White}}));
    EXPECT_TRUE(classic.contains(FrameLine{0, 1970, 3000, 1970, C::Grey}));   // bottom
    EXPECT_TRUE(classic.contains(FrameLine{2970, 105, 2970, 1990, C::Grey})); // right
    EXPECT_TRUE(classic.contains(FrameLine{2980, 105, 2980, 1990, C::White}));

    const QList<FrameLine> themed = frame_lines(3000, 2000, 600, 210, true);
    EXPECT_EQ(at_y(themed, 105, C::Grey),
              QList<FrameLine>({{30, 105, 110, 105, C::Grey}, {790, 105, 2960, 105, C::Grey}}));
    EXPECT_TRUE(themed.contains(FrameLine{30, 1970, 2960, 1970, C::Grey}));
    EXPECT_TRUE(themed.contains(FrameLine{0, 135, 0, 1960, C::Grey}));
    EXPECT_TRUE(themed.contains(FrameLine{2970, 135, 2970, 1960, C::Grey}));
}

// progress_clamped keeps the value within min and max. progress_stepped adds the step and, once
// past the maximum, starts over at the step: 80 + 50 = 130 gives 50.
TEST(ProgressValues, ClampAndWrap) {
    EXPECT_EQ(progress_clamped(150, 0, 100), 100);
    EXPECT_EQ(progress_clamped(-5, 0, 100), 0);
    EXPECT_EQ(progress_clamped(42, 0, 100), 42);
    EXPECT_EQ(progress_clamped(5, 10, 20), 10);

    EXPECT_EQ(progress_stepped(80, 50, 0, 100), 50);  // beyond the maximum: starts at the step
    EXPECT_EQ(progress_stepped(50, 50, 0, 100), 100); // exactly the maximum stays
    EXPECT_EQ(progress_stepped(20, 10, 0, 100), 30);
    EXPECT_EQ(progress_stepped(10, -20, 0, 100), 100); // below the minimum: the maximum
    EXPECT_EQ(progress_stepped(90, 150, 0, 100), 100); // a step beyond the range is limited
}
