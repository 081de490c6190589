#include "update/update_launch.h"

#include "platform/program_folder.h"
#include "platform/sealed_exec.h"
#include "update/update_signature.h"

#include <QFile>

UpdateLaunch launch_verified_update(const QString& program, const QString& signatureFile,
                                    const QString& publicKey, const UpdateStarter& start) {
    // One read of each file: what is verified below is what runs.
    QByteArray bytes;
    QByteArray signature;
    QString problem = read_signature_file(signatureFile, &signature);
    if (problem.isEmpty()) problem = read_update_program(program, &bytes);
    if (problem.isEmpty()) problem = verify_signature(bytes, signature, publicKey);
    if (!problem.isEmpty()) return {false, problem};
    // For an operator who runs it by hand later; what starts now does not depend on it.
    QFile file(program);
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    const QStringList arguments{program_folder()};
    if (start) {
        if (!start(program, bytes, arguments))
            return {false, QStringLiteral("the update program does not start: ") + program};
        return {true, QString()};
    }
    problem = start_sealed_program(bytes, program, arguments);
    if (!problem.isEmpty())
        return {false, QStringLiteral("the update program does not start: ") + problem};
    return {true, QString()};
}
