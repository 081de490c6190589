/*
 * Picks out the program's own snapshot files by their names and decides which of them to delete.
 * The choice is made either by position in the list or by the age read from the timestamp in each
 * name.
 */
#include "filters/snapshot_files.h"

#include <QRegularExpression>

bool is_own_snapshot(const QString& fileName) {
    static const QRegularExpression pattern(
        QStringLiteral("^(Manuell|Schedule|Motion)_[0-9]{14}\\.jpg$"));
    // Only the exact prefixes followed by a lower-case .jpg match, so other files in the folder
    // are never selected.
    return pattern.match(fileName).hasMatch();
}

SnapshotTable own_snapshots(const SnapshotTable& table) {
    SnapshotTable own;
    for (qsizetype i = 0; i < table.count(); ++i) {
        if (!is_own_snapshot(table.names.at(i))) continue;
        own.stamps << table.stamps.value(i);
        own.dates << table.dates.value(i);
        own.names << table.names.at(i);
    }
    return own;
}

QStringList snapshots_to_delete(const SnapshotTable& own, qint16 mode, qint32 keep,
                                qint32 maxAgeSeconds, qint32 maxKept, const QDateTime& now) {
    QStringList doomed;
    for (qsizetype i = 0; i < own.count(); ++i) {
        bool remove = false;
        if (mode == 0) {
            remove = i >= keep;
        } else {
            const QDateTime created =
                QDateTime::fromString(own.stamps.value(i), QStringLiteral("yyyyMMddHHmmss"));
            // A stamp that does not parse gives age 0, so such a file is kept unless its index
            // exceeds maxKept.
            const qint64 age = created.isValid() ? created.secsTo(now) : 0;
            remove = age > maxAgeSeconds || i > maxKept;
        }
        if (remove) doomed << own.names.at(i);
    }
    return doomed;
}
