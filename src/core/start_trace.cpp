/*
 * Appends timestamped start-up markers to start.log in the working folder, one per call, and
 * deletes that file on request.
 */
#include "core/start_trace.h"

#include "core/log_file.h"
#include "platform/program_folder.h"

#include <QFile>

QString start_trace_path() {
    return working_path(QStringLiteral("start.log"));
}

void start_marker(int marker) {
    append_to_file(start_trace_path(),
                   log_timestamp() + QStringLiteral(": ") + QString::number(marker), false, 0, 0);
}

void delete_start_trace() {
    QFile::remove(start_trace_path());
}
