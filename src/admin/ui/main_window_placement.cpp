#include "admin/ui/main_window_placement.h"

#include "core/themed_frame.h"
#include "core/ui/main_window.h"

#include <QMdiSubWindow>

void place_in_main_window(QWidget* window, const Tavi_MDI& main, int ownWidthTwips,
                          int ownHeightTwips, int raiseTwips) {
    if (!window) return;
    QWidget* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (!frame) frame = window;

    const int mainHeight = main.height() * 15;
    const int mainWidth = main.width() * 15;
    const int outbarWidth = main.outbarContainer() ? main.outbarContainer()->width() * 15 : 0;
    const int top = (mainHeight - ownHeightTwips) / 2 - raiseTwips;
    const int left = (mainWidth - ownWidthTwips - outbarWidth) / 2;

    // In the window area the coordinates are the frame's; a window of its own is placed
    // against the main window's position on the screen.
    const QPoint origin = frame->parentWidget() ? QPoint() : main.geometry().topLeft();
    QPoint pos = frame->pos();
    if (top > 0) pos.setY(origin.y() + twips(top));
    if (left > 0) pos.setX(origin.x() + twips(left));
    frame->move(pos);
}
