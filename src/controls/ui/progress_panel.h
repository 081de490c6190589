#pragma once

#include <QRect>

class QProgressBar;
class QStatusBar;
class QWidget;

// The webcams' progress bars in the main window's status bar.

// Makes bar a child of the status bar, lays it over panelRect (status bar coordinates),
// raises and shows it. A missing bar is ignored. Debug "Start/Ende set_Progress_to_Panel",
// Error "ProgressPanel / set_Progress_to_Panel" when there is no status bar.
void set_Progress_to_Panel(QStatusBar* statusBar, QProgressBar* bar, const QRect& panelRect);
// The rectangle of a status bar panel (a widget inside the status bar) in status bar
// coordinates; empty when the panel is missing or not inside that status bar.
QRect panel_rect(const QStatusBar* statusBar, const QWidget* panel);

// Sets the value, limited to the bar's range. A missing bar is ignored.
void set_progress_value(QProgressBar* bar, int value);
void set_bar_value(QProgressBar* bar, int value);
// Moves the bar on by step; beyond the maximum it starts again at step, below the minimum
// it shows the maximum. A missing bar is ignored.
void step_progress(QProgressBar* bar, int step);
