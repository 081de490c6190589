#pragma once

#include "core/funktionen.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The snapshots the program names itself and which of them the clean-up deletes.

// Whether a file name is one of the program's own snapshots: "Manuell_", "Schedule_" or
// "Motion_", 14 digits (yyyyMMddhhmmss), ".jpg". The clean-up deletes no other file, so a
// snapshot folder pointed at a folder of one's own photos keeps them.
bool is_own_snapshot(const QString& fileName);

// The program's own snapshots of a listing (newest first, as list_snapshots gives it), in
// that order.
SnapshotTable own_snapshots(const SnapshotTable& table);

// The names to delete from a listing of own snapshots, newest first:
//   mode 0: every one from position `keep` on (counted from 0), so the `keep` newest stay;
//   other modes: every one whose age (whole seconds from its creation to now) is more than
//   maxAgeSeconds, and every one at a position above maxKept.
QStringList snapshots_to_delete(const SnapshotTable& own, qint16 mode, qint32 keep,
                                qint32 maxAgeSeconds, qint32 maxKept, const QDateTime& now);
