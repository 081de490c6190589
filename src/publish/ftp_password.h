#pragma once

#include <QString>

#include <memory>

// Where a web client keeps its FTP password: in the desktop's keyring (secret_store())
// when one answers, else in the settings file under "mvarFTPpass" (the file is its user's
// alone, 0600), so that a machine without an unlocked keyring (autologin) still uploads
// after an automatic start.
//
// load() reads the settings file at once and asks the keyring in the background, so the
// program's start never waits for it. When the keyring answers, a password found in clear
// in the settings file is moved into the keyring and removed from the file; when it does
// not answer within the time limit, or refuses, the password stays in the file and the
// keyring is not asked again during this run. Either way one Status line (source: the
// owner's section) tells where the password is kept. Whoever needs the password for an
// upload calls wait_decided() first, which waits at most the time limit.
//
// The password itself never reaches a log line. GUI thread only; the waits let events run.
class FtpPassword {
public:
    enum class Place { Undecided, Keyring, File };

    FtpPassword();
    ~FtpPassword();
    FtpPassword(const FtpPassword&) = delete;
    FtpPassword& operator=(const FtpPassword&) = delete;

    // section: the owner's settings section (also the source of its log lines).
    void load(const QString& section);
    // The password as known now (the settings file's until the keyring has answered).
    QString value() const;
    Place place() const;
    // Waits until the keyring's answer to load() has been taken in (at most the limit).
    void wait_decided();
    // Keeps a new password where passwords are kept now; a keyring that fails to take it
    // sends it (and later ones of this run) to the settings file. Waits for the keyring.
    void set(const QString& password);

    // The name of the password in the keyring: the section and the settings folder, so
    // that two settings folders of the same user keep apart.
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
