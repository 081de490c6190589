#pragma once

#include <QString>

// The folder chooser: the platform's folder dialog titled "Select Directory", opened at
// start. Returns the chosen folder when the operator confirms one that exists; on cancel,
// or when the chosen folder does not exist, start comes back unchanged.
QString choose_folder(const QString& start);
