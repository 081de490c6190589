#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A fresh settings folder and program folder for one test: XDG_CONFIG_HOME and TAVI_HOME
// point into a temporary directory for the lifetime of the object, and the open settings
// stores are dropped on entry and exit.
class TempEnv {
public:
    TempEnv();
    ~TempEnv();

    QString root() const { return dir_.path(); }
    QString configDir() const { return dir_.path() + QStringLiteral("/config"); }
    QString settingsDir() const { return configDir() + QStringLiteral("/tavi"); }
    QString programDir() const { return dir_.path() + QStringLiteral("/program"); }

    // Copies a shipped data folder ("Lang", "Icons", ...) from the build's program folder
    // into this program folder: the named files, or all of them when files is empty.
    void install_shipped(const QString& folder, const QStringList& files = {}) const;

private:
    QTemporaryDir dir_;
    QByteArray oldConfig_;
    QByteArray oldHome_;
};

// Whole content of a file, empty when it cannot be read.
QByteArray read_all(const QString& path);
void write_all(const QString& path, const QByteArray& data);
