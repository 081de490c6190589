#pragma once

#include "platform/media/frame_filter.h"
#include "platform/media/text_raster.h"
#include "platform/media/yuv_paint.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// The kit's text overlay ("MV Text Overlay WME " + N): a line of text in a corner of every
// picture, drawn into the picture in place.
//
// Settings (kit_filters.h), with the defaults of an instance that has not been given them:
//   "EnableTextoverlay"          "1" draws, anything else passes the pictures unchanged ("0")
//   "OverlayMode"                0 the text of "Text", 1 the local date and time ("0")
//   "PositionMode"               0 at a corner; the only mode there is ("0")
//   "RelativePosition"           corner 0 upper left, 1 upper right, 2 lower right,
//                                3 lower left ("1")
//   "UseTransparentBackground"   "1" text only, "0" on a box of the background colour ("1")
//   "UseBoldFont"                bold ("1")
//   "FontSize"                   points at 96 pixels per inch ("15")
//   "FontTypeFace"               font name; the nearest installed face is used ("Arial")
//   "Text"                       the text of mode 0; line breaks show as blanks ("")
//   "DateTimeFormat"             how mode 1 writes the date and time, a QDateTime format
//                                ("dd.MM.yyyy HH:mm:ss")
//   "ForegroundColor\Red", "…\Green", "…\Blue"   text colour, 0 … 255 each (white)
//   "BackgroundColor\Red", "…\Green", "…\Blue"   box colour (black)
// The date and time are the local wall-clock time (by default "dd.MM.yyyy HH:mm:ss"), taken
// anew every second from the system's time zone rules, so they stay right across
// daylight-saving changes.
//
// Threads: configure() on the owner's thread (it looks the font up there); process() on
// the capture thread, which takes new settings at its next picture without waiting.
namespace media {

class TextOverlayFilter : public FrameFilter {
public:
    TextOverlayFilter();

    void configure(const QVariantMap& settings) override;
    void process(AVFrame* frame, int64_t timeMs) override;

    // The clock of the date and time (seconds since 1970 UTC); tests set their own.
    void setClock(std::function<qint64()> clock);
    // The text the date and time mode shows for a moment.
    static constexpr const char* kDefaultClockFormat = "dd.MM.yyyy HH:mm:ss";
    static QString clockText(qint64 secondsSinceEpoch,
                             const QString& format = QString::fromLatin1(kDefaultClockFormat));

    static constexpr int kMargin = 4; // pixels between the box and the picture's edges

private:
    struct Settings {
        bool enabled = false;
        int mode = 0;
        int corner = 1;
        bool transparent = true;
        int fontSize = 15;
        QString text;
        QString clockFormat;
        YuvColour foreground;
        YuvColour background;
        FontChoice font;
    };

    std::mutex configureMutex_; // configure() callers
    QVariantMap values_;
    QString resolvedFace_;
    bool resolvedBold_ = false;
    FontChoice resolvedFont_;
    bool resolved_ = false;

    std::mutex mutex_; // settings_, generation_, clock_
    Settings settings_;
    uint64_t generation_ = 0;
    std::atomic<uint64_t> published_{0};
    std::function<qint64()> clock_;

    // Capture thread.
    uint64_t seen_ = 0;
    Settings active_;
    std::function<qint64()> activeClock_;
    bool restyle_ = true;
    FontChoice loadedFont_;
    int loadedPixels_ = 0;
    TextRaster raster_;
    qint64 shownSecond_ = -1;
    QString clockString_;
    QString drawnText_;
    AlphaMask mask_;
};

} // namespace media
