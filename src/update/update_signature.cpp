#include "update/update_signature.h"

#include <QFile>

#include <sodium.h>

namespace {

bool sodium_ready() {
    static const int result = sodium_init(); // 0 first time, 1 when already done
    return result >= 0;
}

// The signature bytes of a signature file: 64 raw bytes, or their base64 text.
QByteArray signature_bytes(const QByteArray& file) {
    if (file.size() == crypto_sign_BYTES) return file;
    const auto decoded =
        QByteArray::fromBase64Encoding(file.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

} // namespace

QString verify_signature(const QByteArray& data, const QByteArray& signatureFile,
                         const QString& publicKeyBase64) {
    if (!sodium_ready()) return QStringLiteral("libsodium cannot be initialised");
    const auto key = QByteArray::fromBase64Encoding(publicKeyBase64.trimmed().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != crypto_sign_PUBLICKEYBYTES)
        return QStringLiteral("the release public key is no Ed25519 key");
    const QByteArray signature = signature_bytes(signatureFile);
    if (signature.size() != crypto_sign_BYTES)
        return QStringLiteral("the signature file holds no Ed25519 signature");
    if (crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char*>(signature.constData()),
            reinterpret_cast<const unsigned char*>(data.constData()), quint64(data.size()),
            reinterpret_cast<const unsigned char*>(key.decoded.constData())) != 0)
        return QStringLiteral("the signature does not match the update program");
    return QString();
}

QString verify_signature_files(const QString& program, const QString& signatureFile,
                               const QString& publicKeyBase64) {
    QFile sig(signatureFile);
    if (!sig.open(QIODevice::ReadOnly))
        return QStringLiteral("no signature file: ") + signatureFile;
    const QByteArray signature = sig.read(4096);
    QFile file(program);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("no update program: ") + program;
    if (file.size() > kMaxUpdateProgramBytes)
        return QStringLiteral("the update program is too large");
    const QByteArray data = file.readAll();
    if (data.size() != file.size()) return QStringLiteral("the update program cannot be read");
    return verify_signature(data, signature, publicKeyBase64);
}
