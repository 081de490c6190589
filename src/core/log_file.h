#pragma once

#include <QDateTime>
#include <QString>

// The log file writer and archiver, used by the logs and by the start-up trace.
//
// Form of a line in the file: the tab form of the line (see log_line) enclosed in double
// quotation marks and followed by CR LF, with these changes inside the quotes:
//  - tabs become "," (delimiter 1) or ";" (delimiter 2); any other delimiter keeps them;
//  - a double quotation mark is doubled (""), in every delimiter form, so the quoted text
//    ends at the line's last quotation mark only (as CSV readers take it);
//  - control characters are written as visible escapes, so that one call always writes
//    exactly one line: CR as \r, LF as \n, every other control character (U+0000..U+001F
//    except tab, U+007F..U+009F) as \xHH and the line and paragraph separators as \u2028
//    and \u2029. Texts from peers (nmcli, web pages, ...) therefore cannot forge lines.
// A backslash is written as it stands: the escapes keep the lines whole and readable and
// are not meant to be decoded again.

// The fixed, locale-independent date and time of a log line, e.g. "12.12.2026 23:59:59".
QString log_timestamp(const QDateTime& when = QDateTime::currentDateTime());

// The tab form of a log line: date and time, tab, source, tab, text.
QString log_line(const QString& source, const QString& text,
                 const QDateTime& when = QDateTime::currentDateTime());

// Replaces the tabs of line by "," (delimiter 1) or ";" (delimiter 2); any other delimiter
// keeps the tabs.
QString apply_delimiter(const QString& line, int delimiter);

// The line exactly as append_to_file writes it: quoted, escaped, with CR LF (see above).
QString file_line(const QString& line, int delimiter);

// Appends file_line(line, delimiter) to the file at path, closing it again; then, when
// limitOn is set and the file has outgrown limitBytes, archives it. A line longer than the
// limit on its own is written whole and archived with the file. Every failing step is
// skipped and the next one runs.
void append_to_file(const QString& path, const QString& line, bool limitOn, qint64 limitBytes,
                    int delimiter);

// The archive copy of path at `now`: "yyyymmddhhmmss_<name>" in the same folder. When that
// copy or its zip exists already (a second archive within the same second), the first
// free "yyyymmddhhmmss_<n>_<name>" from n = 2 on; an existing archive is never replaced.
// Empty when no free name is found.
QString archive_copy_path(const QString& path, const QDateTime& now);

// Moves the file at path to its archive copy (archive_copy_path), zips that copy into
// "<copy>.zip" and deletes the uncompressed copy once the zip exists. A failed copy leaves
// the file in place, so archiving is tried again after the next line.
void archive_file(const QString& path, const QDateTime& now = QDateTime::currentDateTime());
