#pragma once

#include "core/log_class.h"

#include <QList>

// The three shared logs, created once at start-up in the order Status, Error, Debug and
// living until the program ends.
Log_Class& status_log();
Log_Class& error_log();
Log_Class& debug_log();
// The logs in the order Status, Error, Debug.
QList<Log_Class*> all_logs();

// Initialises the logs in the order Error, Debug, Status, then writes an Error line
// "<log name> / init_log" for each setting a log had to correct while loading.
void init_logs();

// Shorthands for the three kinds of line.
inline void log_status(const QString& source, const QString& text) {
    status_log().write_line(source, text);
}
inline void log_error(const QString& source, const QString& text) {
    error_log().write_line(source, text);
}
inline void log_debug(const QString& source, const QString& text) {
    debug_log().write_line(source, text);
}
inline void clear_statuspanel() {
    status_log().clear_statuspanel();
}

// The trace of an operation: Debug "Start <name>" now and "Ende <name>" when the scope
// ends normally; fail() instead writes the Error line "<owner> / <name>" with the
// description and suppresses the "Ende" line.
class Trace {
public:
    Trace(QString owner, QString name);
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    void fail(const QString& description);
    bool failed() const { return failed_; }

private:
    QString owner_;
    QString name_;
    bool failed_ = false;
};
