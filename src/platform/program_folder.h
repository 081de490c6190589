#pragma once

#include <QString>

// Where Tavi's files are. There are two layouts:
//
// - A program folder (the build folder, $TAVI_HOME, an unpacked copy): the shipped data
//   (Templates, Profile, Lang, Tip, Help, Icons, beep.wav) and the working folders (Files,
//   Grabber, Temp, Update, Web, logs, start.log) side by side in one folder. It is
//   $TAVI_HOME when that is set, else the executable's folder when it holds the shipped
//   data ("Lang") and may be written.
// - Installed (cmake --install, the package): the shipped data in <prefix>/share/tavi,
//   found from the executable in <prefix>/bin (or beside the executable when it holds them
//   there but may not be written), the working folders in $XDG_DATA_HOME/tavi (by default
//   ~/.local/share/tavi), the recordings in the desktop's videos folder ("Tavi" in
//   $XDG_VIDEOS_DIR, by default ~/Videos/Tavi; Files/ in the working folder when the user
//   has no videos folder). Nothing is written below the prefix.

// $TAVI_HOME when set, else the executable's folder (the current folder without an
// application object).
QString program_folder();

// The facts the layout is decided from, and the folders that follow from them.
struct FolderFacts {
    QString home;                   // $TAVI_HOME, "" when unset
    QString exeFolder;              // the executable's folder
    bool exeFolderHasData = false;  // it holds "Lang"
    bool exeFolderWritable = false; // the user may write there
    QString installedData;          // <exe folder>/../share/tavi (as installed)
    QString dataHome;               // $XDG_DATA_HOME or ~/.local/share
    QString videos;                 // the XDG videos folder, "" when the user has none
};
struct Folders {
    bool installed = false; // the installed layout (see above)
    QString shipped;        // Templates, Profile, Lang, ... below it
    QString working;        // Files, Grabber, Temp, Update, Web, logs below it
    QString recordings;     // the default parent of each webcam's recording folder
};
Folders folders_for(const FolderFacts& facts);

// The running program's facts (those the decision does not need stay empty) and folders.
FolderFacts current_folder_facts();
Folders current_folders();

// Whether the running program is installed (as by a package): the online update then leaves
// installing to the package manager.
bool installed_layout();

// The shipped data: shipped_path("Lang") -> "<shipped folder>/Lang".
QString shipped_folder();
QString shipped_path(const QString& relative);

// The working folders: working_path("logs") -> "<working folder>/logs". In the installed
// layout the working folder itself is made (mode 0700) when it is missing.
QString working_folder();
QString working_path(const QString& relative);

// The folder below which each webcam's recordings go by default ("Files" in a program
// folder).
QString recordings_folder();
