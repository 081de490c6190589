#include "core/ui/log_window.h"

#include "core/ui/translate_window.h"
#include "core/languages.h"
#include "core/log_class.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {
constexpr int kFileOnText = 122;
constexpr int kFileOffText = 123;
} // namespace

LogWindow::LogWindow(Log_Class& log, QWidget* parent) : QWidget(parent), log_(log) {
    setObjectName(QStringLiteral("Log"));

    list_ = new QTreeWidget(this);
    set_control(list_, QStringLiteral("ListView"));
    list_->setHeaderLabels(
        {QStringLiteral("Date"), QStringLiteral("Modul"), QStringLiteral("What")});
    list_->setRootIsDecorated(false);
    // Date and source as wide as their entries; the text takes the rest of the width.
    list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setToolTip(QStringLiteral("Log-Einträge. (Fenster kann vergrössert werden.)"));

    clear_ = new QPushButton(QStringLiteral("Clear"), this);
    set_control(clear_, QStringLiteral("clear"));
    clear_->setToolTip(QStringLiteral("Löscht alle Einträge im obigen Log."));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    set_control(ok_, QStringLiteral("OK"));
    ok_->setToolTip(QStringLiteral("Schliesst das Fenster."));
    ok_->setDefault(true);
    ok_->resize(twips(1095), twips(375));
    clear_->resize(twips(1095), twips(375));

    status_ = new QWidget(this);
    set_control(status_, QStringLiteral("StatusBar"));
    auto* statusLayout = new QHBoxLayout(status_);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    panel1_ = new QLabel(status_);
    panel2_ = new QLabel(status_);
    panel1_->setFrameShape(QFrame::StyledPanel);
    panel2_->setFrameShape(QFrame::StyledPanel);
    statusLayout->addWidget(panel1_);
    statusLayout->addWidget(panel2_, 1);

    translate_window(this);
    const ThemedFrame& f = themed_frame();
    resize_to_design(this, 6855 + f.width, 4050 + f.height);

    for (const LogEntry& e : log_.entries())
        addEntry(e);
    connect(&log_, &Log_Class::entryAdded, this, &LogWindow::addEntry);
    connect(&log_, &Log_Class::firstEntryRemoved, this,
            [this] { delete list_->takeTopLevelItem(0); });
    connect(&log_, &Log_Class::entriesCleared, list_, &QTreeWidget::clear);
    connect(&log_, &Log_Class::fileStateChanged, this, &LogWindow::refreshStatus);
    connect(&log_, &Log_Class::showRequested, this, [this] {
        refreshStatus(); // in the language loaded since the window was made
        show_child_window(this);
    });
    connect(&log_, &Log_Class::hideRequested, this, [this] { hide_child_window(this); });
    connect(clear_, &QPushButton::clicked, &log_, &Log_Class::clear_entries);
    connect(ok_, &QPushButton::clicked, &log_, &Log_Class::hide_log);
    refreshStatus();
}

QString LogWindow::statusText(int panel) const {
    return panel == 1 ? panel1_->text() : path_;
}

void LogWindow::addEntry(const LogEntry& entry) {
    auto* item = new QTreeWidgetItem(list_, {entry.date, entry.source, entry.text});
    item->setToolTip(2, entry.text); // the whole text where the column cuts it off
    if (child_window_visible(this)) {
        list_->setCurrentItem(item);
        list_->scrollToItem(item);
    }
}

void LogWindow::refreshStatus() {
    setWindowTitle(log_.Logname()); // known once the log is initialised
    if (log_.mitloggen()) {
        panel1_->setText(language_text(kFileOnText));
        path_ = log_.Filename();
    } else {
        panel1_->setText(language_text(kFileOffText));
        path_.clear();
    }
    showPath();
}

// A path longer than the panel shows its beginning and its end (the file's name), the
// whole path as the tool tip.
void LogWindow::showPath() {
    const int room = std::max(0, panel2_->contentsRect().width() - 2 * panel2_->margin());
    const QString shown = panel2_->fontMetrics().elidedText(path_, Qt::ElideMiddle, room);
    panel2_->setText(shown);
    panel2_->setToolTip(shown == path_ ? QString() : path_);
}

void LogWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Laid out in twips against the design size (client coordinates), as it was drawn.
    const QSize inner = inner_design_size(this);
    const int H = inner.height();
    const int W = inner.width();
    const int statusHeight = 20;
    if (H - 1200 > 0) {
        ok_->move(ok_->x(), twips(H - 1200));
        clear_->move(clear_->x(), ok_->y());
    }
    if (W - 1305 > 0) ok_->move(twips(W - 1305), ok_->y());
    if (W - 2520 > 0) clear_->move(twips(W - 2520), clear_->y());
    if (H - 1400 > 0 && W - 300 > 0)
        list_->setGeometry(twips(120), twips(120), twips(W - 300), twips(H - 1400));
    status_->setGeometry(0, height() - statusHeight, width(), statusHeight);
    if (status_->layout()) status_->layout()->activate();
    showPath();
}
