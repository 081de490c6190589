#pragma once

#include <QString>

// What an update server publishes, named after the program's executable name without
// extension (exe): the version file exe + ".txt", the update program exe + "_Update.exe"
// and its detached signature exe + "_Update.exe.sig". Over HTTP they lie in the folder the
// server address names ("host[:port][/folder]"), over FTP in the folder "release" of the
// FTP server. The update reads them under these names and tavi-release writes them so.

inline QString release_version_file(const QString& exe) {
    return exe + QStringLiteral(".txt");
}
inline QString release_program_file(const QString& exe) {
    return exe + QStringLiteral("_Update.exe");
}
inline QString release_signature_file(const QString& exe) {
    return release_program_file(exe) + QStringLiteral(".sig");
}
// The folder of the FTP server that holds the three files.
inline const QString kReleaseFtpFolder = QStringLiteral("release");
// The executable name of the program the update serves by default.
inline const QString kReleaseExeName = QStringLiteral("tavi");
