#pragma once

#include <QByteArray>
#include <QString>

#include <sodium.h>

// A fresh Ed25519 key pair for the tests, standing in for the release key.
class SigningKey {
public:
    SigningKey() {
        if (sodium_init() < 0) abort();
        crypto_sign_keypair(public_, secret_);
    }
    ~SigningKey() { sodium_memzero(secret_, sizeof secret_); }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    QString publicKey() const {
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(public_), sizeof public_).toBase64());
    }
    // The 64 bytes of the detached signature of data.
    QByteArray sign(const QByteArray& data) const {
        QByteArray out(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(out.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()),
                             quint64(data.size()), secret_);
        return out;
    }

private:
    unsigned char public_[crypto_sign_PUBLICKEYBYTES];
    unsigned char secret_[crypto_sign_SECRETKEYBYTES];
};
