/*
 * Keeps the admin password in the settings, stored as a libsodium Argon2id hash string, together
 * with one protection flag per protection number. Init_Admin loads both, converts a password still
 * kept in clear text into its hash, and registers verifiziere_authentification as the
 * authorization check. From then on, a check for a protected number asks for the password in a
 * dialog, and passwort_stimmt compares the answer against the stored hash. setAdminPasswort hashes
 * a new password before storing it, and admin() hands out the one shared instance.
 */
#include "admin/admin_class.h"

#include "core/authorization.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/setting.h"

#include <sodium.h>

namespace {

const QString kSection = QStringLiteral("Admin Class");
const QString kHashPrefix = QStringLiteral("$argon2id$");

const Setting<QString> kAdminPasswort{kSection, "mvarAdminPasswort", QString()};
// One flag per protection number n: kProtected.numbered(n).
const Setting<bool> kProtected{kSection, "mvarProtected", false};

bool sodium_ready() {
    // sodium_init runs only once, on the first call; the result is kept, and a negative value
    // (initialisation failed) makes every later hash or verify step refuse.
    static const int result = sodium_init(); // 0 first time, 1 when already done
    return result >= 0;
}

} // namespace

Admin_Class::Admin_Class() : passwort_(kAdminPasswort) {}

// Argon2id with libsodium's interactive limits; the returned string carries its own salt and
// parameters, so verifying needs nothing else. The UTF-8 copy of the clear text is wiped
// afterwards. The result is empty when sodium is unavailable or hashing fails.
QString hash_admin_password(const QString& clear) {
    if (!sodium_ready()) return {};
    QByteArray bytes = clear.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc =
        crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    return rc == 0 ? QString::fromLatin1(out) : QString();
}

// Argon2id strings from crypto_pwhash_str begin with this prefix; any other stored value is
// treated as a clear-text password.
bool is_admin_password_hash(const QString& stored) {
    return stored.startsWith(kHashPrefix);
}

void Admin_Class::Init_Admin() {
    Trace trace(kSection, QStringLiteral("Init_Admin Class"));
    log_status(kSection, QStringLiteral("Initialisieren Admin Class ..."));
    passwort_.load();
    // Protection flags are read by number, 0 to kProtectionCount - 1, from settings named after
    // kProtected.
    for (int n = 0; n < kProtectionCount; ++n)
        protected_[n] = kProtected.numbered(n).read();

    // A password kept in clear by an older install: from now on only its hash is stored.
    if (hasPassword() && !is_admin_password_hash(passwort_)) setAdminPasswort(passwort_);

    set_authorization_check([this](int n) { return verifiziere_authentification(n); });
    clear_statuspanel();
}

// An empty password removes protection: passwort_stimmt then accepts only an empty answer. When
// hashing fails, the stored value is left untouched.
void Admin_Class::setAdminPasswort(const QString& clear) {
    if (clear.isEmpty()) {
        passwort_.set(QString());
        return;
    }
    const QString hash = hash_admin_password(clear);
    if (hash.isEmpty()) {
        log_error(kSection + QStringLiteral(" / AdminPasswort"),
                  QStringLiteral("The password could not be hashed (libsodium); the previous "
                                 "password stays in force."));
        return;
    }
    passwort_.set(hash);
}

// Without a stored password only the empty answer matches; with one, an empty answer never
// matches, even before the hash is checked.
bool Admin_Class::passwort_stimmt(const QString& answer) const {
    if (!hasPassword()) return answer.isEmpty();
    if (answer.isEmpty()) return false;
    if (!is_admin_password_hash(passwort_)) return answer == passwort_; // not yet converted
    if (!sodium_ready()) return false;
    QByteArray bytes = answer.toUtf8();
    // Latin-1 is enough because the stored hash string is plain ASCII.
    const QByteArray hash = passwort_.get().toLatin1();
    const bool ok = crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                             static_cast<unsigned long long>(bytes.size())) == 0;
    sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    return ok;
}

// Numbers outside 0 to kProtectionCount - 1 count as unprotected.
bool Admin_Class::Protected(int n) const {
    return n >= 0 && n < kProtectionCount && protected_[n];
}

// Out-of-range numbers are ignored and nothing is written.
void Admin_Class::setProtected(int n, bool on) {
    if (n < 0 || n >= kProtectionCount) return;
    protected_[n] = on;
    kProtected.numbered(n).write(on);
}

bool Admin_Class::verifiziere_authentification(int n) {
    Trace trace(kSection, QStringLiteral("verifiziere_authentification"));
    log_status(kSection,
               QStringLiteral("Initialisieren verifiziere_authentification ") + QString::number(n));
    if (n < 0 || n >= kProtectionCount) {
        trace.fail(QStringLiteral("Protection number %1 out of range (0 to %2)")
                       .arg(n)
                       .arg(kProtectionCount - 1));
        return false;
    }
    // An unprotected number passes at once, without a dialog.
    if (!protected_[n]) {
        clear_statuspanel();
        return true;
    }
    // Cancel answers the empty text.
    const QString answer = dialogs()
                               .input(languages().text(51), languages().text(52), QString(), true)
                               .value_or(QString());
    // Cancel gives the empty text, which fails whenever a password is set.
    if (passwort_stimmt(answer)) {
        log_status(kSection, QStringLiteral("Zugang authorisiert."));
        return true;
    }
    log_status(kSection, QStringLiteral("Zugang nicht authorisiert."));
    return false;
}

// Created on first use and shared by every caller for the program's lifetime.
Admin_Class& admin() {
    static Admin_Class instance;
    return instance;
}
