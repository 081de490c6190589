/*
 * Helpers for a progress bar laid over a status bar panel: placing the bar, finding a panel's
 * rectangle, and setting or stepping its value within the bar's own range. Each of them does
 * nothing for a null bar.
 */
#include "controls/ui/progress_panel.h"

#include "controls/control_layouts.h"
#include "core/logs.h"

#include <QProgressBar>
#include <QStatusBar>

void set_Progress_to_Panel(QStatusBar* statusBar, QProgressBar* bar, const QRect& panelRect) {
    Trace trace(QStringLiteral("ProgressPanel"), QStringLiteral("set_Progress_to_Panel"));
    if (!bar) return;
    if (!statusBar) {
        trace.fail(QStringLiteral("No status bar to put the progress bar into"));
        return;
    }
    // setParent hides a widget, which is why show() follows; raise() keeps the bar above the panel
    // it covers.
    if (bar->parentWidget() != statusBar) bar->setParent(statusBar);
    bar->setGeometry(panelRect);
    bar->raise();
    bar->show();
}

QRect panel_rect(const QStatusBar* statusBar, const QWidget* panel) {
    // isAncestorOf makes sure mapTo is given a real ancestor of the panel.
    if (!statusBar || !panel || !statusBar->isAncestorOf(panel)) return {};
    return QRect(panel->mapTo(statusBar, QPoint(0, 0)), panel->size());
}

void set_progress_value(QProgressBar* bar, int value) {
    if (!bar) return;
    bar->setValue(progress_clamped(value, bar->minimum(), bar->maximum()));
}

void set_bar_value(QProgressBar* bar, int value) {
    set_progress_value(bar, value);
}

void step_progress(QProgressBar* bar, int step) {
    if (!bar) return;
    // The new value comes from progress_stepped using the current value and the bar's own limits.
    bar->setValue(progress_stepped(bar->value(), step, bar->minimum(), bar->maximum()));
}
