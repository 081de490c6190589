/*
 * Converts between design sizes in twips and Qt inner sizes in pixels by taking off the fixed
 * classic frame and the themed-frame allowance.
 */
#include "core/ui/design_geometry.h"

#include "core/themed_frame.h"

#include <QWidget>

namespace {
constexpr int kFrameWidth = 120;
constexpr int kFrameHeight = 405;
} // namespace

QSize design_inner_size(int widthTwips, int heightTwips) {
    const ThemedFrame& f = themed_frame();
    return {twips(widthTwips - kFrameWidth - f.width),
            twips(heightTwips - kFrameHeight - f.height)};
}

void resize_to_design(QWidget* w, int widthTwips, int heightTwips) {
    w->resize(design_inner_size(widthTwips, heightTwips));
}

QSize inner_design_size(const QWidget* w) {
    // Example: 400 by 300 pixels gives 6120 by 4905 twips, and the allowance is not added back
    // here.
    return {w->width() * 15 + kFrameWidth, w->height() * 15 + kFrameHeight};
}
