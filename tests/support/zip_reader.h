#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One file inside a zip archive.
struct ZipEntry {
    QString name;
    QByteArray data;
};

// Every file of the zip archive at path, read with libzip; empty when it is no zip archive.
QList<ZipEntry> zip_entries(const QString& path);

// The log lines of a log file and of all its zip archives in the folder
// ("*_<file name>.zip"), archives first in name order: what the log kept in total.
QByteArray log_with_archives(const QString& logFile);
