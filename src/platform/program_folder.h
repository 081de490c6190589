#pragma once

#include <QString>

// The program folder: $TAVI_HOME when set, else the folder of the executable. The shipped
// data (Templates, Profile, Lang, Tip, Help) and the working folders live below it.
QString program_folder();

// A path below the program folder: program_path("Lang") -> "<folder>/Lang".
QString program_path(const QString& relative);
