#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Starts a program from bytes in memory, never from a file by its name: the bytes go into
// a sealed memory file (memfd: no writing, no resizing, the seals themselves fixed) that is
// started with fexecve. What runs is exactly these bytes, whatever happens meanwhile to the
// file they were read from. Linux only.
//
// The program runs detached: a double fork makes it a process of its own session that the
// caller does not wait for, so it goes on when the caller ends. It gets the caller's
// environment, standard output and standard error, standard input from /dev/null, no
// blocked and no handled signal, and of the caller's descriptors only the memory file (an
// interpreter reads a script through /dev/fd/N, which the kernel names as the script).
//
// name: the process's argv[0] and the memory file's name; arguments: argv[1] on, passed as
// they are (no shell). Any thread; waits until the program has been started.

// "" when the program runs; else why it does not.
QString start_sealed_program(const QByteArray& program, const QString& name,
                             const QStringList& arguments);
