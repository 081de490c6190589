#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The system's dial-up entries are NetworkManager's connections, driven through its
// command-line client. Every call passes its arguments as a list straight to the program
// (no shell), so names with blanks, quotes or semicolons reach it literally.
//
// Thread contract: GUI thread. The calls wait in a local event loop, so pending events
// (and re-entrant handlers) run while they wait.

// The client program: the one set here, else $TAVI_NMCLI, else "nmcli". An empty text
// restores the default (tests point it at a stand-in script).
void set_nmcli_program(const QString& program);
QString nmcli_program();

// The result of one run of a program.
struct ProcessRun {
    bool started = false;  // false: the program could not be started (missing, not allowed)
    bool finished = false; // false: not started, crashed or still running at the time limit
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QString problem; // what went wrong, for the log; empty after a clean exit 0
    bool ok() const { return finished && exitCode == 0; }
};

// Runs program with arguments and waits (events running) at most timeoutMs for its end;
// a program still running then is killed.
ProcessRun run_program(const QString& program, const QStringList& arguments, int timeoutMs);

// One line of nmcli's terse output with its escapes ("\:" and "\\") undone.
QString nmcli_unescape(const QString& field);

// The names of all connections ("nmcli -t -f NAME connection show"), or of the active ones
// (with "--active"). problem is set when nmcli is missing or fails.
struct ConnectionList {
    QStringList names;
    QString problem;
};
ConnectionList nmcli_connections(bool activeOnly);

// Brings a connection up: starts "nmcli connection up id <name>" and then, up to checks
// times, waits intervalMs (events running) and looks whether the connection is active. The
// wait ends early once nmcli has finished and the check after that has been made; nmcli
// still running after the last check is stopped.
struct DialResult {
    bool active = false;        // the connection appeared among the active ones
    bool dialSucceeded = false; // nmcli finished with exit code 0
    QString problem;            // why it failed, for the log
};
DialResult nmcli_dial(const QString& name, int checks, int intervalMs);
