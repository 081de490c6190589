#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;
class Tavi_MDI;
class Tip;

// What the two settings windows (administration, general settings) share.

// Centres the window in the main window's area right of the navigation bar, in twips:
// left = (main width - own width - navigation bar width) / 2 and
// top = (main height - own height) / 2 - 100, each applied only when positive. own*: the
// window's design size with the themed-frame allowance. Moves the window's frame when it
// has one in the window area.
void centre_right_of_outbar(QWidget* window, const Tavi_MDI& main, int ownWidthTwips,
                            int ownHeightTwips);

// Sets a control's geometry in twips.
void place_twips(QWidget* w, int left, int top, int width, int height);

// Return and Enter press ok, Escape presses cancel, anywhere in the window.
void bind_default_and_cancel(QWidget* window, QPushButton* ok, QPushButton* cancel);

// The bold title label at the top of the window.
QLabel* make_title_label(QWidget* window, const QString& text);

// An ordinary (light-yellow) tip box, named name + index for translation.
Tip* make_tip(QWidget* parent, const QString& name, int index, const QString& text);
