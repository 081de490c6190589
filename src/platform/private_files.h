#pragma once

#include <QString>

// Files and folders only their owner may read: the settings (they hold the administration
// password's hash) and the folder of the single-instance socket.

// Makes `path` a folder nobody but us can enter: creates it (and missing parents) when it is
// missing, the folder itself with mode 0700, and tightens an existing folder of ours to 0700.
// Symbolic links are followed and a folder of another user is used as it is (root working
// in a user's folder). False, with the reason in *why, when it is no folder or cannot be
// created.
bool make_private_folder(const QString& path, QString* why = nullptr);

// The same for a folder of ours in a place others can write to (the temporary folder): it
// must be a real folder, no symbolic link, owned by us; someone else's folder or link under
// that name is refused, never used.
bool claim_private_folder(const QString& path, QString* why = nullptr);

// Whether path is a folder owned by us that nobody else may enter (no group or other bits).
bool is_private_folder(const QString& path);

// Limits an open file to its owner (mode 0600).
bool restrict_to_owner(int fd);

// Takes group and other access away from an existing file or folder of ours (0600 / 0700);
// anything else is left alone. False when that fails.
bool tighten_to_owner(const QString& path);

// Brings the entries of a folder (a rename done in it) to the disk. A file system that cannot
// sync folders counts as done; false, with the reason in *why, on a real failure.
bool sync_folder(const QString& path, QString* why = nullptr);
