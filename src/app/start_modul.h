#pragma once

#include <QStringList>

// The program's start: the start-up sequence with its markers in "start.log", then the
// event loop until shut-down. Returns the process's exit code.
int start_tavi(const QStringList& arguments);

// True when "min" stands anywhere in the command line (the program's own name aside).
bool start_minimised(const QStringList& arguments);
