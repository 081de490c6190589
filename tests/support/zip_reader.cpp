#include "support/zip_reader.h"

#include <algorithm>

#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <utility>

QList<ZipEntry> zip_entries(const QString& path) {
    QList<ZipEntry> entries;
    int err = 0;
    // ZIP_CHECKCONS adds a consistency check on open; a failing archive or a path that is not a
    // zip gives an empty list.
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) return entries;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // An entry whose stat fails is left out of the list altogether.
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) continue;
        ZipEntry entry{QString::fromUtf8(st.name), QByteArray()};
        // An entry that cannot be opened is still listed, with empty data.
        if (zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0)) {
            entry.data.resize(qsizetype(st.size));
            const zip_int64_t got = zip_fread(f, entry.data.data(), st.size);
            // Trims to what was read: a short read keeps the bytes got, and a read error
            // (negative) leaves the data empty.
            entry.data.resize(got < 0 ? 0 : qsizetype(got));
            zip_fclose(f);
        }
        entries.append(entry);
    }
    zip_discard(za);
    return entries;
}

QByteArray log_with_archives(const QString& logFile) {
    const QFileInfo info(logFile);
    QByteArray all;
    QStringList zips =
        QDir(info.absolutePath())
            .entryList({QStringLiteral("*_") + info.fileName() + QStringLiteral(".zip")},
                       QDir::Files, QDir::Name);
    // In the order they were made: by time stamp, then by the counter of the archives made
    // within the same second ("<stamp>_<file>.zip" first, then "<stamp>_2_<file>.zip", ...,
    // "<stamp>_10_<file>.zip"), which the names alone do not sort.
    const auto order = [](const QString& zip) {
        const QStringList parts = zip.split(u'_');
        bool numbered = false;
        // "S_app.log.zip" gives part 1 "app.log.zip", no number, so counter 1. "S_10_app.log.zip"
        // gives counter 10, which sorts after "S_2_…" although the name sorts before it.
        const int counter = parts.value(1).toInt(&numbered);
        return std::make_pair(parts.value(0), numbered ? counter : 1);
    };
    // A stable sort keeps the name order among equal keys.
    std::stable_sort(zips.begin(), zips.end(),
                     [&](const QString& a, const QString& b) { return order(a) < order(b); });
    for (const QString& zip : zips)
        for (const ZipEntry& e : zip_entries(info.absolutePath() + u'/' + zip))
            all += e.data;
    return all + read_all(logFile);
}
