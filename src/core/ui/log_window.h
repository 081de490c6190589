#pragma once

#include <QWidget>

class Log_Class;
class QLabel;
class QPushButton;
class QTreeWidget;
struct LogEntry;

// The window of one log: its list (newest last, at most 250 entries), "Clear", "OK" and a
// status bar that tells whether the file is written. It mirrors its Log_Class and is only
// ever shown and hidden.
class LogWindow : public QWidget {
    Q_OBJECT
public:
    explicit LogWindow(Log_Class& log, QWidget* parent = nullptr);

    QTreeWidget* list() const { return list_; }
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
    QTreeWidget* list_;
    QPushButton* clear_;
    QPushButton* ok_;
    QWidget* status_;
    QLabel* panel1_;
    QLabel* panel2_;
    QString path_;
};
