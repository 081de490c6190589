#pragma once

#include <QDateTime>
#include <QString>

// The log file writer and archiver, used by the logs and by the start-up trace.

// The fixed, locale-independent date and time of a log line, e.g. "12.12.2026 23:59:59".
QString log_timestamp(const QDateTime& when = QDateTime::currentDateTime());

// The tab form of a log line: date and time, tab, source, tab, text.
QString log_line(const QString& source, const QString& text,
                 const QDateTime& when = QDateTime::currentDateTime());

// Replaces the tabs of line by "," (delimiter 1) or ";" (delimiter 2); any other delimiter
// keeps the tabs.
QString apply_delimiter(const QString& line, int delimiter);

// Appends the line (tabs replaced, enclosed in double quotes, CR LF) to the file at path,
// closing it again; then, when limitOn is set and the file has outgrown limitBytes,
// archives it. Every failing step is skipped and the next one runs.
void append_to_file(const QString& path, const QString& line, bool limitOn, qint64 limitBytes,
                    int delimiter);

// Moves the file at path to a copy "yyyymmddhhmmss_<name>" in the same folder, zips that
// copy into "<copy>.zip" and deletes the uncompressed copy once the zip exists. A failed
// copy leaves the file in place, so archiving is tried again after the next line.
void archive_file(const QString& path, const QDateTime& now = QDateTime::currentDateTime());
