#include "webcam/recording_mixer.h"

#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString kDefaultProgram = QStringLiteral("pavucontrol");

QString& program() {
    static QString p = kDefaultProgram;
    return p;
}

// The program's path: a path as given when it is an executable file, else found on PATH.
QString executable(const QString& name) {
    if (name.contains(u'/')) {
        const QFileInfo info(name);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(name);
}

} // namespace

bool open_recording_mixer() {
    const QString path = executable(program());
    // Tab 4: the input devices.
    if (!path.isEmpty() && QProcess::startDetached(path, {QStringLiteral("--tab=4")})) {
        log_debug(QStringLiteral("Tavi"), QStringLiteral("Aufnahmemixer gestartet: ") + path);
        return true;
    }
    dialogs().message(languages().text(96), QStringLiteral("Tavi"), MsgIcon::Information);
    return false;
}

void set_recording_mixer_program(const QString& p) {
    program() = p.isEmpty() ? kDefaultProgram : p;
}
