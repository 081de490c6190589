// The desktop keyring through QtKeychain against a real secret service: GNOME Keyring on a
// private session bus, started for this test (dbus-run-session, a fresh HOME) and gone with
// it. The test program runs itself again inside that session.

#include "core/logs.h"
#include "core/settings_store.h"
#include "publish/ftp_password.h"
#include "publish/secret_store.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "support/test_peers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Set to "1" in the environment of the inner run, so the same test knows it is inside the private
// session.
const char* kInsideSession = "TAVI_KEYRING_SESSION";

// Starts an asynchronous store call, then runs the event loop for up to 20 s until the callback
// has stored its reply. If no answer comes, the expectation fails and a default Reply is returned.
SecretStore::Reply call(const std::function<void(SecretStore::Callback)>& start) {
    bool answered = false;
    SecretStore::Reply reply;
    start([&](const SecretStore::Reply& r) {
        reply = r;
        answered = true;
    });
    EXPECT_TRUE(media_test::waitFor([&] { return answered; }, 20000));
    return reply;
}

// The keyring's own steps and the FTP password's move into it.
void exercise_keyring() {
    media_test::ensureApp();
    set_secret_store(nullptr); // the desktop's keyring
    SecretStore& keyring = secret_store();
    const QString key = QStringLiteral("Tavi test key");

    // A fresh HOME means a new keyring, so the key is not there yet.
    SecretStore::Reply r = call([&](auto cb) { keyring.read(key, cb); });
    EXPECT_EQ(r.outcome, SecretStore::Outcome::NotFound) << r.error.toStdString();
    // The secret holds a non-ASCII letter and a blank, to show that text round-trips unchanged.
    r = call([&](auto cb) { keyring.write(key, QStringLiteral("pa55 wörd"), cb); });
    ASSERT_EQ(r.outcome, SecretStore::Outcome::Done) << r.error.toStdString();
    r = call([&](auto cb) { keyring.read(key, cb); });
    EXPECT_EQ(r.outcome, SecretStore::Outcome::Done);
    EXPECT_EQ(r.secret, QStringLiteral("pa55 wörd"));
    r = call([&](auto cb) { keyring.remove(key, cb); });
    EXPECT_EQ(r.outcome, SecretStore::Outcome::Done);
    r = call([&](auto cb) { keyring.read(key, cb); });
    EXPECT_EQ(r.outcome, SecretStore::Outcome::NotFound);

    // TempEnv and the test logs make the settings the FtpPassword reads and writes private to this
    // test.
    TempEnv env;
    start_logs_for_test();
    // A real secret service can be slow to answer, so the wait is raised to 20 s here and set to
    // 5000 ms again at the end.
    FtpPassword::set_time_limit_ms(20000);
    const QString section = QStringLiteral("WebClient_Class WEBCAM 1");
    // The password starts out as plain text in the settings, where the FtpPassword must find it
    // and move it.
    save_setting(section, QStringLiteral("mvarFTPpass"), QStringLiteral("s3cret"));
    {
        FtpPassword password;
        password.load(section);
        // Blocks until the object has settled where the password lives, which takes keyring calls.
        password.wait_decided();
        EXPECT_EQ(password.place(), FtpPassword::Place::Keyring);
        // After the move the plain-text entry must be gone from the settings.
        EXPECT_EQ(get_setting(section, QStringLiteral("mvarFTPpass"), "<none>"), "<none>");
    }
    // A second object has only the keyring left to find the password in.
    FtpPassword again;
    again.load(section);
    again.wait_decided();
    EXPECT_EQ(again.value(), QStringLiteral("s3cret"));
    // Setting an empty password must remove the keyring entry, which the read below confirms.
    again.set(QString());
    r = call([&](auto cb) { keyring.read(again.keyringKey(), cb); });
    EXPECT_EQ(r.outcome, SecretStore::Outcome::NotFound);
    FtpPassword::set_time_limit_ms(5000);
}

} // namespace

TEST(DesktopKeyring, KeepsTheFtpPasswordInARealSecretService) {
    // The inner run inside the session does the real work; the outer run only builds the session.
    if (qgetenv(kInsideSession) == "1") {
        exercise_keyring();
        return;
    }
    const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    const QString send = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (session.isEmpty() || daemon.isEmpty() || send.isEmpty())
        TAVI_PEER_MISSING(
            "dbus-run-session and gnome-keyring-daemon (packages dbus, gnome-keyring)");

    // The path of this very test program, so that it can be started again inside the session.
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString runtime = home.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    // The runtime folder is kept to its owner only, as the XDG runtime folder rules require.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    // Dropping these keeps the inner run off the user's own session bus and keyring.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    environment.insert(QString::fromLatin1(kInsideSession), QStringLiteral("1"));

    // The keyring runs in the foreground of the session's shell, unlocked with an empty
    // password (on a line of its own), until its name is on the bus; the test runs, then
    // the keyring is ended, and the bus with the session.
    const QString script = QStringLiteral(
        "echo | \"$1\" --foreground --unlock --components=secrets >/dev/null 2>&1 &\n"
        "keyring=$!\n"
        "i=0\n"
        "until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null "
        "| grep -q 'boolean true'; do\n"
        "  i=$((i + 1)); if [ $i -gt 200 ]; then kill $keyring; echo 'no keyring'; exit 3; fi\n"
        "  sleep 0.05\n"
        "done\n"
        "shift\n"
        "\"$@\"; rc=$?\n"
        "kill $keyring; wait $keyring\n"
        "exit $rc\n");
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // Arguments to "sh -c": "sh" becomes $0, the daemon path $1, then the test program and its
    // filter. The script's "shift" drops $1, so "$@" runs the test program.
    run.start(session, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                        QStringLiteral("sh"), daemon, self,
                        QStringLiteral("--gtest_filter=DesktopKeyring.*")});
    ASSERT_TRUE(run.waitForStarted(10000));
    // A 90 s bound covers the keyring start (up to 200 tries of 50 ms) and the test; the run is
    // killed if it takes longer.
    const bool ended = run.waitForFinished(90000);
    if (!ended) run.kill();
    const QByteArray output = run.readAll();
    ASSERT_TRUE(ended) << output.toStdString();
    // A script exit of 3 means the keyring never took its name on the bus; the script's output is
    // shown on failure.
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // A zero exit alone does not show that a test ran, so the output must also report one passed
    // test.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
