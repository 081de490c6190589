/*
 * Pure layout arithmetic in twips for the composite controls, with no state shared between calls.
 * The captioned field splits its width into a light and a dark part, and the tip box insets its
 * label by size. The frame is a list of line segments, with its top line broken around the
 * caption. The progress rules limit and step bar values.
 */
#include "controls/control_layouts.h"

#include <algorithm>
#include <cmath>

namespace {

// std::lround rounds halves away from zero, so 500.5 becomes 501.
int rounded(double v) {
    return static_cast<int>(std::lround(v));
}

} // namespace

// Example: W 3000 and percent 40 give a light part of 1800 and a dark part of 1200. The label runs
// from 50 to 1800, and the value box starts at 1900 and is 1100 wide. Both parts round separately,
// so W 1001 at 50 percent gives 501 + 501.
CaptionsLayout captions_layout(int W, int H, int percent) {
    CaptionsLayout l;
    const int light = rounded(W / 100.0 * (100 - percent));
    const int dark = rounded(W / 100.0 * percent);
    l.captionPart = QRect(0, 0, light, H);
    l.valuePart = QRect(light, 0, dark, H);
    l.captionLabel = QRect(50, 0, light - 50, H);
    l.valueBox = QRect(light + 100, 0, dark - 100, H);
    return l;
}

TipLayout tip_layout(int W, int H) {
    TipLayout l;
    l.box = QRect(0, 0, W, H);
    // Tip boxes lower than 466 twips get half the top and bottom margin, 25 instead of 45.
    if (H < 466)
        l.label = QRect(90, 25, W - 180, H - 50);
    else
        l.label = QRect(90, 45, W - 180, H - 90);
    return l;
}

int frame_top_line(int captionHeight) {
    const int a = captionHeight / 2;
    // Any height below 2 halves to 0 and falls back to 98; a height of 300 puts the line at 150.
    return a == 0 ? 98 : a;
}

QList<FrameLine> frame_lines(int W, int H, int captionWidth, int captionHeight, bool themed) {
    using C = FrameLine::Colour;
    const int a = frame_top_line(captionHeight);
    const bool gap = captionWidth > 0;
    // The gap leaves 40 twips on each side of the caption. With a caption 600 wide, the top line
    // stops at 110 and resumes at 790.
    const int gapLeft = kFrameCaptionLeft - 40;
    const int gapRight = kFrameCaptionLeft + captionWidth + 40;
    QList<FrameLine> lines;
    // A horizontal line at y from x1 to x2, broken around the caption when there is one.
    auto top = [&](int y, int x1, int x2, int x1WithGap, C colour) {
        // x1WithGap lets the themed look start the broken line at 30, level with its cut corner.
        if (gap) {
            lines.append({x1WithGap, y, gapLeft, y, colour});
            lines.append({gapRight, y, x2, y, colour});
        } else {
            lines.append({x1, y, x2, y, colour});
        }
    };
    if (themed) {
        top(a, 40, W - 40, 30, C::Grey);
        lines.append({30, H - 30, W - 40, H - 30, C::Grey});
        lines.append({0, a + 30, 0, H - 40, C::Grey});
        lines.append({W - 30, a + 30, W - 30, H - 40, C::Grey});
        // Cut corners.
        lines.append({0, a + 30, 30, a, C::Grey});
        lines.append({W - 40, a, W - 30, a + 30, C::Grey});
        lines.append({0, H - 40, 30, H - 30, C::Grey});
        lines.append({W - 30, H - 40, W - 40, H - 30, C::Grey});
    } else {
        top(a, 0, W, 0, C::Grey);
        lines.append({0, H - 30, W, H - 30, C::Grey});
        lines.append({0, a, 0, H - 10, C::Grey});
        lines.append({W - 30, a, W - 30, H - 10, C::Grey});
        top(a + 20, 20, W - 30, 20, C::White);
        lines.append({0, H - 10, W, H - 10, C::White});
        lines.append({20, a + 20, 20, H - 30, C::White});
        lines.append({W - 20, a, W - 20, H - 10, C::White});
    }
    return lines;
}

int progress_clamped(int value, int minimum, int maximum) {
    if (value > maximum) return maximum;
    if (value < minimum) return minimum;
    return value;
}

int progress_stepped(int current, int step, int minimum, int maximum) {
    // The sum is formed in long long, so a large step cannot overflow int before the range checks.
    const long long next = static_cast<long long>(current) + step;
    // Example: current 90, step 20, range 0 to 100 gives 110, beyond the maximum, so the bar
    // restarts at 20. A sum below the minimum shows the maximum.
    if (next > maximum) return progress_clamped(step, minimum, maximum);
    if (next < minimum) return maximum;
    return static_cast<int>(next);
}
