/*
 * Checks where FtpPassword keeps a webcam's FTP password: in the desktop keyring when it answers
 * and accepts writes, otherwise in the settings file. The keyring is a FakeSecretStore whose mode
 * and refuseWrites flag set how it behaves. load() returns at once with the value from the file
 * and leaves the place Undecided, and wait_decided() blocks until the place is settled. Each
 * decision writes one status log line under the section, which the tests read back.
 */
#include "core/logs.h"
#include "core/settings_store.h"
#include "fake_secret_store.h"
#include "publish/ftp_password.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kSection = QStringLiteral("WebClient_Class WEBCAM 1");

// Installs the fake store for each test and lowers the keyring time limit to 300 ms so a silent
// keyring costs little; TearDown removes the store and restores 5000 ms.
class FtpPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        media_test::ensureApp();
        start_logs_for_test();
        set_secret_store(&store_);
        // reset_keyring_silence forgets a keyring found silent earlier, which would otherwise skip
        // the keyring for the rest of the run.
        FtpPassword::reset_keyring_silence();
        FtpPassword::set_time_limit_ms(300);
    }
    void TearDown() override {
        set_secret_store(nullptr);
        FtpPassword::reset_keyring_silence();
        FtpPassword::set_time_limit_ms(5000);
    }
    static QString inFile() {
        return get_setting(kSection, QStringLiteral("mvarFTPpass"), QStringLiteral("<none>"));
    }
    QStringList statusLines() const { return log_lines(status_log(), kSection); }
    // The keyring key the tests expect: the section, then the settings folder in parentheses.
    QString key() const { return kSection + " (" + settings_folder() + ")"; }

    TempEnv env_;
    FakeSecretStore store_;
};

} // namespace

TEST_F(FtpPasswordTest, AClearPasswordFoundAtStartMovesIntoTheKeyring) {
    save_setting(kSection, "mvarFTPpass", "s3cret");
    FtpPassword password;
    password.load(kSection);
    EXPECT_EQ(password.place(), FtpPassword::Place::Undecided); // the start does not wait
    EXPECT_EQ(password.value(), "s3cret");
    password.wait_decided();

    EXPECT_EQ(password.place(), FtpPassword::Place::Keyring);
    EXPECT_EQ(password.value(), "s3cret");
    EXPECT_EQ(store_.secrets.value(key()), "s3cret");
    EXPECT_EQ(inFile(), "<none>");
    // Reads the whole settings file, not just the entry, so the clear password may appear nowhere
    // in it.
    EXPECT_FALSE(read_all(env_.settingsDir() + "/Tavi_Settings.ini").contains("s3cret"));
    EXPECT_EQ(statusLines(), QStringList{"FTP-Passwort aus der Einstellungsdatei in den "
                                         "Schlüsselbund des Desktops verschoben."});

    // The next start finds it in the keyring only.
    FtpPassword again;
    again.load(kSection);
    again.wait_decided();
    EXPECT_EQ(again.value(), "s3cret");
    EXPECT_EQ(again.place(), FtpPassword::Place::Keyring);
    EXPECT_EQ(statusLines().last(), "FTP-Passwort wird im Schlüsselbund des Desktops aufbewahrt.");
}

TEST_F(FtpPasswordTest, WithoutAKeyringThePasswordStaysInTheUsersOwnFile) {
    // Both a refusing keyring and one that never answers must end with the file. The silence
    // memory is reset each round because Silent marks the keyring silent for the run.
    for (FakeSecretStore::Mode mode :
         {FakeSecretStore::Mode::Refusing, FakeSecretStore::Mode::Silent}) {
        SCOPED_TRACE(int(mode));
        FtpPassword::reset_keyring_silence();
        store_.mode = mode;
        save_setting(kSection, "mvarFTPpass", "s3cret");
        status_log().clear_entries();

        FtpPassword password;
        QElapsedTimer clock;
        clock.start();
        password.load(kSection);
        EXPECT_LT(clock.elapsed(), 100); // loading never waits for the keyring
        password.wait_decided();
        // The 300 ms limit from SetUp bounds this wait.
        EXPECT_LT(clock.elapsed(), 3000); // a silent keyring costs the time limit once
        EXPECT_EQ(password.place(), FtpPassword::Place::File);
        EXPECT_EQ(password.value(), "s3cret");
        EXPECT_EQ(inFile(), "s3cret");
        ASSERT_EQ(statusLines().size(), 1);
        EXPECT_TRUE(statusLines()[0].startsWith("FTP-Passwort wird in der Einstellungsdatei "
                                                "aufbewahrt"));
        EXPECT_FALSE(statusLines()[0].contains("s3cret"));

        password.set("n3w");
        EXPECT_EQ(inFile(), "n3w");
        EXPECT_EQ(password.value(), "n3w");
        // With the password in the file, the file must not be readable or writable by group or
        // others.
        const QFile::Permissions perms =
            QFile::permissions(env_.settingsDir() + "/Tavi_Settings.ini");
        EXPECT_EQ(perms &
                      (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions());
    }
}

TEST_F(FtpPasswordTest, ASilentKeyringIsNotAskedAgainDuringTheRun) {
    store_.mode = FakeSecretStore::Mode::Silent;
    FtpPassword first;
    first.load(kSection);
    first.wait_decided();
    ASSERT_EQ(first.place(), FtpPassword::Place::File);
    store_.calls.clear();

    FtpPassword second; // another webcam
    QElapsedTimer clock;
    clock.start();
    second.load("WebClient_Class WEBCAM 2");
    second.wait_decided();
    // Under 200 ms, less than the 300 ms a new keyring question would cost, and the store saw no
    // calls at all.
    EXPECT_LT(clock.elapsed(), 200);
    EXPECT_EQ(second.place(), FtpPassword::Place::File);
    EXPECT_TRUE(store_.calls.isEmpty());
}

TEST_F(FtpPasswordTest, ANewPasswordGoesIntoTheKeyringAndAnEmptyOneLeavesIt) {
    FtpPassword password;
    password.load(kSection);
    password.wait_decided();
    // The fake store starts empty and answering, so with nothing in the file the keyring is
    // chosen.
    ASSERT_EQ(password.place(), FtpPassword::Place::Keyring);

    password.set("first");
    EXPECT_EQ(store_.secrets.value(key()), "first");
    EXPECT_EQ(inFile(), "<none>");
    store_.calls.clear();
    password.set("first"); // unchanged: the keyring is not asked again
    EXPECT_TRUE(store_.calls.isEmpty());

    // An empty password removes the keyring entry and writes nothing into the file.
    password.set(QString());
    EXPECT_FALSE(store_.secrets.contains(key()));
    EXPECT_EQ(password.value(), "");
    EXPECT_EQ(inFile(), "<none>");
    EXPECT_EQ(statusLines().size(), 1); // one line: where it is kept, at the start
}

TEST_F(FtpPasswordTest, AKeyringThatRefusesANewPasswordSendsItToTheFile) {
    FtpPassword password;
    password.load(kSection);
    password.wait_decided();
    // The keyring is settled first; only the later write is refused, and both the password and its
    // place move to the file.
    store_.refuseWrites = true;
    password.set("kept");
    EXPECT_EQ(password.place(), FtpPassword::Place::File);
    EXPECT_EQ(inFile(), "kept");
    EXPECT_EQ(password.value(), "kept");
}

TEST_F(FtpPasswordTest, AMoveTheKeyringRefusesLeavesThePasswordInTheFile) {
    save_setting(kSection, "mvarFTPpass", "s3cret");
    store_.refuseWrites = true;
    FtpPassword password;
    password.load(kSection);
    password.wait_decided();
    EXPECT_EQ(password.place(), FtpPassword::Place::File);
    EXPECT_EQ(inFile(), "s3cret");
    EXPECT_EQ(password.value(), "s3cret");
}

TEST_F(FtpPasswordTest, AnAnswerAfterTheKeeperIsGoneIsDropped) {
    {
        FtpPassword password;
        password.load(kSection);
    }
    // The FtpPassword was destroyed at the end of the block while its keyring question was open.
    // Spinning the event loop delivers the answer, which must log nothing.
    media_test::spin(100); // the answer arrives for nobody
    EXPECT_TRUE(statusLines().isEmpty());
}
