#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QDir>

QString program_folder() {
    const QString home = qEnvironmentVariable("TAVI_HOME");
    if (!home.isEmpty()) return QDir::cleanPath(QDir(home).absolutePath());
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString program_path(const QString& relative) {
    return program_folder() + u'/' + relative;
}
