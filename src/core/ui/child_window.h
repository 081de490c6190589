#pragma once

class QSize;
class QWidget;

// Shows or hides a window together with the frame the main window's window area gives
// its child windows (a plain top-level window otherwise).
void show_child_window(QWidget* window);
void hide_child_window(QWidget* window);
bool child_window_visible(const QWidget* window);
// Shows a window (show_child_window) and gives it the keyboard focus when it can take it.
void show_child_window_focused(QWidget* window);
// The window with its frame in the window area: the frame, or the window itself when it
// has none.
QWidget* child_window_frame(QWidget* window);

// Gives a window's inside a new size, its frame in the window area growing or shrinking
// with it.
void resize_child_window(QWidget* window, const QSize& inner);
// Whether the window (its frame, in the window area) is neither minimised nor maximised.
bool child_window_normal(const QWidget* window);
