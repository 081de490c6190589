#pragma once

#include <QList>
#include <QRect>

// Layouts of the small composite controls, in twips (15 per pixel), and the value rules of
// the progress bars. Pure arithmetic: the widgets in controls/ui place and draw with it.

// Colour numbers of the control designs (0x00BBGGRR).
inline constexpr unsigned kColourSilver = 12632256;     // caption part, band buttons
inline constexpr unsigned kColourDarkGrey = 8421504;    // value part
inline constexpr unsigned kColourWhite = 16777215;      // value text
inline constexpr unsigned kColourTipYellow = 12648447;  // ordinary tip boxes
inline constexpr unsigned kColourWarningRed = 12632319; // warning tip boxes

// The captioned field: a light caption part beside a dark value part.
struct CaptionsLayout {
    QRect captionPart; // light background
    QRect valuePart;   // dark background
    QRect captionLabel;
    QRect valueBox;
};
// W and H: the control's size; percent: share of the width given to the value part.
CaptionsLayout captions_layout(int W, int H, int percent);

// The tip box: the rounded box covers the control; the text label sits inside it.
struct TipLayout {
    QRect box;
    QRect label;
};
TipLayout tip_layout(int W, int H);

// The frame: the line segments of its border. White lines are the highlight of the
// classic etched look; the themed look uses grey lines only.
struct FrameLine {
    enum class Colour { Grey, White };
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Colour colour = Colour::Grey;
    bool operator==(const FrameLine&) const = default;
};
inline constexpr int kFrameCaptionLeft = 150; // caption label at left 150, top 0
// captionWidth 0 = no caption (no gap in the top line). captionHeight 0 puts the top line
// at 98, else at half the caption's height.
QList<FrameLine> frame_lines(int W, int H, int captionWidth, int captionHeight, bool themed);
int frame_top_line(int captionHeight);

// Progress bar values: a value is limited to the range; a step beyond the maximum starts
// again at the step, one below the minimum shows the maximum.
int progress_clamped(int value, int minimum, int maximum);
int progress_stepped(int current, int step, int minimum, int maximum);
