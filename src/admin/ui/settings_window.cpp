/*
 * Helpers shared by the settings windows. They place a window and its controls in twips and build
 * common parts: the default and cancel keys, the bold title label and the tip boxes. They only
 * build and move widgets and keep no state of their own.
 */
#include "admin/ui/settings_window.h"

#include "admin/ui/translate_window.h"
#include "controls/ui/tip_box.h"
#include "core/themed_frame.h"
#include "core/ui/main_window.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>

void centre_right_of_outbar(QWidget* window, const Tavi_MDI& main, int ownWidthTwips,
                            int ownHeightTwips) {
    // A null window is ignored.
    if (!window) return;
    // Inside the window area the widget sits in a QMdiSubWindow, and it is that frame that has to
    // move.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (!frame) frame = window;

    const int outbarWidth = main.outbarContainer() ? main.outbarContainer()->width() * 15 : 0;
    // Example: main is 1000 by 800 pixels, the window is 7000 by 8000 twips and the navigation bar
    // is 200 pixels wide. Then left = (15000 - 7000 - 3000) / 2 = 2500 and top = (12000 - 8000) /
    // 2 - 100 = 1900.
    const int left = (main.width() * 15 - ownWidthTwips - outbarWidth) / 2;
    const int top = (main.height() * 15 - ownHeightTwips) / 2 - 100;

    // In the window area the coordinates are the frame's; a window of its own is placed
    // against the main window's position on the screen.
    const QPoint origin = frame->parentWidget() ? QPoint() : main.geometry().topLeft();
    QPoint pos = frame->pos();
    // A value that is not positive keeps the current coordinate, so a window larger than the area
    // is not moved to a negative position.
    if (left > 0) pos.setX(origin.x() + twips(left));
    if (top > 0) pos.setY(origin.y() + twips(top));
    frame->move(pos);
}

void place_twips(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

void bind_default_and_cancel(QWidget* window, QPushButton* ok, QPushButton* cancel) {
    ok->setDefault(true);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), window);
        // WidgetWithChildrenShortcut makes the keys work while focus is on any child of window,
        // not only on the window itself.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, ok, &QPushButton::click);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, cancel, &QPushButton::click);
}

QLabel* make_title_label(QWidget* window, const QString& text) {
    auto* title = new QLabel(text, window);
    set_control(title, QStringLiteral("lblTitel"));
    QFont bold = title->font();
    bold.setBold(true);
    // The point size grows by a fifth over the inherited font.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    return title;
}

Tip* make_tip(QWidget* parent, const QString& name, int index, const QString& text) {
    auto* tip = new Tip(parent);
    set_control(tip, name, index);
    tip->setCaption(text);
    return tip;
}
