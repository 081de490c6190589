#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Starting a downloaded update program: only when its signature verifies against the
// release public key; then it is made executable for its owner and started on its own
// (arguments as a list, never through a shell), with the program folder as its one
// argument so that it knows what to replace.

// Starts program with arguments; false when it could not be started.
using UpdateStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

struct UpdateLaunch {
    bool started = false;
    QString problem; // why nothing was started
};

// Verifies program against signatureFile with publicKey and starts it with start (a
// detached process when empty).
UpdateLaunch launch_verified_update(const QString& program, const QString& signatureFile,
                                    const QString& publicKey, const UpdateStarter& start = {});
