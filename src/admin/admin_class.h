#pragma once

#include "core/setting.h"

#include <QString>

#include <array>

// The administration password and the protection flags (section "Admin Class").
//
// One password guards program start, exit, the restore from the tray and the opening of
// each kind of window; which of them ask is chosen per protection number 0 ... 25.
//
// The password is never kept in clear: the setting holds a salted Argon2id hash
// (libsodium's crypto_pwhash_str, interactive limits), or "" when no password is set. A
// value in clear left by an older install is taken as the password once and replaced by
// its hash in Init_Admin.
//
// GUI thread only.
class Admin_Class {
public:
    static constexpr int kProtectionCount = 26;

    Admin_Class();

    // Reads the password and the 26 flags and installs verifiziere_authentification as the
    // program's authorisation check.
    void Init_Admin();

    // The stored form of the password: its hash, or "" when none is set.
    QString AdminPasswort() const { return passwort_; }
    bool hasPassword() const { return !passwort_.get().isEmpty(); }
    // Sets the password from its clear text ("" removes it) and stores its hash at once.
    // When hashing fails the old password stays and an Error line says why.
    void setAdminPasswort(const QString& clear);
    // Whether answer is the password (exact, case-sensitive); "" matches no password.
    bool passwort_stimmt(const QString& answer) const;

    // Flag n (0 ... 25); false outside the range.
    bool Protected(int n) const;
    // Stores flag n at once; numbers outside the range are ignored.
    void setProtected(int n, bool on);

    // Whether the action guarded by protection number n may go ahead: true at once when n
    // is not protected, otherwise asks the password (hidden input box).
    bool verifiziere_authentification(int n);

private:
    Stored<QString> passwort_;
    std::array<bool, kProtectionCount> protected_{};
};

// The program's one administration object.
Admin_Class& admin();

// The Argon2id hash of a password (libsodium, interactive limits), "" when hashing fails.
QString hash_admin_password(const QString& clear);
// Whether stored holds a hash made by hash_admin_password.
bool is_admin_password_hash(const QString& stored);
