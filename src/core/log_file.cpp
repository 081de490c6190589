#include "core/log_file.h"

#include "platform/zip_archive.h"

#include <QFile>
#include <QFileInfo>

QString log_timestamp(const QDateTime& when) {
    return when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString log_line(const QString& source, const QString& text, const QDateTime& when) {
    return log_timestamp(when) + u'\t' + source + u'\t' + text;
}

QString apply_delimiter(const QString& line, int delimiter) {
    if (delimiter == 1) return QString(line).replace(u'\t', u',');
    if (delimiter == 2) return QString(line).replace(u'\t', u';');
    return line;
}

void append_to_file(const QString& path, const QString& line, bool limitOn, qint64 limitBytes,
                    int delimiter) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write((u'"' + apply_delimiter(line, delimiter) + QStringLiteral("\"\r\n")).toUtf8());
        file.close();
    }
    if (limitOn && QFileInfo(path).size() > limitBytes) archive_file(path);
}

void archive_file(const QString& path, const QDateTime& now) {
    const QFileInfo info(path);
    const QString copy = info.absolutePath() + u'/' +
                         now.toString(QStringLiteral("yyyyMMddHHmmss")) + u'_' + info.fileName();
    if (QFile::exists(copy)) QFile::remove(copy);
    QFile::copy(path, copy);
    if (!QFile::exists(copy)) return; // the log stays; tried again after the next line
    QFile::remove(path);

    const QString zip = copy + QStringLiteral(".zip");
    if (zip_single_file(zip, copy) && QFile::exists(zip)) QFile::remove(copy);
}
