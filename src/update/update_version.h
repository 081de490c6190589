#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The version texts the online update compares.

// The largest version file taken (a version has fewer than 11 characters).
constexpr qint64 kMaxVersionFileBytes = 4096;

// The running program's version: major + "." + minor + "." + revision.
QString local_version_text();

// A published version file's content as the version: blanks trimmed; "" when the text has
// 11 characters or more (then it is no version file but, say, an error page).
QString version_from_file(const QByteArray& content);

// What a version check tells the operator: the language text of the box and whether the
// download is offered.
struct VersionVerdict {
    int text = 0;          // T77 up to date, T78 another version published, T80 no answer,
                           // T137 another version, to be installed by the package manager
    bool download = false; // the "Download Update" button is offered
};
// serverVersion "" = the server did not answer. Any difference counts as another version
// (an older one as well: the server's release is the one to run). size is the update
// program's size as GetFileSize tells it; an empty size offers no download.
VersionVerdict judge_versions(const QString& local, const QString& serverVersion,
                              const QString& size);

// The same for a program the package manager installed: another version is only reported
// (T137); installing it is the package manager's work, so no download is ever offered.
VersionVerdict judge_packaged_versions(const QString& local, const QString& serverVersion);

// The download button's caption: "Download Update (x.xx MByte)" for a known size, else
// "Download Update".
QString download_caption(const QString& size);
