#pragma once

// The contrast ratio of two colours as the Web Content Accessibility Guidelines define it
// (WCAG 2: relative luminance of the sRGB colours, (lighter + 0.05) / (darker + 0.05)),
// from 1 (the same) to 21 (black on white). Normal text needs at least 4.5. Header only.

#include <QColor>

#include <algorithm>
#include <cmath>

inline double relative_luminance(const QColor& c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

inline double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
