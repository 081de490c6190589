/*
 * Treats a window and the QMdiSubWindow frame that holds it as one unit. Each helper acts on the
 * frame when the window's direct parent is one, and on the window itself otherwise. Showing also
 * makes the frame the active one in its area, and resizing keeps the frame's title bar and borders
 * around the new inside.
 */
#include "core/ui/child_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace {
// Null unless the direct parent is a QMdiSubWindow, so a window nested deeper is handled as
// top-level.
QMdiSubWindow* frameOf(const QWidget* window) {
    return qobject_cast<QMdiSubWindow*>(window->parentWidget());
}
} // namespace

void show_child_window(QWidget* window) {
    window->show();
    if (QMdiSubWindow* sub = frameOf(window)) {
        sub->show();
        if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
        sub->raise();
    } else {
        window->raise();
        window->activateWindow();
    }
}

void hide_child_window(QWidget* window) {
    if (QMdiSubWindow* sub = frameOf(window))
        sub->hide();
    else
        window->hide();
}

bool child_window_visible(const QWidget* window) {
    const QMdiSubWindow* sub = frameOf(window);
    return sub ? sub->isVisible() : window->isVisible();
}

void show_child_window_focused(QWidget* window) {
    show_child_window(window);
    if (window->isVisible() && window->isEnabled()) window->setFocus();
}

QWidget* child_window_frame(QWidget* window) {
    if (QMdiSubWindow* sub = frameOf(window)) return sub;
    return window;
}

void resize_child_window(QWidget* window, const QSize& inner) {
    // The frame's title bar and borders are its contents margins.
    if (QMdiSubWindow* sub = frameOf(window))
        sub->resize(inner + sub->size() - sub->contentsRect().size());
    window->resize(inner);
}

bool child_window_normal(const QWidget* window) {
    const QWidget* frame = frameOf(window);
    if (!frame) frame = window;
    // Example: a minimised frame gives false even when the window inside reports a normal state.
    return !(frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
}
