#pragma once

#include "core/ui/list_log.h"

#include <QWidget>

class Log_Class;
struct LogEntry;

// The window of one log: its list (newest last, at most 250 entries), "Clear", "OK" and a
// status bar that tells whether the file is written. It mirrors its Log_Class and is only
// ever shown and hidden.
class LogWindow : public QWidget {
    Q_OBJECT
public:
    explicit LogWindow(Log_Class& log, QWidget* parent = nullptr);

    QTreeWidget* list() const { return parts_.list(); }
    // Panel 1's text; for panel 2 the whole path of the log file (the panel shows it
    // shortened in the middle when it is too long for the window).
    QString statusText(int panel) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addEntry(const LogEntry& entry);
    void refreshStatus();
    void showPath();

    Log_Class& log_;
    ListLog parts_;
    QString path_;
};
