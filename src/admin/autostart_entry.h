#pragma once

#include <QString>

// The program's entry in the desktop's autostart (XDG Autostart): the desktop entry
// "tavi.desktop" in $XDG_CONFIG_HOME/autostart (by default ~/.config/autostart), named
// "TC Tavi", running the program's executable, with " -min" when it shall start minimised.

// The entry's path.
QString autostart_entry_path();
// The executable the entry runs: "tavi" in the program folder.
QString autostart_program();

// One argument of an Exec line, quoted: in double quotes, with '"', '`', '$' and '\'
// escaped by a backslash and '%' doubled.
QString quote_exec_argument(const QString& argument);
// The Exec value: the quoted program, then " -min" when minimised (before the file's own
// escaping of string values).
QString autostart_exec(const QString& program, bool minimised);
// The whole desktop entry file.
QByteArray autostart_entry_content(const QString& program, bool minimised);

// Writes the entry atomically (folder created when missing). Returns "" on success,
// else the reason.
QString write_autostart_entry(bool minimised);
// Removes the entry; an entry that is not there is no failure. Returns "" on success,
// else the reason.
QString remove_autostart_entry();
