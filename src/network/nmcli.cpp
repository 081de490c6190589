/*
 * Runs the NetworkManager client as a child process to list connections and to bring one up. While
 * waiting it runs a local event loop when an application object exists and blocks otherwise.
 * Results come back as plain structs, with a problem text for the log instead of exceptions. The
 * program name is resolved on every call: an explicit setting first, then the environment
 * variable, then "nmcli".
 */
#include "network/nmcli.h"

#include "core/event_wait.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

// An empty value means no override, so nmcli_program falls back to the environment variable or
// "nmcli".
QString g_program;

constexpr int kListTimeoutMs = 10000;

QString describe(const ProcessRun& run, const QString& program) {
    if (!run.started) return QStringLiteral("%1 could not be started").arg(program);
    // The checks run in order: not started, then not finished, then exit code. A nonzero exit
    // reports stderr, or stdout when stderr is empty.
    if (!run.finished) return QStringLiteral("%1 did not finish").arg(program);
    if (run.exitCode == 0) return QString();
    QString text = QString::fromLocal8Bit(run.err).trimmed();
    if (text.isEmpty()) text = QString::fromLocal8Bit(run.out).trimmed();
    return QStringLiteral("%1 exit code %2: %3").arg(program).arg(run.exitCode).arg(text);
}

} // namespace

void set_nmcli_program(const QString& program) {
    g_program = program;
}

QString nmcli_program() {
    if (!g_program.isEmpty()) return g_program;
    const QString env = qEnvironmentVariable("TAVI_NMCLI");
    return env.isEmpty() ? QStringLiteral("nmcli") : env;
}

ProcessRun run_program(const QString& program, const QStringList& arguments, int timeoutMs) {
    ProcessRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs)) {
        run.problem = describe(run, program) + QStringLiteral(" (") + process.errorString() +
                      QStringLiteral(")");
        return run;
    }
    run.started = true;
    // Without an application object there is no event loop to run, so the wait blocks instead.
    if (QCoreApplication::instance()) {
        EventWait::until(
            program, [&process] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    } else {
        process.waitForFinished(timeoutMs);
    }
    // A program still running at the limit is killed. finished then stays false, so describe
    // reports "did not finish", and any output produced so far is still read.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    } else {
        run.finished = process.exitStatus() == QProcess::NormalExit;
        run.exitCode = process.exitCode();
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.problem = describe(run, program);
    return run;
}

QString nmcli_unescape(const QString& field) {
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash is dropped and the next character kept as it is. For example, "a\:b" becomes
        // "a:b", and a lone trailing backslash is kept.
        if (field[i] == u'\\' && i + 1 < field.size()) ++i;
        out += field[i];
    }
    return out;
}

ConnectionList nmcli_connections(bool activeOnly) {
    QStringList args{QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("NAME"),
                     QStringLiteral("connection"), QStringLiteral("show")};
    if (activeOnly) args.append(QStringLiteral("--active"));
    const QString program = nmcli_program();
    const ProcessRun run = run_program(program, args, kListTimeoutMs);
    ConnectionList list;
    if (!run.ok()) {
        list.problem = run.problem;
        return list;
    }
    const QString text = QString::fromUtf8(run.out);
    // Terse output puts one name per line. A trailing CR is removed and blank lines, including the
    // one after the final newline, are skipped.
    for (const QString& line : text.split(u'\n')) {
        QString name = line;
        if (name.endsWith(u'\r')) name.chop(1);
        if (name.isEmpty()) continue;
        list.names.append(nmcli_unescape(name));
    }
    return list;
}

DialResult nmcli_dial(const QString& name, int checks, int intervalMs) {
    DialResult result;
    const QString program = nmcli_program();
    QProcess dial;
    dial.setProgram(program);
    dial.setArguments(
        {QStringLiteral("connection"), QStringLiteral("up"), QStringLiteral("id"), name});
    dial.start(QIODevice::ReadOnly);
    if (!dial.waitForStarted(kListTimeoutMs)) {
        result.problem =
            QStringLiteral("%1 could not be started (%2)").arg(program, dial.errorString());
        return result;
    }
    // Each round waits one interval before checking. With 30 checks of 500 ms the wait is about 15
    // s, plus the time each active-list query takes.
    for (int i = 0; i < checks; ++i) {
        if (QCoreApplication::instance()) {
            EventWait::for_ms(program + QStringLiteral(" connection up"), intervalMs);
        } else {
            dial.waitForFinished(intervalMs);
        }
        // Whether the dial had finished is read before the active list is queried, so the round
        // that sees nmcli finished still makes one last check.
        const bool dialDone = dial.state() == QProcess::NotRunning;
        const ConnectionList active = nmcli_connections(true);
        if (active.names.contains(name)) {
            result.active = true;
            break;
        }
        if (dialDone) break;
    }
    // Still running after the last check means the dial is killed, and dialSucceeded stays false.
    if (dial.state() != QProcess::NotRunning) {
        dial.kill();
        dial.waitForFinished(1000);
        result.problem = QStringLiteral("%1 did not finish in time").arg(program);
    } else {
        // Builds a ProcessRun so that ok() and describe judge the dial's exit the same way as any
        // other run.
        ProcessRun run;
        run.started = true;
        run.finished = dial.exitStatus() == QProcess::NormalExit;
        run.exitCode = dial.exitCode();
        run.out = dial.readAllStandardOutput();
        run.err = dial.readAllStandardError();
        result.dialSucceeded = run.ok();
        result.problem = describe(run, program);
    }
    return result;
}
