#pragma once

#include <QString>

#include <memory>

// Where an owner keeps a secret (a web client's FTP password, a webcam's stream key): in the
// desktop's keyring (secret_store()) when one answers, else in the settings file under the
// owner's key (the file is its user's alone, 0600), so that a machine without an unlocked
// keyring (autologin) still works after an automatic start.
//
// load() reads the settings file at once and asks the keyring in the background, so the
// program's start never waits for it. When the keyring answers, a password found in clear
// in the settings file is moved into the keyring and removed from the file; when it does
// not answer within the time limit, or refuses, the password stays in the file and the
// keyring is not asked again during this run. Either way one Status line (source: the
// owner's section) tells where the secret is kept. Whoever needs the secret calls
// wait_decided() first, which waits at most the time limit.
//
// The secret itself never reaches a log line. GUI thread only; the waits let events run.
class KeptSecret {
public:
    enum class Place { Undecided, Keyring, File };

    // settingKey: the key in the owner's section while no keyring answers; noun: the secret's
    // name in the Status lines ("FTP-Passwort"); keyringName: added to the keyring's key when
    // an owner keeps more than one secret (empty: the key is the section alone).
    KeptSecret(const char* settingKey, const QString& noun, const QString& keyringName = QString());
    ~KeptSecret();
    KeptSecret(const KeptSecret&) = delete;
    KeptSecret& operator=(const KeptSecret&) = delete;

    // section: the owner's settings section (also the source of its log lines).
    void load(const QString& section);
    // The secret as known now (the settings file's until the keyring has answered).
    QString value() const;
    Place place() const;
    // Waits until the keyring's answer to load() has been taken in (at most the limit).
    void wait_decided();
    // Keeps a new secret where secrets are kept now; a keyring that fails to take it
    // sends it (and later ones of this run) to the settings file. Waits for the keyring.
    void set(const QString& password);

    // The name of the secret in the keyring: the section (and keyringName) and the settings
    // folder, so that two settings folders of the same user keep apart.
    QString keyringKey() const;

    // The time limit of every keyring call, in milliseconds (default 5000).
    static void set_time_limit_ms(int ms);
    static int time_limit_ms();
    // Forgets that the keyring stayed silent during this run (tests).
    static void reset_keyring_silence();

private:
    struct State;
    std::shared_ptr<State> state_;
};
