#include "support/zip_reader.h"

#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

QList<ZipEntry> zip_entries(const QString& path) {
    QList<ZipEntry> entries;
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) return entries;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) continue;
        ZipEntry entry{QString::fromUtf8(st.name), QByteArray()};
        if (zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0)) {
            entry.data.resize(qsizetype(st.size));
            const zip_int64_t got = zip_fread(f, entry.data.data(), st.size);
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
    const QStringList zips =
        QDir(info.absolutePath())
            .entryList({QStringLiteral("*_") + info.fileName() + QStringLiteral(".zip")},
                       QDir::Files, QDir::Name);
    for (const QString& zip : zips)
        for (const ZipEntry& e : zip_entries(info.absolutePath() + u'/' + zip))
            all += e.data;
    return all + read_all(logFile);
}
