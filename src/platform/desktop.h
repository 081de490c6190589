#pragma once

#include <QString>

#include <functional>

// The desktop's "open" and its sound system.
// Thread contract: GUI thread.

// Asks the desktop to open a document, folder or URL with its usual program (xdg-open,
// started detached with path as its only argument; no shell is involved). Returns whether
// the opener could be started, not whether it found a program for the document.
bool shell_open(const QString& path);

// The same, watching the opener until it ends: when it cannot be started or ends with a
// failure (xdg-open exits 3 or 4 when no program handles the document), failed is called
// with a short description of the cause, later, on the GUI thread. An opener that keeps
// running (it shows the document itself) is left running, also past the program's end.
void shell_open_checked(const QString& path, std::function<void(const QString& cause)> failed);

// The opener program: the one set here, else $TAVI_OPENER, else "xdg-open". An empty
// text restores the default (tests point it at a stand-in).
void set_shell_opener(const QString& program);
QString shell_opener();

// When flag is 1 and "beep.wav" exists in the program folder, plays it in the background
// through the first of paplay, pw-play and aplay found on the PATH; nothing otherwise.
void play_beep(int flag);
