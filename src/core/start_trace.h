#pragma once

#include <QString>

// The start-up trace "start.log" in the program folder: one quoted line
// "<date time>: <marker>" per marker, never truncated, deleted after a complete start.
QString start_trace_path();
void start_marker(int marker);
void delete_start_trace();
