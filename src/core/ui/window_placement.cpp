#include "core/ui/window_placement.h"

#include "core/themed_frame.h"
#include "core/ui/window_host.h"

#include <QMdiSubWindow>

void place_in_main_window(QWidget* window, const WindowHost& main, int ownWidthTwips,
                          int ownHeightTwips, int raiseTwips) {
    if (!window) return;
    QWidget* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (!frame) frame = window;

    const QRect host = main.hostGeometry();
    const int mainHeight = host.height() * 15;
    const int mainWidth = host.width() * 15;
    const int outbarWidth = main.navigationBarWidth() * 15;
    const int top = (mainHeight - ownHeightTwips) / 2 - raiseTwips;
    const int left = (mainWidth - ownWidthTwips - outbarWidth) / 2;

    // In the window area the coordinates are the frame's; a window of its own is placed
    // against the main window's position on the screen.
    const QPoint origin = frame->parentWidget() ? QPoint() : host.topLeft();
    QPoint pos = frame->pos();
    if (top > 0) pos.setY(origin.y() + twips(top));
    if (left > 0) pos.setX(origin.x() + twips(left));
    frame->move(pos);
}
