/*
 * Implements SecretStore for the tests, keeping its secrets in a hash and appending every call to
 * calls before answering. Each reply goes through answer, which, depending on mode, delivers it at
 * once, after 20 ms through the event loop, not at all, or replaces it with an Unavailable reply
 * "locked". Silent and Refusing also keep writes and removes from touching the table, while
 * refuseWrites fails every write whatever the mode.
 */
#pragma once

#include "publish/secret_store.h"

#include <QHash>
#include <QMetaObject>
#include <QStringList>
#include <QTimer>

// A keyring for the tests: a table of secrets that answers at once, a moment later (as a
// real one does), never, or refuses. Records every call.
class FakeSecretStore : public SecretStore {
public:
    enum class Mode { Immediate, Later, Silent, Refusing };

    // Later is the default because it answers through the event loop, as a real keyring does.
    Mode mode = Mode::Later;
    bool refuseWrites = false;
    QHash<QString, QString> secrets;
    QStringList calls; // "read KEY", "write KEY", "remove KEY"

    void read(const QString& key, Callback done) override {
        calls << QStringLiteral("read ") + key;
        Reply r;
        if (secrets.contains(key)) {
            r.outcome = Outcome::Done;
            r.secret = secrets.value(key);
        } else {
            r.outcome = Outcome::NotFound;
        }
        answer(r, std::move(done));
    }
    void write(const QString& key, const QString& secret, Callback done) override {
        calls << QStringLiteral("write ") + key;
        if (refuseWrites) {
            // Even a refused write goes through answer, so the mode still decides when, or
            // whether, the refusal arrives.
            answer(Reply{Outcome::Unavailable, {}, QStringLiteral("write refused")},
                   std::move(done));
            return;
        }
        // In Silent and Refusing modes nothing is stored, so a later read in another mode finds
        // nothing.
        if (mode != Mode::Silent && mode != Mode::Refusing) secrets.insert(key, secret);
        answer(Reply{Outcome::Done, {}, {}}, std::move(done));
    }
    void remove(const QString& key, Callback done) override {
        calls << QStringLiteral("remove ") + key;
        // Done only when a key was really removed; in Silent and Refusing modes the table is not
        // touched, so the result is NotFound.
        const bool had = mode != Mode::Silent && mode != Mode::Refusing && secrets.remove(key) > 0;
        answer(Reply{had ? Outcome::Done : Outcome::NotFound, {}, {}}, std::move(done));
    }

private:
    void answer(Reply r, Callback done) {
        switch (mode) {
        case Mode::Immediate:
            done(r);
            break;
        case Mode::Later:
            // The reply and the callback are copied into the timer, so the call returns first and
            // the answer needs a running event loop.
            QTimer::singleShot(20, [r, done] { done(r); });
            break;
        case Mode::Silent:
            break; // never answers
        case Mode::Refusing:
            // Whatever reply was built, the caller sees a refusal with the error text "locked".
            done(Reply{Outcome::Unavailable, {}, QStringLiteral("locked")});
            break;
        }
    }
};
