/*
 * Holds the three shared logs in one function-local static, handed out by reference, and the Trace
 * scope object that frames an operation with Debug lines or ends it with one Error line.
 */
#include "core/logs.h"

namespace {
struct Logs {
    Log_Class status;
    Log_Class error;
    Log_Class debug;
};
// The static is built on the first call to any accessor, so all three logs come into being
// together, however they are first reached.
Logs& logs() {
    static Logs all; // constructed in the order Status, Error, Debug
    return all;
}
} // namespace

Log_Class& status_log() {
    return logs().status;
}
Log_Class& error_log() {
    return logs().error;
}
Log_Class& debug_log() {
    return logs().debug;
}
QList<Log_Class*> all_logs() {
    return {&logs().status, &logs().error, &logs().debug};
}

void init_logs() {
    error_log().init_log(QStringLiteral("Error_Logfile"));
    debug_log().init_log(QStringLiteral("Debug_Logfile"));
    status_log().init_log(QStringLiteral("Status_Logfile"));
    // Settings corrected while loading, reported now that every log can take a line.
    for (Log_Class* log : all_logs())
        if (!log->loadProblem().isEmpty())
            log_error(log->Logname() + QStringLiteral(" / init_log"), log->loadProblem());
}

Trace::Trace(QString owner, QString name) : owner_(std::move(owner)), name_(std::move(name)) {
    log_debug(owner_, QStringLiteral("Start ") + name_);
}

Trace::~Trace() {
    if (!failed_) log_debug(owner_, QStringLiteral("Ende ") + name_);
}

void Trace::fail(const QString& description) {
    failed_ = true;
    log_error(owner_ + QStringLiteral(" / ") + name_, description);
}
