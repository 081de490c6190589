/*
 * Draws one line of text into a corner of each picture, in place; the text is either fixed or the
 * current date and time. configure() merges new settings into the stored values and resolves the
 * font on the caller's thread. It then publishes a complete Settings copy under mutex_ with a new
 * generation number. process() runs on the capture thread and compares the atomic published_ with
 * seen_, copying the settings and clock only when they changed. The face is reloaded only when
 * font or pixel size differ, and the mask is re-rendered only after a restyle or a change of text.
 */
#include "platform/media/text_overlay_filter.h"

#include "platform/media/kit_filters.h"

#include <QDateTime>

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>

namespace media {

namespace {

// Reads the three channels under key plus "\Red", "\Green" and "\Blue", each defaulting to def,
// and passes them to yuvFromRgb. All three default to 255 for the foreground and to 0 for the
// background.
YuvColour colourOf(const QVariantMap& v, const QString& key, int def) {
    return yuvFromRgb(kit::integer(v, key + QStringLiteral("\\Red"), def),
                      kit::integer(v, key + QStringLiteral("\\Green"), def),
                      kit::integer(v, key + QStringLiteral("\\Blue"), def));
}

} // namespace

// configure({}) publishes generation 1 with every default and resolves the default font. So the
// first process() call already finds published_ (1) different from seen_ (0).
TextOverlayFilter::TextOverlayFilter() {
    clock_ = [] { return QDateTime::currentSecsSinceEpoch(); };
    configure({});
}

QString TextOverlayFilter::clockText(qint64 secondsSinceEpoch, const QString& format) {
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toString(format);
}

// Raises the generation even though the settings are unchanged, so the capture thread copies the
// new clock at its next picture.
void TextOverlayFilter::setClock(std::function<qint64()> clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
    ++generation_;
    published_ = generation_;
}

// Settings accumulate: each key given replaces its stored value, and keys not given keep their
// earlier value. Every field is then derived again from the merged map, so configure({}) changes
// nothing but republishes.
void TextOverlayFilter::configure(const QVariantMap& settings) {
    std::lock_guard configuring(configureMutex_);
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        values_.insert(it.key(), it.value());
    const QVariantMap& v = values_;

    Settings s;
    s.enabled = kit::flag(v, QStringLiteral("EnableTextoverlay"), false);
    s.mode = kit::integer(v, QStringLiteral("OverlayMode"), 0);
    // Out-of-range corners are clamped: 7 becomes 3 (lower left) and -1 becomes 0.
    s.corner = std::clamp(kit::integer(v, QStringLiteral("RelativePosition"), 1), 0, 3);
    s.transparent = kit::flag(v, QStringLiteral("UseTransparentBackground"), true);
    // A size of 0 becomes 1 point and 900 becomes 500.
    s.fontSize = std::clamp(kit::integer(v, QStringLiteral("FontSize"), 15), 1, 500);
    s.text = kit::text(v, QStringLiteral("Text"), QString());
    const QString defaultFormat = QString::fromLatin1(kDefaultClockFormat);
    s.clockFormat = kit::text(v, QStringLiteral("DateTimeFormat"), defaultFormat);
    // A blank or whitespace-only format would show nothing, so it falls back to the default.
    if (s.clockFormat.trimmed().isEmpty()) s.clockFormat = defaultFormat;
    // CRLF is replaced first, so one Windows line break becomes one blank rather than two.
    s.text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.text.replace(u'\r', u' ');
    s.text.replace(u'\n', u' ');
    s.foreground = colourOf(v, QStringLiteral("ForegroundColor"), 255);
    s.background = colourOf(v, QStringLiteral("BackgroundColor"), 0);

    // The font lookup may read the font cache: here, not on the capture thread.
    const QString face = kit::text(v, QStringLiteral("FontTypeFace"), QStringLiteral("Arial"));
    const bool bold = kit::flag(v, QStringLiteral("UseBoldFont"), true);
    // findFont runs only on the first call or when the face name or bold flag changed. Otherwise
    // the earlier choice is reused.
    if (!resolved_ || face != resolvedFace_ || bold != resolvedBold_) {
        resolvedFont_ = findFont(face, bold);
        resolvedFace_ = face;
        resolvedBold_ = bold;
        resolved_ = true;
    }
    s.font = resolvedFont_;

    // Only this swap is under mutex_, so process() never waits for the font lookup. published_ is
    // written last, so a reader that sees the new value and then locks gets the matching settings.
    std::lock_guard lock(mutex_);
    settings_ = std::move(s);
    ++generation_;
    published_ = generation_;
}

void TextOverlayFilter::process(AVFrame* frame, int64_t) {
    // A cheap atomic check on every picture; the lock is taken only when a new generation was
    // published. restyle_ makes the font and mask be checked again.
    if (published_.load(std::memory_order_acquire) != seen_) {
        std::lock_guard lock(mutex_);
        active_ = settings_;
        activeClock_ = clock_;
        seen_ = generation_;
        restyle_ = true;
    }
    // Settings are adopted even while disabled, so enabling takes effect at the next picture.
    if (!active_.enabled || !frame) return;

    QString text;
    if (active_.mode == 1) {
        // Without a clock, second 0 is formatted.
        const qint64 now = activeClock_ ? activeClock_() : 0;
        // The string is formatted at most once per clock second. The emptiness test also covers a
        // first reading of -1, which equals the initial shownSecond_.
        if (now != shownSecond_ || clockString_.isEmpty()) {
            clockString_ = clockText(now, active_.clockFormat);
            shownSecond_ = now;
        }
        text = clockString_;
    } else {
        text = active_.text;
    }

    if (restyle_) {
        const int pixels = fontPixels(active_.fontSize);
        // FontChoice equality compares file, index, embolden and family. So the same resolved font
        // at the same size does not reload the face, while a failed earlier load (no face) is
        // retried.
        if (!(active_.font == loadedFont_) || pixels != loadedPixels_ || !raster_.hasFont()) {
            raster_.setFont(active_.font, pixels);
            loadedFont_ = active_.font;
            loadedPixels_ = pixels;
        }
    }
    // Rendering is the costly step: once a second for the clock, and only after a restyle for
    // fixed text.
    if (restyle_ || text != drawnText_) {
        mask_ = raster_.render(text);
        drawnText_ = text;
        restyle_ = false;
    }
    // An empty mask means no font or empty text, so the picture stays as it is.
    if (mask_.empty()) return;

    // Padding grows with the font: 15 points is 20 pixels and gives max(2, 2) = 2, while 48 points
    // is 64 pixels and gives 8.
    const int pad = std::max(2, loadedPixels_ / 8);
    // The box is rounded up to even: a 37-pixel mask with pad 2 gives 41, then 42. This way the
    // box covers whole 2x2 chroma samples of the 4:2:0 pictures.
    const int boxWidth = (mask_.width + 2 * pad + 1) & ~1; // whole chroma samples
    const int boxHeight = (mask_.height + 2 * pad + 1) & ~1;
    // Corners 1 and 2 lie on the right and 2 and 3 at the bottom, numbered clockwise from 0 at the
    // upper left.
    const bool right = active_.corner == 1 || active_.corner == 2;
    const bool bottom = active_.corner == 2 || active_.corner == 3;
    // For example, a 640-pixel-wide picture with a 42-pixel box in corner 1 gives x = 640 - 4 - 42
    // = 594.
    int x = right ? frame->width - kMargin - boxWidth : kMargin;
    int y = bottom ? frame->height - kMargin - boxHeight : kMargin;
    // A box larger than the picture starts at 0. Even coordinates keep the box on chroma sample
    // boundaries.
    x = std::max(0, x) & ~1;
    y = std::max(0, y) & ~1;
    if (!active_.transparent) fillRect(frame, x, y, boxWidth, boxHeight, active_.background);
    // The text sits pad pixels inside the box whether or not the box is filled.
    blendMask(frame, x + pad, y + pad, mask_, active_.foreground);
}

} // namespace media
