// The desktop's keyring through QtKeychain: the secret service (GNOME Keyring, KWallet,
// KeePassXC, ...) on the session bus.

#include "publish/secret_store.h"

#include <QCoreApplication>

#include <qt6keychain/keychain.h>

namespace {

// Every entry is stored under this one service name; only the key passed to read, write and remove
// tells the entries apart.
const QString kService = QStringLiteral("Tavi");

// Maps a finished job's error to an Outcome: no error gives Done, a missing entry gives NotFound,
// and any other error gives Unavailable with the job's error text. The secret stays empty here.
SecretStore::Reply reply_of(const QKeychain::Job& job) {
    SecretStore::Reply reply;
    switch (job.error()) {
    case QKeychain::NoError:
        reply.outcome = SecretStore::Outcome::Done;
        break;
    case QKeychain::EntryNotFound:
        reply.outcome = SecretStore::Outcome::NotFound;
        break;
    default:
        reply.outcome = SecretStore::Outcome::Unavailable;
        reply.error = job.errorString();
        break;
    }
    return reply;
}

class KeychainStore : public SecretStore {
public:
    void read(const QString& key, Callback done) override {
        // The job's parent is the application instance, not the caller, so the request goes on
        // after read returns and the answer arrives later through done.
        auto* job = new QKeychain::ReadPasswordJob(kService, QCoreApplication::instance());
        job->setKey(key);
        // The job is the connection's context, so the connection ends with the job. The callback
        // is moved into the lambda and runs once, when the job finishes.
        QObject::connect(
            job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job* j) {
                Reply reply = reply_of(*j);
                // The secret is copied only on Done, so NotFound and Unavailable replies carry an
                // empty secret.
                if (reply.outcome == Outcome::Done)
                    reply.secret = static_cast<QKeychain::ReadPasswordJob*>(j)->textData();
                done(reply);
            });
        job->start(); // deletes itself after finished
    }

    void write(const QString& key, const QString& secret, Callback done) override {
        auto* job = new QKeychain::WritePasswordJob(kService, QCoreApplication::instance());
        job->setKey(key);
        job->setTextData(secret);
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [done = std::move(done)](QKeychain::Job* j) { done(reply_of(*j)); });
        job->start();
    }

    void remove(const QString& key, Callback done) override {
        auto* job = new QKeychain::DeletePasswordJob(kService, QCoreApplication::instance());
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [done = std::move(done)](QKeychain::Job* j) { done(reply_of(*j)); });
        job->start();
    }
};

// Set by set_secret_store and not owned: an installed store must stay alive while it is installed.
// nullptr sends secret_store back to the keyring.
SecretStore* g_installed = nullptr;

} // namespace

SecretStore& desktop_keyring() {
    // Built on the first call and kept until the program exits.
    static KeychainStore store;
    return store;
}

// An installed store always takes precedence over the keyring.
SecretStore& secret_store() {
    return g_installed ? *g_installed : desktop_keyring();
}

void set_secret_store(SecretStore* store) {
    g_installed = store;
}
