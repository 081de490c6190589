/*
 * Builds a one-entry zip with libzip: the archive is opened truncated, the file is added as a
 * source under its UTF-8 file name and set to deflate, and zip_close writes everything out.
 */
#include "platform/zip_archive.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

bool zip_single_file(const QString& zipPath, const QString& file) {
    const QByteArray zipName = QFile::encodeName(zipPath);
    const QByteArray fileName = QFile::encodeName(file);
    const QByteArray entryName = QFileInfo(file).fileName().toUtf8();

    int err = 0;
    zip_t* za = zip_open(zipName.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return false;

    zip_source_t* src = zip_source_file(za, fileName.constData(), 0, -1);
    if (!src) {
        zip_discard(za);
        return false;
    }
    const zip_int64_t index =
        zip_file_add(za, entryName.constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(src);
        zip_discard(za);
        return false;
    }
    zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    // After a failed close the handle is still open and is discarded, and whatever was left at
    // zipPath is removed.
    if (zip_close(za) != 0) {
        zip_discard(za);
        QFile::remove(zipPath);
        return false;
    }
    return true;
}
