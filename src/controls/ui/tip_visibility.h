#pragma once

class QWidget;

// The general tips setting applied to one window: its light-yellow tip boxes (fill colour
// 12648447, &HC0FFFF) are shown when on and hidden when off; tip boxes of any other colour
// (warnings) stay shown. Windows apply it when they open, so a change reaches a window the
// next time it is opened.
void apply_tooltips(QWidget* window, bool on);
// The same with the current setting (tip_boxes_shown()).
void apply_tooltips(QWidget* window);
