/*
 * Derives every rectangle of the navigation bar from one copied OutbarState. Band buttons, the
 * item area between the upper and lower buttons, the items stacked from topItem at a fixed pitch,
 * and the scroll buttons all come from buttonHeight and itemPitch. hitTest reuses those same
 * rectangles, so painting and clicking always agree.
 */
#include "controls/outbar_geometry.h"

#include <algorithm>
#include <cmath>

QRect OutbarGeometry::bandButton(int k) const {
    const int h = buttonHeight();
    // Example with t 15 (h 20), height 300, four bands and band 2 open: bands 1 and 2 sit at 0 and
    // 20, and bands 3 and 4 at 260 and 280.
    const int top = k <= s_.bandIndex ? (k - 1) * h : s_.size.height() - (s_.bandCount - k + 1) * h;
    return QRect(0, top, s_.size.width(), h);
}

int OutbarGeometry::areaTop() const {
    // The area starts 10 pixels below the last upper band button; with the example above, at 50.
    return s_.bandIndex * buttonHeight() + 10;
}

int OutbarGeometry::areaBottom() const {
    return s_.size.height() - (s_.bandCount - s_.bandIndex) * buttonHeight();
}

QRect OutbarGeometry::itemArea() const {
    const int top = areaTop();
    // When the bands fill the control, the height is kept at 0 instead of going negative.
    return QRect(0, top, s_.size.width(), std::max(0, areaBottom() - top));
}

QRect OutbarGeometry::clipArea() const {
    return itemArea().adjusted(0, -5, 0, 0);
}

QRect OutbarGeometry::iconRect(int i) const {
    const QRect area = itemArea();
    // Centres the 48-pixel icon; an area 100 wide puts it at 50 − 24 = 26.
    const int left = static_cast<int>(std::lround(area.width() / 2.0)) - kOutbarIconSize / 2;
    // Items before topItem get negative offsets and land above the area, where clipArea cuts them
    // off.
    const int top = area.top() + (i - s_.topItem) * itemPitch();
    return QRect(left, top, kOutbarIconSize, kOutbarIconSize);
}

QRect OutbarGeometry::iconFrame(int i) const {
    return iconRect(i).adjusted(-5, -5, 5, 5);
}

QRect OutbarGeometry::captionRect(int i) const {
    const QRect area = itemArea();
    // The caption starts 54 pixels below its icon's top, that is, 6 below the 48-pixel icon.
    const int top = area.top() + (i - s_.topItem) * itemPitch() + 54;
    return QRect(area.left(), top, area.width(), s_.textHeight);
}

QRect OutbarGeometry::scrollUpButton() const {
    const QRect area = itemArea();
    return QRect(area.left() + area.width() - 20, area.top() - 5, kOutbarScrollSize,
                 kOutbarScrollSize);
}

QRect OutbarGeometry::scrollDownButton() const {
    const QRect area = itemArea();
    return QRect(area.left() + area.width() - 20, areaBottom() - 20, kOutbarScrollSize,
                 kOutbarScrollSize);
}

int OutbarGeometry::visibleItems() const {
    // Example: height 200 and pitch 84 (t 15) give 2.38, which rounds to 2.
    return static_cast<int>(std::lround(double(itemArea().height()) / itemPitch()));
}

int OutbarGeometry::wholeItems() const {
    const int extent = 54 + s_.textHeight; // icon and the caption below it
    const int height = itemArea().height();
    // With t 15 one item needs 69 pixels, so height 200 gives (200 − 69) / 84 + 1 = 2 whole items.
    return height < extent ? 0 : (height - extent) / itemPitch() + 1;
}

int OutbarGeometry::topItemAfterScrollUp() const {
    // Scrolling up stops at item 1.
    return s_.topItem >= 2 ? s_.topItem - 1 : s_.topItem;
}

int OutbarGeometry::topItemAfterScrollDown() const {
    return scrollDownShown() && s_.topItem < s_.itemCount ? s_.topItem + 1 : s_.topItem;
}

int OutbarGeometry::lastDrawnItem() const {
    return std::min(s_.topItem + visibleItems(), s_.itemCount);
}

OutbarHit OutbarGeometry::hitTest(const QPoint& pt) const {
    OutbarHit hit;
    const int width = s_.size.width();
    // Points outside the control hit nothing.
    if (pt.x() < 0 || pt.x() >= width || pt.y() < 0 || pt.y() >= s_.size.height()) return hit;
    const int h = buttonHeight();
    // The y test alone decides the region, because the upper buttons occupy the rows above
    // bandIndex × h.
    if (s_.bandIndex > 0 && pt.y() < s_.bandIndex * h) {
        hit.kind = OutbarHit::Kind::UpperBand;
        for (int k = 1; k <= s_.bandIndex; ++k)
            if (bandButton(k).contains(pt)) hit.band = k;
        return hit;
    }
    if (s_.bandCount > s_.bandIndex && pt.y() >= areaBottom()) {
        hit.kind = OutbarHit::Kind::LowerBand;
        for (int k = s_.bandIndex + 1; k <= s_.bandCount && hit.band == 0; ++k)
            if (bandButton(k).contains(pt)) hit.band = k;
        return hit;
    }
    // With no band open there are no scroll buttons or items to hit.
    if (s_.bandIndex == 0) return hit;
    if (scrollUpShown() && scrollUpButton().contains(pt)) {
        hit.kind = OutbarHit::Kind::ScrollUp;
        return hit;
    }
    if (scrollDownShown() && scrollDownButton().contains(pt)) {
        hit.kind = OutbarHit::Kind::ScrollDown;
        return hit;
    }
    if (!itemArea().contains(pt)) return hit;
    hit.kind = OutbarHit::Kind::Items;
    // Scans from the top item on; the first item whose icon frame or caption contains the point
    // wins.
    for (int i = std::max(1, s_.topItem); i <= s_.itemCount; ++i)
        if (iconFrame(i).contains(pt) || captionRect(i).contains(pt)) {
            hit.item = i;
            break;
        }
    return hit;
}

QSize outbar_constrained_size(const QSize& requested) {
    // Only the width is limited; the requested height is kept as is.
    return QSize(std::max(requested.width(), kOutbarMinWidth), requested.height());
}
