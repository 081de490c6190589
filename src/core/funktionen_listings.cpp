// The shared functions that let events run while they work (a pause, the snapshot listing)
// and the recording listing beside it. Apart from funktionen.cpp so that code without an event
// loop (the fuzz targets of the request readers) links without the wait helper and the logs.

#include "core/funktionen.h"

#include "core/event_wait.h"
#include "core/languages.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

// --- Timing -----------------------------------------------------------------------------

void wait_with_events(int ms) {
    EventWait::for_ms(QStringLiteral("Pause von %1 ms").arg(ms), ms);
}

// --- File listings ----------------------------------------------------------------------

QStringList list_recordings(const QString& folder) {
    if (folder.isEmpty()) return {};
    QStringList names;
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : files) {
        if (name.left(4).toUpper() == u"TAVI" && name.right(3).toUpper() == u"WMV") names << name;
    }
    sort_ascending(names, 0, names.size() - 1);
    return names;
}

SnapshotTable list_snapshots(const QString& folder) {
    SnapshotTable table;
    if (folder.isEmpty()) return table;
    QDir dir(folder);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden);
    QStringList entries;
    for (const QFileInfo& info : files) {
        QDateTime created = info.birthTime();
        if (!created.isValid()) created = info.lastModified();
        created = created.toLocalTime();
        entries << created.toString(QStringLiteral("yyyyMMddHHmmss")) + u'<' +
                       languages().date_time_text(created) + u'<' + info.fileName();
        EventWait::pass(QStringLiteral("Liste der Schnappschüsse"));
    }
    sort_ascending(entries, 0, entries.size() - 1);
    std::reverse(entries.begin(), entries.end());
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(u'<');
        table.stamps << parts.value(0);
        table.dates << parts.value(1);
        table.names << parts.mid(2).join(u'<');
    }
    return table;
}
