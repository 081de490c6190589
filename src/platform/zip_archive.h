#pragma once

#include <QString>

// Writes a standard zip archive at zipPath that holds the one file `file` (stored under
// its file name, deflated), replacing an archive of that name. True when the archive was
// written completely; a half-written archive is removed again.
bool zip_single_file(const QString& zipPath, const QString& file);
