#pragma once

#include <QSize>

class QWidget;

// Window sizes and positions as the window designs give them, in twips (15 per pixel).
//
// A design size is the size of the whole window, frame and caption included, as on the
// classic desktop the designs were made for (a frame of 120 twips across and 405 down);
// Qt sizes only the inside, so the frame is taken off here. The themed-frame allowance
// that a window adds at load is taken off again when it lays out its controls, so both
// cancel out: what stays is the design.

// The inside in pixels of a window of a design size (allowance included by the caller).
QSize design_inner_size(int widthTwips, int heightTwips);
// Sizes the inside of w for a design window size (allowance included by the caller).
void resize_to_design(QWidget* w, int widthTwips, int heightTwips);
// The design size of w's current size, less the themed-frame allowance: the W and H that
// resize handlers lay out against.
QSize inner_design_size(const QWidget* w);
