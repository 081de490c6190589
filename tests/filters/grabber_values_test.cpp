// The snapshot window's conversions: the interval in days, hours, minutes and seconds, the
// age limit in days, and the numbers typed into its boxes.

#include "filters/grabber_values.h"

#include <gtest/gtest.h>

// Each row is total seconds and its days, hours, minutes and seconds. For example, 90061 is 86400
// + 3600 + 60 + 1, so it splits to 1, 1, 1, 1. The largest qint32, 2147483647, splits to 24855
// days with 11647 seconds left, which is 3 h, 14 min and 7 s.
TEST(GrabberValues, TheIntervalIsSplitAndJoinedAgain) {
    const struct {
        qint32 seconds;
        qint32 d, h, m, s;
    } cases[] = {
        {300, 0, 0, 5, 0},      {90061, 1, 1, 1, 1}, {0, 0, 0, 0, 0},
        {86399, 0, 23, 59, 59}, {86400, 1, 0, 0, 0}, {2147483647, 24855, 3, 14, 7},
    };
    for (const auto& c : cases) {
        const IntervalParts p = split_interval(c.seconds);
        EXPECT_EQ(p.days, c.d) << c.seconds;
        EXPECT_EQ(p.hours, c.h) << c.seconds;
        EXPECT_EQ(p.minutes, c.m) << c.seconds;
        EXPECT_EQ(p.seconds, c.s) << c.seconds;
        // Joining the split parts must give back the original seconds, so the two functions are
        // exact inverses over the whole non-negative qint32 range.
        EXPECT_EQ(join_interval(QString::number(p.days), QString::number(p.hours),
                                QString::number(p.minutes), QString::number(p.seconds)),
                  c.seconds);
    }
}

TEST(GrabberValues, BoxesAreReadWithALeadingZero) {
    EXPECT_EQ(join_interval("0", "0", "5", "0"), 300);
    EXPECT_EQ(join_interval("", "", "5", ""), 300);       // an empty box counts as 0
    EXPECT_EQ(join_interval("0", "25", "0", "0"), 90000); // more than a day of hours is fine
    EXPECT_EQ(join_interval("0", "0", "fünf", "0"), std::nullopt);
    EXPECT_EQ(join_interval("0", "0", "-5", "0"), std::nullopt);    // "0-5" is no number
    EXPECT_EQ(join_interval("24856", "0", "0", "0"), std::nullopt); // overflow
    // An empty box reads as 0 here. The empty percent box below reads as no value instead.
    EXPECT_EQ(box_number(""), 0);
    EXPECT_EQ(box_number(" 12 "), 12);
    EXPECT_EQ(box_number("12a"), std::nullopt);
    // Eleven nines is past the qint32 range, so it is refused rather than wrapped.
    EXPECT_EQ(box_number("99999999999"), std::nullopt);
}

TEST(GrabberValues, TheAgeLimitInDays) {
    const struct {
        qint32 seconds;
        qint32 days;
    } shown[] = {
        {1, 0},      {172800, 2}, {43199, 0},
        {43200, 0},  {43201, 1},  {129600, 2},
        {216000, 2}, {302400, 4}, {86400 * 10000, 10000},
    };
    // Ages round to the nearest day, with halves going to the even day: 43200 (0.5 day) gives 0,
    // 129600 (1.5) gives 2, 216000 (2.5) gives 2 and 302400 (3.5) gives 4.
    for (const auto& c : shown)
        EXPECT_EQ(age_days(c.seconds), c.days) << c.seconds;
    EXPECT_EQ(age_seconds("2"), 172800);
    EXPECT_EQ(age_seconds(""), 0);
    // 24855 × 86400 = 2147472000 still fits in qint32. One more day, 2147558400, does not.
    EXPECT_EQ(age_seconds("24855"), 24855 * 86400);
    EXPECT_EQ(age_seconds("24856"), std::nullopt); // beyond 32 bits of seconds
    EXPECT_EQ(age_seconds("zwei"), std::nullopt);
}

TEST(GrabberValues, PercentBoxes) {
    // Percent values may be outside 0–100 and negative. Clamping to the slider is left to the
    // window.
    EXPECT_EQ(percent_box_value("150"), 150);
    EXPECT_EQ(percent_box_value("25"), 25);
    EXPECT_EQ(percent_box_value(" 7 "), 7);
    // The comma is accepted as the decimal sign, and 50.5 rounds half to even.
    EXPECT_EQ(percent_box_value("50,5"), 50); // to the even number
    EXPECT_EQ(percent_box_value("51.5"), 52);
    EXPECT_EQ(percent_box_value("-3"), -3);
    EXPECT_EQ(percent_box_value("viel"), std::nullopt);
    EXPECT_EQ(percent_box_value(""), std::nullopt);
    EXPECT_EQ(percent_box_value("40000"), std::nullopt);
}
