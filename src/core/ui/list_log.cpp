/*
 * Builds a log window's list, Clear and OK buttons and two-panel status bar as children of the
 * window, and places them for the window's size. The buttons get their size once at construction,
 * and layOut only moves them and sets the list's rectangle. The status bar always spans the bottom
 * 20 pixels, whatever the design size.
 */
#include "core/ui/list_log.h"

#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTreeWidget>

namespace {
constexpr int kStatusHeight = 20; // pixels
} // namespace

ListLog::ListLog(QWidget* window, const QStringList& headers) : window_(window) {
    list_ = new QTreeWidget(window);
    set_control(list_, QStringLiteral("ListView"));
    list_->setHeaderLabels(headers);
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->setStretchLastSection(true);

    clear_ = new QPushButton(QStringLiteral("Clear"), window);
    set_control(clear_, QStringLiteral("clear"));
    ok_ = new QPushButton(QStringLiteral("OK"), window);
    set_control(ok_, QStringLiteral("OK"));
    ok_->setToolTip(QStringLiteral("Schliesst das Fenster."));
    ok_->setDefault(true);
    // 1095 by 375 twips is 73 by 25 pixels.
    ok_->resize(twips(1095), twips(375));
    clear_->resize(twips(1095), twips(375));

    status_ = new QWidget(window);
    set_control(status_, QStringLiteral("StatusBar"));
    auto* statusLayout = new QHBoxLayout(status_);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    panel1_ = new QLabel(status_);
    panel2_ = new QLabel(status_);
    panel1_->setFrameShape(QFrame::StyledPanel);
    panel2_->setFrameShape(QFrame::StyledPanel);
    statusLayout->addWidget(panel1_);
    statusLayout->addWidget(panel2_, 1);
}

QTreeWidgetItem* ListLog::addRow(const QStringList& columns) {
    auto* item = new QTreeWidgetItem(list_, columns);
    // The tool tip goes on the last column and holds that column's full text.
    item->setToolTip(int(columns.size()) - 1, columns.value(columns.size() - 1));
    if (child_window_visible(window_)) {
        list_->setCurrentItem(item);
        list_->scrollToItem(item);
    }
    return item;
}

void ListLog::layOut() {
    const QSize inner = inner_design_size(window_);
    const int H = inner.height();
    const int W = inner.width();
    // Each move waits until the design size leaves room, so a smaller window keeps the last
    // positions. Example: H of 4050 puts the buttons at 2850 twips, 190 pixels down.
    if (H - 1200 > 0) {
        ok_->move(ok_->x(), twips(H - 1200));
        clear_->move(clear_->x(), ok_->y());
    }
    // OK sits 1305 twips from the right, Clear 2520, so Clear's 1095-twip width ends 120 twips
    // left of OK.
    if (W - 1305 > 0) ok_->move(twips(W - 1305), ok_->y());
    if (W - 2520 > 0) clear_->move(twips(W - 2520), clear_->y());
    if (H - 1400 > 0 && W - 300 > 0)
        list_->setGeometry(twips(120), twips(120), twips(W - 300), twips(H - 1400));
    // Uses the real pixel size rather than the design size, so the bar stays on the bottom edge.
    status_->setGeometry(0, window_->height() - kStatusHeight, window_->width(), kStatusHeight);
    // Makes the panels take their places now rather than on a later event.
    if (status_->layout()) status_->layout()->activate();
}
