/*
 * Points XDG_CONFIG_HOME and TAVI_HOME at folders in a temporary directory for the object's
 * lifetime and restores them afterwards; small whole-file read and write helpers follow.
 */
#include "support/temp_env.h"

#include "core/settings_store.h"

#include <QDir>
#include <QFile>

// qgetenv returns a null array for an unset variable, which the destructor turns back into an
// unset variable rather than an empty one.
TempEnv::TempEnv() : oldConfig_(qgetenv("XDG_CONFIG_HOME")), oldHome_(qgetenv("TAVI_HOME")) {
    QDir().mkpath(configDir());
    QDir().mkpath(programDir());
    qputenv("XDG_CONFIG_HOME", configDir().toUtf8());
    qputenv("TAVI_HOME", programDir().toUtf8());
    reset_settings_stores();
}

TempEnv::~TempEnv() {
    reset_settings_stores();
    if (oldConfig_.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig_);
    if (oldHome_.isNull())
        qunsetenv("TAVI_HOME");
    else
        qputenv("TAVI_HOME", oldHome_);
}

void TempEnv::install_shipped(const QString& folder, const QStringList& files) const {
    const QDir from(QStringLiteral(TAVI_BUILD_DIR "/") + folder);
    const QString to = programDir() + u'/' + folder;
    QDir().mkpath(to);
    // QFile::copy fails, without overwriting, when the target file already exists.
    for (const QString& f : files.isEmpty() ? from.entryList(QDir::Files) : files)
        QFile::copy(from.filePath(f), to + u'/' + f);
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_all(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(data);
}
