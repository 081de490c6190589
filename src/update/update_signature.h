#pragma once

#include <QByteArray>
#include <QString>

// The check that keeps downloaded code from running unchecked: a detached Ed25519
// signature (libsodium) of the whole update program, published beside it as
// exe + "_Update.exe.sig" (the 64 signature bytes, raw or as base64 text), verified against
// the release public key (its 32 bytes as base64 or hexadecimal text, release_key.h).

// The largest update program that is checked (and so the largest that can run).
constexpr qint64 kMaxUpdateProgramBytes = 512LL * 1024 * 1024;
// The largest signature file taken (a signature is 64 bytes, 88 as base64 text).
constexpr qint64 kMaxSignatureFileBytes = 4096;

// "" when the signature of data verifies; else the reason it does not.
QString verify_signature(const QByteArray& data, const QByteArray& signatureFile,
                         const QString& publicKeyBase64);
// Reads the update program (at most kMaxUpdateProgramBytes) or the signature file (at most
// kMaxSignatureFileBytes) in one go into *data; "" or why not (missing, no regular file,
// unreadable, too large).
QString read_update_program(const QString& program, QByteArray* data);
QString read_signature_file(const QString& signatureFile, QByteArray* data);
// The same for two files on disk; a missing or unreadable file is a reason as well.
QString verify_signature_files(const QString& program, const QString& signatureFile,
                               const QString& publicKeyBase64);
