/*
 * Computes preview window sizes and layout in twips from fixed design constants. The picture size
 * comes from the profile, and the window size follows from it. preview_layout derives the inner
 * frame and the button and audio positions back from a window size.
 */
#include "webcam/preview_size.h"

#include "core/profile_info.h"

#include <QLocale>

#include <algorithm>

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kDesignWidth = 6525;
constexpr int kDesignHeight = 4995;

// A figure of the profile as a number: in the user's locale (group separators and all) or
// plain; 0 when it is none.
int figure(const QString& text) {
    bool ok = false;
    // Tries the user's locale first, so "1.280" parses in a German locale, then plain digits.
    int v = QLocale().toInt(text, &ok);
    if (!ok) v = text.toInt(&ok);
    return ok ? v : 0;
}

} // namespace

QSize preview_design_size(QSize allowance) {
    return {kDesignWidth + allowance.width(), kDesignHeight + allowance.height()};
}

QSize preview_picture_size(const ProfileInfo& info) {
    QSize size(figure(info.VideoWidth), figure(info.VideoHeight));
    // Only width 0 falls back to the capture size; a video height of 0 with a non-zero width is
    // kept.
    if (size.width() == 0) size = QSize(figure(info.CaptureWidth), figure(info.CaptureHeight));
    return size;
}

QSize preview_window_size(QSize picture, QSize allowance, int minInnerWidth) {
    if (picture.width() <= 100) return preview_design_size(allowance);
    // A 640 × 480 picture gives an inner width of 9600. The window is 9900 plus the allowance
    // width across, and 480 × 15 + 2010 = 9210 plus the allowance height down.
    const int inner = std::max(picture.width() * kTwipsPerPixel, minInnerWidth);
    return {inner + 300 + allowance.width(),
            picture.height() * kTwipsPerPixel + 2010 + allowance.height()};
}

PreviewLayout preview_layout(QSize window, bool audio, QSize allowance) {
    PreviewLayout l;
    l.innerWidth = window.width() - 300 - allowance.width();
    // The audio meter takes 700 twips more than the 2000 reserved without it; the audio and button
    // tops hang below the inner height.
    l.innerHeight = window.height() - (audio ? 2700 : 2000) - allowance.height();
    l.audioTop = l.innerHeight + 1300;
    l.buttonsTop = l.innerHeight + 800;
    // A negative inner width or height marks the layout as unusable.
    l.valid = l.innerWidth >= 0 && l.innerHeight >= 0;
    return l;
}
