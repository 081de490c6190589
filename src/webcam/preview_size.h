#pragma once

#include <QSize>

struct ProfileInfo;

// The size rules of the preview window, in twips (15 per pixel) of the window's design;
// `allowance` is the themed-frame allowance (width, height) the window adds at load.

// The design size of the preview window (allowance included).
QSize preview_design_size(QSize allowance);

// The picture the preview shows for a profile's figures: the profile's video size, or the
// video source's capture size when the profile gives width 0. Fields that hold no number
// count as 0.
QSize preview_picture_size(const ProfileInfo& info);

// The window's size for a picture: a width above 100 pixels sizes the window around the
// picture (300 twips across and 2010 down for the controls around it); a smaller width
// keeps the design size. The window is never narrower than its heading needs:
// minInnerWidth twips between the margins (the picture then lies centred in its frame).
QSize preview_window_size(QSize picture, QSize allowance, int minInnerWidth = 0);

// Where the preview window's parts go in a window of size `window` (twips, allowance
// included): the picture frame's inner size (the audio meter takes 700 twips of its
// height while it is shown), the top of the buttons and of the audio frame. `valid` is
// false when the window is too small for any picture.
struct PreviewLayout {
    int innerWidth = 0;
    int innerHeight = 0;
    int buttonsTop = 0;
    int audioTop = 0;
    bool valid = false;
};
PreviewLayout preview_layout(QSize window, bool audio, QSize allowance);
