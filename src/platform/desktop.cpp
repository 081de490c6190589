/*
 * Starts outside programs for the desktop: the document opener, either detached or watched through
 * Qt signals with failures passed to a callback, and a sound player for the beep. The opener comes
 * from set_shell_opener, else TAVI_OPENER, else xdg-open.
 */
#include "platform/desktop.h"

#include "platform/program_folder.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The opener set by set_shell_opener; while empty, the environment or the default decides.
QString g_opener;

} // namespace

void set_shell_opener(const QString& program) {
    g_opener = program;
}

QString shell_opener() {
    if (!g_opener.isEmpty()) return g_opener;
    const QString env = qEnvironmentVariable("TAVI_OPENER");
    return env.isEmpty() ? QStringLiteral("xdg-open") : env;
}

bool shell_open(const QString& path) {
    if (path.isEmpty()) return false;
    // The result only tells whether the process started; the opener's own exit code is never seen
    // here.
    return QProcess::startDetached(shell_opener(), {path}, working_folder());
}

void shell_open_checked(const QString& path, std::function<void(const QString&)> failed) {
    const QString opener = shell_opener();
    if (path.isEmpty()) {
        if (failed) failed(QStringLiteral("no document"));
        return;
    }
    // No parent: the process object is deleted when the opener ends, never before, so an
    // opener still running at the program's end is not killed with it.
    auto* process = new QProcess();
    process->setProgram(opener);
    process->setArguments({path});
    process->setWorkingDirectory(working_folder());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, opener, failed](QProcess::ProcessError error) {
                         // Other errors, such as a crash, are followed by finished, which reports
                         // and deletes; FailedToStart brings no finished signal, so the object
                         // must be deleted here.
                         if (error != QProcess::FailedToStart) return;
                         if (failed) failed(opener + QStringLiteral(" cannot be started"));
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, opener, failed](int code, QProcess::ExitStatus status) {
                         if (failed && (status != QProcess::NormalExit || code != 0))
                             failed(opener + QStringLiteral(" ended with exit code %1").arg(code));
                         process->deleteLater();
                     });
    process->start();
}

void play_beep(int flag) {
    if (flag != 1) return;
    const QString wav = shipped_path(QStringLiteral("beep.wav"));
    if (!QFileInfo(wav).isFile()) return;
    struct Player {
        const char* program;
        QStringList extra;
    };
    // Tried in this order: the first one found on the PATH is started and the rest are skipped,
    // even when that start fails.
    const Player players[] = {{"paplay", {}}, {"pw-play", {}}, {"aplay", {QStringLiteral("-q")}}};
    for (const Player& p : players) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(p.program));
        if (program.isEmpty()) continue;
        QProcess::startDetached(program, p.extra + QStringList{wav});
        return;
    }
}
