/*
 * Shows one Log_Class as a list window. It first fills the list from the log's current entries,
 * then follows the log's signals to add rows, drop the oldest row, clear the list, and show or
 * hide itself. Clear and OK call back into the log rather than acting on the list directly. The
 * first status panel says whether the log file is written, and the second shows the file's path,
 * shortened in the middle to fit the panel.
 */
#include "core/ui/log_window.h"

#include "core/languages.h"
#include "core/log_class.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {
// Language text numbers for the first status panel, used when the file is written or not written.
constexpr int kFileOnText = 122;
constexpr int kFileOffText = 123;
} // namespace

LogWindow::LogWindow(Log_Class& log, QWidget* parent)
    : QWidget(parent), log_(log),
      parts_(this, {QStringLiteral("Date"), QStringLiteral("Modul"), QStringLiteral("What")}) {
    setObjectName(QStringLiteral("Log"));
    QTreeWidget* list = parts_.list();
    // Date and source as wide as their entries; the text takes the rest of the width.
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list->setToolTip(QStringLiteral("Log-Einträge. (Fenster kann vergrössert werden.)"));
    parts_.clear()->setToolTip(QStringLiteral("Löscht alle Einträge im obigen Log."));

    translate_window(this);
    const ThemedFrame& f = themed_frame();
    // Adds the themed-frame allowance to the 6855 by 4050 twip design; with no allowance this
    // gives 449 by 243 pixels inside.
    resize_to_design(this, 6855 + f.width, 4050 + f.height);

    // Current entries are copied in before entryAdded is connected, so each one appears once.
    for (const LogEntry& e : log_.entries())
        addEntry(e);
    connect(&log_, &Log_Class::entryAdded, this, &LogWindow::addEntry);
    connect(&log_, &Log_Class::firstEntryRemoved, this,
            [list] { delete list->takeTopLevelItem(0); });
    connect(&log_, &Log_Class::entriesCleared, list, &QTreeWidget::clear);
    connect(&log_, &Log_Class::fileStateChanged, this, &LogWindow::refreshStatus);
    connect(&log_, &Log_Class::showRequested, this, [this] {
        refreshStatus(); // in the language loaded since the window was made
        show_child_window(this);
    });
    connect(&log_, &Log_Class::hideRequested, this, [this] { hide_child_window(this); });
    connect(parts_.clear(), &QPushButton::clicked, &log_, &Log_Class::clear_entries);
    connect(parts_.ok(), &QPushButton::clicked, &log_, &Log_Class::hide_log);
    refreshStatus();
}

QString LogWindow::statusText(int panel) const {
    // Panel 2's full path comes from path_, because the label may hold a shortened text.
    return panel == 1 ? parts_.panel1()->text() : path_;
}

void LogWindow::addEntry(const LogEntry& entry) {
    parts_.addRow({entry.date, entry.source, entry.text});
}

void LogWindow::refreshStatus() {
    setWindowTitle(log_.Logname()); // known once the log is initialised
    if (log_.mitloggen()) {
        parts_.panel1()->setText(language_text(kFileOnText));
        path_ = log_.Filename();
    } else {
        parts_.panel1()->setText(language_text(kFileOffText));
        path_.clear();
    }
    showPath();
}

// A path longer than the panel shows its beginning and its end (the file's name), the
// whole path as the tool tip.
void LogWindow::showPath() {
    QLabel* panel = parts_.panel2();
    // The room excludes both label margins and is never negative.
    const int room = std::max(0, panel->contentsRect().width() - 2 * panel->margin());
    const QString shown = panel->fontMetrics().elidedText(path_, Qt::ElideMiddle, room);
    panel->setText(shown);
    // The tool tip is set only when the text was shortened, and is cleared otherwise.
    panel->setToolTip(shown == path_ ? QString() : path_);
}

void LogWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    parts_.layOut();
    // The panel's width changes with the window, so the path is shortened again to fit.
    showPath();
}
