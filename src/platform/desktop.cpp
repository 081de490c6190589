#include "platform/desktop.h"

#include "core/program_folder.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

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
    return QProcess::startDetached(shell_opener(), {path}, program_folder());
}

void play_beep(int flag) {
    if (flag != 1) return;
    const QString wav = program_path(QStringLiteral("beep.wav"));
    if (!QFileInfo(wav).isFile()) return;
    struct Player {
        const char* program;
        QStringList extra;
    };
    const Player players[] = {{"paplay", {}}, {"pw-play", {}}, {"aplay", {QStringLiteral("-q")}}};
    for (const Player& p : players) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(p.program));
        if (program.isEmpty()) continue;
        QProcess::startDetached(program, p.extra + QStringList{wav});
        return;
    }
}
