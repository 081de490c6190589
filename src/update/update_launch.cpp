#include "update/update_launch.h"

#include "platform/program_folder.h"
#include "update/update_signature.h"

#include <QFile>
#include <QProcess>

UpdateLaunch launch_verified_update(const QString& program, const QString& signatureFile,
                                    const QString& publicKey, const UpdateStarter& start) {
    const QString problem = verify_signature_files(program, signatureFile, publicKey);
    if (!problem.isEmpty()) return {false, problem};
    QFile file(program);
    if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner))
        return {false, QStringLiteral("the update program cannot be made executable: ") +
                           file.errorString()};
    const QStringList arguments{program_folder()};
    const bool started =
        start ? start(program, arguments) : QProcess::startDetached(program, arguments);
    if (!started) return {false, QStringLiteral("the update program does not start: ") + program};
    return {true, QString()};
}
