#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// The names the encoder gives its recordings, "Tavi_" + "yyyyMMddHHmmss" + ".wmv", and the
// rotation of surveillance mode, which keeps only the newest of them.

// "Tavi_20081231235959.wmv" for that local time.
QString recording_file_name(const QDateTime& when);
// The recordings folder joined with a new name for the current time.
QString new_recording_path(const QString& folder);

// Whether a file name is one the program gave: "Tavi_", 14 digits, ".wmv" (any case).
bool is_program_recording(const QString& fileName);

// Deletes the program's recordings in folder (oldest first by name) until at most `keep`
// remain, counting from the newest; files of other names are never touched. beforeDelete
// runs with each name just before it is deleted. Returns the names deleted.
QStringList prune_recordings(const QString& folder, int keep,
                             const std::function<void(const QString&)>& beforeDelete = {});
