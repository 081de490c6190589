#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The per-user settings store: application -> section -> key -> string value.
//
// Each application name has its own INI file in the settings folder
// ($XDG_CONFIG_HOME/tavi/, by default ~/.config/tavi/): "Tavi_Settings" keeps every
// section of the system in Tavi_Settings.ini, the executable's own name ("tavi") keeps
// the "Options" section in tavi.ini. Sections and keys are written verbatim (blanks
// included); values are escaped so that every text round-trips.
//
// Every save reaches the disk before it returns, atomically (temporary file + rename, then the
// folder is synced so that the rename survives a power cut). The files hold secrets (the
// administration password's hash): the folder is the owner's alone (0700), every file is
// written 0600, and a file or folder of ours that others could read is tightened on load.
// A file that cannot be read or parsed is moved aside as "<file>.broken-<timestamp>" and
// the store starts empty; the problem goes to the Error log (see set_settings_problem_reporter).
//
// Thread contract: GUI thread only, like every caller of the store.

class IniDocument;

class SettingsStore {
public:
    // folder: where the INI files live; appName: file name without ".ini".
    SettingsStore(QString folder, QString appName);
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Stores value under section/key and writes the file. Failures are swallowed
    // (remembered in problems()).
    void save_setting(const QString& section, const QString& key, const QString& value);
    // The stored text, or def when the key or its section does not exist.
    QString get_setting(const QString& section, const QString& key, const QString& def) const;
    // Removes section/key and writes the file (nothing is written when it was not there).
    void remove_setting(const QString& section, const QString& key);

    QString filePath() const;
    // Problems met while reading or writing, oldest first; taken by takeProblems().
    QStringList takeProblems();

private:
    void load();
    bool write();
    void problem_(const QString& text);

    QString folder_;
    QString appName_;
    std::unique_ptr<IniDocument> doc_;
    QStringList problems_;
    bool readOnly_ = false;
    QString lastProblem_;
};

// Where the stores report their problems (a file that cannot be read or written) from now
// on, instead of keeping them for takeProblems(); start-up points it at the Error log once
// the logs are up. The same problem twice in a row is reported once.
void set_settings_problem_reporter(std::function<void(const QString& problem)> report);

// Application names of the two stores.
inline constexpr const char* kSettingsAppName = "Tavi_Settings";
QString executable_app_name(); // "tavi": the executable's name without extension

// The settings folder: $XDG_CONFIG_HOME/tavi, else ~/.config/tavi.
QString settings_folder();

// The store of an application name, opened on first use in settings_folder().
SettingsStore& settings_store(const QString& appName = QString::fromLatin1(kSettingsAppName));
// Drops every open store, so the next call opens the files again (tests, folder change).
void reset_settings_stores();

// The two operations of the settings file (application "Tavi_Settings"). Owners do not call
// them with keys of their own: they declare each setting once as a Setting<T> (core/setting.h).
void save_setting(const QString& section, const QString& key, const QString& value);
QString get_setting(const QString& section, const QString& key, const QString& def);
void remove_setting(const QString& section, const QString& key);

// The same under the executable's own name (section "Options").
void save_option(const QString& key, const QString& value);
QString get_option(const QString& key, const QString& def);
