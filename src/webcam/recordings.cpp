#include "webcam/recordings.h"

#include "core/funktionen.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

QString recording_file_name(const QDateTime& when) {
    return QStringLiteral("Tavi_") + when.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral(".wmv");
}

QString new_recording_path(const QString& folder) {
    return path_join(folder, recording_file_name(QDateTime::currentDateTime()));
}

bool is_program_recording(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("^tavi_[0-9]{14}\\.wmv$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(fileName).hasMatch();
}

QStringList prune_recordings(const QString& folder, int keep,
                             const std::function<void(const QString&)>& beforeDelete) {
    // The listing holds every "Tavi…wmv" file, oldest time stamp first; only the names the
    // program gives count (a user's "Tavi_Urlaub.wmv" stays).
    // The time stamp orders them (the listing's order puts "tavi_…" after "Tavi_…").
    QStringList ours;
    for (const QString& name : list_recordings(folder))
        if (is_program_recording(name)) ours << name;
    std::stable_sort(ours.begin(), ours.end(), [](const QString& a, const QString& b) {
        return a.mid(5, 14) < b.mid(5, 14);
    });
    QStringList deleted;
    int count = 0;
    for (qsizetype i = ours.size() - 1; i >= 0; --i) {
        if (++count <= keep) continue;
        if (beforeDelete) beforeDelete(ours[i]);
        if (QFile::remove(path_join(folder, ours[i]))) deleted << ours[i];
    }
    return deleted;
}
