#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// The shipped data of an installed program relative to its executable's folder: the build
// sets it from the install folders (GNUInstallDirs), "../share/tavi" for bin and share.
#ifndef TAVI_DATA_FROM_BINARIES
#define TAVI_DATA_FROM_BINARIES "../share/tavi"
#endif

namespace {

QString executable_folder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString below(const QString& folder, const QString& relative) {
    return folder + u'/' + relative;
}

} // namespace

QString program_folder() {
    const QString home = qEnvironmentVariable("TAVI_HOME");
    if (!home.isEmpty()) return QDir::cleanPath(QDir(home).absolutePath());
    return executable_folder();
}

Folders folders_for(const FolderFacts& facts) {
    Folders f;
    if (!facts.home.isEmpty() || (facts.exeFolderHasData && facts.exeFolderWritable)) {
        const QString folder = facts.home.isEmpty() ? facts.exeFolder : facts.home;
        f.shipped = folder;
        f.working = folder;
        f.recordings = below(folder, QStringLiteral("Files"));
        return f;
    }
    f.installed = true;
    f.shipped = facts.exeFolderHasData ? facts.exeFolder : facts.installedData;
    f.working = below(facts.dataHome, QStringLiteral("tavi"));
    f.recordings = facts.videos.isEmpty() ? below(f.working, QStringLiteral("Files"))
                                          : below(facts.videos, QStringLiteral("Tavi"));
    return f;
}

FolderFacts current_folder_facts() {
    // Only what the decision needs is looked up: a program folder needs no XDG folder.
    FolderFacts facts;
    const QString home = qEnvironmentVariable("TAVI_HOME");
    if (!home.isEmpty()) {
        facts.home = QDir::cleanPath(QDir(home).absolutePath());
        return facts;
    }
    facts.exeFolder = executable_folder();
    facts.exeFolderHasData = QFileInfo(below(facts.exeFolder, QStringLiteral("Lang"))).isDir();
    facts.exeFolderWritable = QFileInfo(facts.exeFolder).isWritable();
    if (facts.exeFolderHasData && facts.exeFolderWritable) return facts;
    facts.installedData =
        QDir::cleanPath(below(facts.exeFolder, QStringLiteral(TAVI_DATA_FROM_BINARIES)));
    facts.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A videos folder set to the home folder itself means the user has none (xdg-user-dirs).
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QDir(videos) != QDir(QDir::homePath())) facts.videos = videos;
    return facts;
}

Folders current_folders() {
    return folders_for(current_folder_facts());
}

bool installed_layout() {
    return current_folders().installed;
}

QString shipped_folder() {
    return current_folders().shipped;
}

QString shipped_path(const QString& relative) {
    return below(shipped_folder(), relative);
}

QString working_folder() {
    const Folders f = current_folders();
    if (f.installed && !QFileInfo(f.working).isDir()) {
        // The data folder of the user's own, like the settings folder.
        QDir().mkpath(f.working);
        QFile::setPermissions(f.working, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return f.working;
}

QString working_path(const QString& relative) {
    return below(working_folder(), relative);
}

QString recordings_folder() {
    return current_folders().recordings;
}
