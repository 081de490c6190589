#pragma once

#include "core/logs.h"

#include <QString>
#include <QStringList>

#include <ostream>

// Readable QString output in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// The three logs switched on (Debug is off by default) and emptied.
inline void start_logs_for_test() {
    init_logs();
    debug_log().set_mitloggen(true);
    for (Log_Class* log : all_logs())
        log->clear_entries();
}

// Whether the log holds the line.
inline bool has_line(const Log_Class& log, const QString& source, const QString& text) {
    for (const LogEntry& e : log.entries())
        if (e.source == source && e.text == text) return true;
    return false;
}

// The texts of a log's lines from one source, oldest first.
inline QStringList log_lines(const Log_Class& log, const QString& source) {
    QStringList out;
    for (const LogEntry& e : log.entries())
        if (e.source == source) out << e.text;
    return out;
}

// What the message panel showed, in order.
class PanelRecorder {
public:
    PanelRecorder() {
        connection_ = QObject::connect(&MessagePanel::instance(), &MessagePanel::textChanged,
                                       [this](const QString& t) { shown_ << t; });
    }
    ~PanelRecorder() { QObject::disconnect(connection_); }
    // Whether the panel was emptied after it last showed text.
    bool clearedAfter(const QString& text) const {
        const qsizetype at = shown_.lastIndexOf(text);
        return at >= 0 && shown_.indexOf(QString(), at + 1) > at;
    }
    void clear() { shown_.clear(); }

private:
    QMetaObject::Connection connection_;
    QStringList shown_;
};
