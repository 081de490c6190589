#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>

// Where the navigation bar puts its parts, in pixels, for one state of the bar. Pure
// arithmetic so that the control and its tests agree on every rectangle.
//
// Rectangles follow the window-rectangle rule: left/top inside, right/bottom outside, so
// QRect(x, y, w, h) covers x … x + w − 1. t is the height of a line of the control's font.
// Band buttons are stacked: bands 1 … BandIndex at the top, the others at the bottom;
// between them lies the item area of the open band.

inline constexpr int kOutbarMinWidth = 100;  // a narrower control is widened again
inline constexpr int kOutbarIconSize = 48;   // item icons
inline constexpr int kOutbarScrollSize = 16; // scroll buttons

struct OutbarState {
    int textHeight = 0; // t
    QSize size;         // the control
    int bandCount = 0;
    int bandIndex = 0; // open band, 1-based, 0 = none
    int topItem = 0;   // first item shown, 1-based
    int itemCount = 0; // items of the open band
};

// What lies under a point, in the order the control tests it.
struct OutbarHit {
    enum class Kind { None, UpperBand, LowerBand, ScrollUp, ScrollDown, Items };
    Kind kind = Kind::None;
    int band = 0; // band under a band button (1-based), else 0
    int item = 0; // item under the point in the item area (1-based), 0 = none
};

class OutbarGeometry {
public:
    explicit OutbarGeometry(const OutbarState& state) : s_(state) {}

    const OutbarState& state() const { return s_; }

    int buttonHeight() const { return s_.textHeight + 5; } // h
    int itemPitch() const { return s_.textHeight + 69; }   // p

    // Band button k (1-based), full width.
    QRect bandButton(int k) const;
    // The item area of the open band, and the area drawing is clipped to (5 pixels higher).
    QRect itemArea() const;
    QRect clipArea() const;

    // Item i (1-based): the 48 × 48 icon, its frame (grown by 5) and its caption line.
    QRect iconRect(int i) const;
    QRect iconFrame(int i) const;
    QRect captionRect(int i) const;

    QRect scrollUpButton() const;
    QRect scrollDownButton() const;
    // Items that fit into the item area (area height / pitch, rounded); the last of them
    // may be cut off at the bottom.
    int visibleItems() const;
    // Items shown whole, icon and caption, from the top item on.
    int wholeItems() const;

    // The scroll buttons are shown when there is something to scroll to: an item above
    // the top one, or an item below the last one shown whole (an item cut off at the
    // bottom could not be reached otherwise).
    bool scrollUpShown() const { return s_.topItem >= 2; }
    // In an area too low for one whole item, the top item counts as shown.
    bool scrollDownShown() const {
        return s_.topItem + std::max(1, wholeItems()) - 1 < s_.itemCount;
    }
    // The first item after one more step up or down; the current one when none is left.
    int topItemAfterScrollUp() const;
    int topItemAfterScrollDown() const;
    // The last item index drawn (TopItem + v, limited to the items that exist).
    int lastDrawnItem() const;

    // Upper band buttons, lower band buttons, the shown scroll buttons, the item area.
    OutbarHit hitTest(const QPoint& pt) const;

private:
    int areaTop() const;
    int areaBottom() const;

    OutbarState s_;
};

// The size the control keeps when it is given `requested`: at least the minimum width.
QSize outbar_constrained_size(const QSize& requested);
