/*
 * Builds log lines, turns them into their quoted, escaped file form, appends them to a log file
 * and, once the file passes its size limit, moves it aside to a time-stamped copy that is then
 * zipped. A line goes from log_line (tab form) through file_line, which escapes it before
 * apply_delimiter replaces the tabs, to append_to_file, which writes it and checks the size.
 * archive_file takes a free name from archive_copy_path.
 */
#include "core/log_file.h"

#include "platform/zip_archive.h"

#include <QFile>
#include <QFileInfo>

namespace {

// How many archive names within one second are tried before archiving gives up.
constexpr int kMaxArchivesPerSecond = 100000;

// The text between the quotation marks: control characters escaped, quotes doubled; tabs
// are left for apply_delimiter.
QString escape_for_file(const QString& line) {
    QString out;
    out.reserve(line.size() + 8);
    for (QChar c : line) {
        const char16_t u = c.unicode();
        if (u == u'"') {
            out += QStringLiteral("\"\"");
        } else if (u == u'\r') {
            out += QStringLiteral("\\r");
        } else if (u == u'\n') {
            out += QStringLiteral("\\n");
        } else if ((u < 0x20 && u != u'\t') || (u >= 0x7f && u <= 0x9f)) {
            // For example U+0007 becomes "\x07" and U+0085 becomes "\x85".
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        } else if (u == 0x2028 || u == 0x2029) {
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString log_timestamp(const QDateTime& when) {
    return when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString log_line(const QString& source, const QString& text, const QDateTime& when) {
    return log_timestamp(when) + u'\t' + source + u'\t' + text;
}

QString apply_delimiter(const QString& line, int delimiter) {
    // Works on a copy; the caller's line is unchanged.
    if (delimiter == 1) return QString(line).replace(u'\t', u',');
    if (delimiter == 2) return QString(line).replace(u'\t', u';');
    return line;
}

QString file_line(const QString& line, int delimiter) {
    // For example "src\tsay \"hi\"" with delimiter 1 becomes "\"src,say \"\"hi\"\"\"" followed by
    // CR LF.
    return u'"' + apply_delimiter(escape_for_file(line), delimiter) + QStringLiteral("\"\r\n");
}

void append_to_file(const QString& path, const QString& line, bool limitOn, qint64 limitBytes,
                    int delimiter) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(file_line(line, delimiter).toUtf8());
        file.close();
    }
    // Runs even when the open failed. The size is checked after writing, so with a limit of 1000 a
    // file may reach 1040 bytes before it is archived.
    if (limitOn && QFileInfo(path).size() > limitBytes) archive_file(path);
}

QString archive_copy_path(const QString& path, const QDateTime& now) {
    const QFileInfo info(path);
    const QString prefix =
        info.absolutePath() + u'/' + now.toString(QStringLiteral("yyyyMMddHHmmss")) + u'_';
    // A copy without its zip is one whose compression failed: it is kept as well.
    const auto taken = [](const QString& copy) {
        return QFileInfo::exists(copy) || QFileInfo::exists(copy + QStringLiteral(".zip"));
    };
    QString copy = prefix + info.fileName();
    // The second archive of a second is "<stamp>_2_<name>", the third "<stamp>_3_<name>".
    for (int n = 2; taken(copy); ++n) {
        if (n > kMaxArchivesPerSecond) return QString();
        copy = prefix + QString::number(n) + u'_' + info.fileName();
    }
    return copy;
}

void archive_file(const QString& path, const QDateTime& now) {
    const QString copy = archive_copy_path(path, now);
    if (copy.isEmpty()) return;
    // Copied rather than renamed; the log is removed only once its copy exists.
    QFile::copy(path, copy);
    if (!QFile::exists(copy)) return; // the log stays; tried again after the next line
    QFile::remove(path);

    const QString zip = copy + QStringLiteral(".zip");
    // The uncompressed copy stays when zipping fails; archive_copy_path counts it as taken.
    if (zip_single_file(zip, copy) && QFile::exists(zip)) QFile::remove(copy);
}
