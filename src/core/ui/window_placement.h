#pragma once

class QWidget;
class WindowHost;

// Where the small windows open in the main window's window area, in twips:
// top = (main window height - own height) / 2 - raise and
// left = (main window width - own width - navigation bar width) / 2, each applied only when
// positive (else that coordinate stays). own*: the window's design size with the
// themed-frame allowance. Moves the window's frame when it has one in the window area.
// The log configuration and tips windows sit 1500 twips above the centre, the settings
// windows 100.
void place_in_main_window(QWidget* window, const WindowHost& main, int ownWidthTwips,
                          int ownHeightTwips, int raiseTwips = 1500);
