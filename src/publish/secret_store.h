#pragma once

#include <QString>

#include <functional>

// The desktop's keyring, as far as the web clients need it: one secret per key, read,
// written and removed asynchronously. The program uses the desktop's secret service
// (QtKeychain, secret_store.cpp); tests install their own.
//
// Every call answers exactly once through its callback, on the GUI thread, possibly before
// it returns. A keyring that never answers is the caller's to time out (an answer after
// that is simply late). GUI thread only.
class SecretStore {
public:
    enum class Outcome {
        Done,       // read: the secret was found; write, remove: done
        NotFound,   // read, remove: nothing stored under the key
        Unavailable // no keyring answered, or it refused (locked, denied)
    };
    struct Reply {
        Outcome outcome = Outcome::Unavailable;
        QString secret; // read only
        QString error;  // a description when Unavailable
    };
    using Callback = std::function<void(const Reply&)>;

    virtual ~SecretStore() = default;
    virtual void read(const QString& key, Callback done) = 0;
    virtual void write(const QString& key, const QString& secret, Callback done) = 0;
    virtual void remove(const QString& key, Callback done) = 0;
};

// The installed store, else the desktop's keyring.
SecretStore& secret_store();
// Installs a store (not owned); nullptr restores the desktop's keyring.
void set_secret_store(SecretStore* store);

// The desktop's keyring through QtKeychain (service "Tavi").
SecretStore& desktop_keyring();
