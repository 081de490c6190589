#pragma once

#include "core/setting.h"

#include <QList>
#include <QObject>
#include <QString>

// One entry of a log window's list: the three fields of a log line.
struct LogEntry {
    QString date;
    QString source;
    QString text;
};

// One of the three logs (Status, Error, Debug).
//
// A line goes, in this order, to the log file, to the message panel of the main window, to
// the log's list (the log window shows it, at most 250 entries) and, when Show_Errors is
// on, to a message box. Every property is stored in the log's own settings section the
// moment it is set. Before init_log the log is switched off and drops every line.
//
// GUI thread only. write_line never lets pending events run: a handler that logs is never
// entered again through its own log line (a network peer's handler could otherwise be nested
// without end, or find its connection freed when the line returns). The windows that show
// the lines update when control returns to the event loop; an operation that must refresh
// the screen while it runs lets events run itself, at a point where that is safe.
class Log_Class : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 250;
    // The smallest byte limit taken from the settings or the log configuration window.
    static constexpr qint32 kMinBegrenzungBytes = 256;

    explicit Log_Class(QObject* parent = nullptr);

    void init_log(const QString& name);
    void write_line(const QString& source, const QString& text);
    void show_log() { emit showRequested(); }
    void hide_log() { emit hideRequested(); }
    // Empties the message panel of the main window.
    void clear_statuspanel();

    QString Logname() const { return logname_; }
    QString Filename() const { return filename_; }
    int Delimiter() const { return delimiter_; }
    bool Begrenzung() const { return begrenzung_; }
    qint32 BegrenzungBytes() const { return begrenzungBytes_; }
    bool mitloggen() const { return mitloggen_; }
    bool Show_Errors() const { return showErrors_; }
    // What init_log had to correct in the stored settings; empty when nothing.
    QString loadProblem() const { return loadProblem_; }

    void set_Filename(const QString& v);
    void set_Delimiter(int v);
    void set_Begrenzung(bool v);
    void set_BegrenzungBytes(qint32 v);
    void set_mitloggen(bool v);
    void set_Show_Errors(bool v);

    const QList<LogEntry>& entries() const { return entries_; }
    void clear_entries();

    // The default file of a log: program folder + "logs/" + name + ".log".
    static QString default_filename(const QString& name);

signals:
    void entryAdded(const LogEntry& entry);
    void firstEntryRemoved();
    void entriesCleared();
    // mitloggen or the file name changed: what the window's status bar shows.
    void fileStateChanged();
    void showRequested();
    void hideRequested();

private:
    QString logname_;
    // Stored in the section logname_, once the log has its name.
    Stored<QString> filename_;
    int delimiter_ = 0; // wider than its stored form (see set_Delimiter)
    Stored<bool> begrenzung_;
    Stored<qint32> begrenzungBytes_;
    Stored<bool> mitloggen_;
    Stored<bool> showErrors_;
    QString loadProblem_;
    QList<LogEntry> entries_;
};

// The message panel of the main window (panel 1 of its status bar): the logs write their
// lines there, the main window shows it.
class MessagePanel : public QObject {
    Q_OBJECT
public:
    static MessagePanel& instance();
    void setText(const QString& text);
    QString text() const { return text_; }
signals:
    void textChanged(const QString& text);

private:
    QString text_;
};
