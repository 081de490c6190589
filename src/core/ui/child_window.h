#pragma once

class QWidget;

// Shows or hides a window together with the frame the main window's window area gives
// its child windows (a plain top-level window otherwise).
void show_child_window(QWidget* window);
void hide_child_window(QWidget* window);
bool child_window_visible(const QWidget* window);
