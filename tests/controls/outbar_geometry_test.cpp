#include "controls/outbar_geometry.h"

#include <gtest/gtest.h>

namespace {

using Kind = OutbarHit::Kind;

// A bar 120 × 600 with a line height of 16: buttons 21 high, items 85 apart.
OutbarState bar(int bandCount, int bandIndex, int itemCount, int topItem = 1) {
    OutbarState s;
    s.textHeight = 16;
    s.size = QSize(120, 600);
    s.bandCount = bandCount;
    s.bandIndex = bandIndex;
    s.itemCount = itemCount;
    s.topItem = topItem;
    return s;
}

} // namespace

TEST(OutbarGeometry, BandsUpToTheOpenOneSitOnTopTheOthersAtTheBottom) {
    const OutbarGeometry second(bar(4, 2, 5));
    EXPECT_EQ(second.bandButton(1), QRect(0, 0, 120, 21));
    EXPECT_EQ(second.bandButton(2), QRect(0, 21, 120, 21));
    EXPECT_EQ(second.bandButton(3), QRect(0, 558, 120, 21));
    EXPECT_EQ(second.bandButton(4), QRect(0, 579, 120, 21));
    // The item area lies between them, 10 pixels below the open band's button.
    EXPECT_EQ(second.itemArea(), QRect(0, 52, 120, 506));
    EXPECT_EQ(second.clipArea(), QRect(0, 47, 120, 511));

    const OutbarGeometry fourth(bar(4, 4, 5));
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(fourth.bandButton(k).top(), (k - 1) * 21) << "band " << k;
    EXPECT_EQ(fourth.itemArea(), QRect(0, 94, 120, 506));

    const OutbarGeometry none(bar(2, 0, 0));
    EXPECT_EQ(none.bandButton(1).top(), 558);
    EXPECT_EQ(none.bandButton(2).top(), 579);
}

TEST(OutbarGeometry, ItemRectanglesFollowTopItem) {
    const OutbarGeometry g(bar(4, 2, 10, 3));
    // Item 3 is the first shown: icon centred, frame grown by 5, caption 54 below the top.
    EXPECT_EQ(g.iconRect(3), QRect(36, 52, 48, 48));
    EXPECT_EQ(g.iconFrame(3), QRect(31, 47, 58, 58));
    EXPECT_EQ(g.captionRect(3), QRect(0, 106, 120, 16));
    EXPECT_EQ(g.iconRect(4).top(), 52 + 85);
    EXPECT_EQ(g.iconRect(1).top(), 52 - 2 * 85);
    EXPECT_EQ(g.visibleItems(), 6); // 506 / 85 = 5.95
    EXPECT_EQ(g.scrollUpButton(), QRect(100, 47, 16, 16));
    EXPECT_EQ(g.scrollDownButton(), QRect(100, 538, 16, 16));
    EXPECT_EQ(g.lastDrawnItem(), 9);
    // An odd width: half of it rounded.
    OutbarState odd = bar(1, 1, 1);
    odd.size.setWidth(101);
    EXPECT_EQ(OutbarGeometry(odd).iconRect(1).left(), 51 - 24);
}

TEST(OutbarGeometry, ScrollButtonsOnlyWhenThereIsSomethingToScrollTo) {
    struct Case {
        int items, top;
        bool up, down;
    };
    // The area is 548 high: six items whole (the sixth caption ends at 31 + 5 × 85 + 70),
    // the seventh is drawn but cut off at the bottom and needs the scroll button.
    const Case cases[] = {{3, 1, false, false},  // fewer items than fit
                          {6, 1, false, false},  // exactly the items shown whole
                          {7, 1, false, true},   // the seventh is cut off
                          {8, 1, false, true},   // one more than that
                          {10, 2, true, true},   // in the middle
                          {10, 4, true, true},   // item 10 still cut off
                          {10, 5, true, false},  // 5 … 10 whole: the last page
                          {0, 1, false, false}}; // empty band
    for (const Case& c : cases) {
        const OutbarGeometry g(bar(2, 1, c.items, c.top));
        EXPECT_EQ(g.scrollUpShown(), c.up) << c.items << " items, top " << c.top;
        EXPECT_EQ(g.scrollDownShown(), c.down) << c.items << " items, top " << c.top;
    }
    // Scrolling stops at the ends: up at item 1, down once the last item is shown whole.
    EXPECT_EQ(OutbarGeometry(bar(2, 1, 10, 1)).topItemAfterScrollUp(), 1);
    EXPECT_EQ(OutbarGeometry(bar(2, 1, 10, 3)).topItemAfterScrollUp(), 2);
    EXPECT_EQ(OutbarGeometry(bar(2, 1, 10, 4)).topItemAfterScrollDown(), 5);
    EXPECT_EQ(OutbarGeometry(bar(2, 1, 10, 5)).topItemAfterScrollDown(), 5);
    EXPECT_EQ(OutbarGeometry(bar(2, 1, 10, 1)).wholeItems(), 6);
    // A very low area shows no item whole; every item is reached by scrolling.
    OutbarState low = bar(2, 1, 3);
    low.size.setHeight(100); // area 48 high
    EXPECT_EQ(OutbarGeometry(low).wholeItems(), 0);
    EXPECT_TRUE(OutbarGeometry(low).scrollDownShown());
    low.topItem = 3;
    EXPECT_FALSE(OutbarGeometry(low).scrollDownShown());
}

TEST(OutbarGeometry, HitTestInItsOrder) {
    struct Case {
        int top;
        QPoint pt;
        Kind kind;
        int band, item;
    };
    const Case cases[] = {
        {1, {60, 5}, Kind::UpperBand, 1, 0},
        {1, {60, 41}, Kind::UpperBand, 2, 0},
        {1, {60, 45}, Kind::None, 0, 0}, // between the upper buttons and the item area
        {1, {60, 560}, Kind::LowerBand, 3, 0},
        {1, {0, 599}, Kind::LowerBand, 4, 0},
        {1, {60, 70}, Kind::Items, 0, 1},  // icon of item 1
        {1, {32, 48}, Kind::None, 0, 0},   // its frame reaches above the area: not an item
        {1, {5, 110}, Kind::Items, 0, 1},  // caption of item 1, full width
        {1, {5, 70}, Kind::Items, 0, 0},   // beside the icon: the band itself
        {1, {60, 130}, Kind::Items, 0, 0}, // between caption 1 and frame 2
        {1, {60, 140}, Kind::Items, 0, 2}, // frame of item 2
        {1, {105, 540}, Kind::ScrollDown, 0, 0},
        {1, {105, 55}, Kind::Items, 0, 0},    // scroll up hidden at the top
        {2, {105, 55}, Kind::ScrollUp, 0, 0}, // shown from item 2
        {2, {60, 70}, Kind::Items, 0, 2},     // item 2 is now first
        {9, {105, 540}, Kind::Items, 0, 0},   // scroll down hidden on the last page
        {1, {120, 70}, Kind::None, 0, 0},     // right edge is outside
        {1, {-1, 70}, Kind::None, 0, 0}};
    for (const Case& c : cases) {
        const OutbarHit hit = OutbarGeometry(bar(4, 2, 10, c.top)).hitTest(c.pt);
        EXPECT_EQ(hit.kind, c.kind) << "top " << c.top << " at " << c.pt.x() << "," << c.pt.y();
        EXPECT_EQ(hit.band, c.band) << "at " << c.pt.x() << "," << c.pt.y();
        EXPECT_EQ(hit.item, c.item) << "at " << c.pt.x() << "," << c.pt.y();
    }
}

TEST(OutbarGeometry, WithoutAnOpenBandOnlyTheButtonsAnswer) {
    const OutbarGeometry g(bar(2, 0, 0, 0));
    EXPECT_EQ(g.hitTest({60, 100}).kind, Kind::None);
    const OutbarHit hit = g.hitTest({60, 590});
    EXPECT_EQ(hit.kind, Kind::LowerBand);
    EXPECT_EQ(hit.band, 2);
}

TEST(OutbarGeometry, NarrowerThanTheMinimumIsWidenedAgain) {
    EXPECT_EQ(outbar_constrained_size({50, 300}), QSize(100, 300));
    EXPECT_EQ(outbar_constrained_size({100, 300}), QSize(100, 300));
    EXPECT_EQ(outbar_constrained_size({180, 300}), QSize(180, 300));
}
