/*
 * Checks an update program against its detached Ed25519 signature with libsodium and reads both
 * files within fixed size bounds through read_regular_file. verify_signature tests, in order, that
 * the library initialises, that a key is set, that it parses to 32 bytes and that the signature
 * has 64 bytes, before the cryptographic check; the first test that fails returns its reason and
 * an empty string means verified. The two readers map each read outcome to a reason text.
 * verify_signature_files chains both reads, signature first, and then the verification.
 */
#include "update/update_signature.h"

#include "platform/whole_file.h"
#include "update/release_key.h"

#include <sodium.h>

namespace {

bool sodium_ready() {
    // The function-local static makes sodium_init run once, on first use, and keeps its result; a
    // negative result makes this and every later call fail.
    static const int result = sodium_init(); // 0 first time, 1 when already done
    return result >= 0;
}

// The signature bytes of a signature file: 64 raw bytes, or their base64 text.
QByteArray signature_bytes(const QByteArray& file) {
    // A file of exactly 64 bytes is taken raw. Anything else is trimmed and decoded as base64, so
    // an 88-character text with a trailing newline gives 64 bytes. Invalid base64 gives an empty
    // array, which verify_signature then refuses by its size.
    if (file.size() == crypto_sign_BYTES) return file;
    const auto decoded =
        QByteArray::fromBase64Encoding(file.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

} // namespace

QString verify_signature(const QByteArray& data, const QByteArray& signatureFile,
                         const QString& publicKeyBase64) {
    if (!sodium_ready()) return QStringLiteral("libsodium cannot be initialised");
    if (publicKeyBase64.trimmed().isEmpty())
        return QStringLiteral("no release public key is set up");
    const std::optional<QByteArray> key = parse_release_key(publicKeyBase64);
    // The size is checked again because the Ed25519 call reads exactly 32 key bytes.
    if (!key || key->size() != crypto_sign_PUBLICKEYBYTES)
        return QStringLiteral("the release public key is no Ed25519 key");
    const QByteArray signature = signature_bytes(signatureFile);
    if (signature.size() != crypto_sign_BYTES)
        return QStringLiteral("the signature file holds no Ed25519 signature");
    // The signature covers the whole of data; any non-zero result counts as a mismatch.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                    reinterpret_cast<const unsigned char*>(data.constData()),
                                    quint64(data.size()),
                                    reinterpret_cast<const unsigned char*>(key->constData())) != 0)
        return QStringLiteral("the signature does not match the update program");
    return QString();
}

QString read_signature_file(const QString& signatureFile, QByteArray* data) {
    RegularFileRead read = read_regular_file(signatureFile, kMaxSignatureFileBytes);
    switch (read.outcome) {
    case RegularFileRead::Read:
        *data = std::move(read.data);
        return QString();
    case RegularFileRead::Missing:
        return QStringLiteral("no signature file: ") + signatureFile;
    case RegularFileRead::TooLarge:
        return QStringLiteral("the signature file is too large");
    case RegularFileRead::NotRegular:
    // A path that is no regular file and a file that cannot be read share one message, which
    // carries the reader's own reason.
    case RegularFileRead::Unreadable:
        break;
    }
    return QStringLiteral("the signature file cannot be read: ") + read.why;
}

QString read_update_program(const QString& program, QByteArray* data) {
    RegularFileRead read = read_regular_file(program, kMaxUpdateProgramBytes);
    switch (read.outcome) {
    case RegularFileRead::Read:
        *data = std::move(read.data);
        return QString();
    case RegularFileRead::Missing:
        return QStringLiteral("no update program: ") + program;
    case RegularFileRead::TooLarge:
        return QStringLiteral("the update program is too large");
    case RegularFileRead::NotRegular:
    case RegularFileRead::Unreadable:
        break;
    }
    return QStringLiteral("the update program cannot be read: ") + read.why;
}

QString verify_signature_files(const QString& program, const QString& signatureFile,
                               const QString& publicKeyBase64) {
    QByteArray signature;
    QByteArray data;
    QString problem = read_signature_file(signatureFile, &signature);
    if (problem.isEmpty()) problem = read_update_program(program, &data);
    return problem.isEmpty() ? verify_signature(data, signature, publicKeyBase64) : problem;
}
