#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Starting a downloaded update program: only when its signature verifies against the
// release public key, and then exactly the bytes that were verified. The program file is
// read once into memory; the signature is checked over those bytes, and those bytes are
// what runs (platform/sealed_exec.h: a sealed copy in memory, started on its own, never
// the file by its name, which another writer could replace meanwhile). Arguments go as a
// list, never through a shell: the program folder as the one argument, so that the update
// program knows what to replace.

// Starts the verified bytes of program with arguments; false when they could not be
// started. program is the file they were read from (the process's name).
using UpdateStarter = std::function<bool(const QString& program, const QByteArray& verified,
                                         const QStringList& arguments)>;

struct UpdateLaunch {
    bool started = false;
    QString problem; // why nothing was started
};

// Verifies program against signatureFile with publicKey and starts the verified bytes with
// start (a detached process of a sealed copy when empty).
UpdateLaunch launch_verified_update(const QString& program, const QString& signatureFile,
                                    const QString& publicKey, const UpdateStarter& start = {});
