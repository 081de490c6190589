#pragma once

#include <QRect>

class QWidget;

// What a window needs of the main window it lives in: a parent, a place in the window
// area, and the measures it is placed by. The main window implements it; windows see only
// this, never the main window itself. GUI thread only.
class WindowHost {
public:
    virtual ~WindowHost() = default;

    // The parent of the child windows.
    virtual QWidget* hostWidget() = 0;
    // Adds a child window to the window area, hidden, keeping the size it gave itself.
    virtual void addChildWindow(QWidget* window) = 0;
    // The main window's frame on the screen, in pixels.
    virtual QRect hostGeometry() const = 0;
    // The width of the navigation bar at the window area's left edge, in pixels.
    virtual int navigationBarWidth() const = 0;
};
