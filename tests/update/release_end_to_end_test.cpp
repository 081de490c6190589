// The operator's own update server from end to end: tavi-release makes the key and signs a
// release, Python's web server and pyftpdlib on 127.0.0.1 publish the folder it wrote, and
// the update session checks, downloads, verifies and starts the program over both.

#include "core/dialogs.h"
#include "core/languages.h"
#include "platform/program_folder.h"
#include "support/ftp_test_server.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "update/update_session.h"
#include "update/update_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {

// Log lines of the session carry this caption; the refusal test filters the error log by kCaption
// + " / Finished".
const QString kCaption = QStringLiteral("Online Update");
// The update program: it records that it ran, in the program folder it is given.
const QByteArray kProgram = "#!/bin/sh\necho \"ran with $# argument\" > \"$1/mark\"\n";

// "python3 -m http.server" serving a folder on 127.0.0.1, as the README's example does.
class PythonWebServer {
public:
    bool start(const QString& folder) {
        port_ = media_test::freePort();
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {"-m", "http.server", QString::number(port_), "--bind", "127.0.0.1",
                        "--directory", folder});
        if (!process_.waitForStarted(10000)) return false;
        return media_test::waitFor(
            [this] {
                QTcpSocket probe;
                probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(port_));
                return probe.waitForConnected(200);
            },
            15000);
    }
    // Kills the server and waits up to 5 s for the process to end.
    ~PythonWebServer() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    QString host() const { return QStringLiteral("127.0.0.1:") + QString::number(port_); }

private:
    QProcess process_;
    int port_ = 0;
};

class ReleaseEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { media_test::ensureApp(); }
    void SetUp() override {
        // The language is loaded before any check, because check_and_download compares dialog
        // texts with languages().text(78).
        set_dialogs(&dialogs_);
        env_.install_shipped("Lang", {"Deutsch.txt"});
        languages().reset();
        languages().load_language();
        start_logs_for_test();
        // This script is what tavi-release signs and publishes, and what the update finally runs.
        write_all(program(), kProgram);
    }
    void TearDown() override {
        // Unregisters dialogs_ before the fixture and its dialogs_ member go away.
        set_dialogs(nullptr);
        languages().reset();
    }

    QString program() const { return env_.root() + "/installer.sh"; }
    QString published() const { return env_.root() + "/www"; }
    // The update program writes this file into the folder it gets as its first argument.
    QString mark() const { return program_folder() + "/mark"; }

    media_test::RunResult release(const QStringList& args) const {
        return media_test::run(media_test::buildDir() + "/tavi-release", args, 30000);
    }
    // tavi-release keygen: the public key it prints.
    QString keygen(const QString& folder) const {
        const media_test::RunResult r = release({"keygen", folder});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The public key keygen printed, with surrounding white space removed; the first test
        // expects 44 characters.
        return QString::fromLatin1(r.out).trimmed();
    }

    std::unique_ptr<UpdateSession> session() {
        // The exit hook only counts exits, so a started update leaves the test process running.
        // The view callbacks record what the session enables.
        auto s = std::make_unique<UpdateSession>(kCaption);
        s->update().setExeName("tavi");
        s->update().set_http_timeout_ms(5000);
        s->set_exit([this] { ++exits_; });
        UpdateSession::View view;
        view.enable_ok = [this](bool on) { okEnabled_ = on; };
        view.enable_download = [this](bool on) { downloadEnabled_ = on; };
        s->set_view(view);
        return s;
    }
    // The check on server, then the download after Yes, until it ended one way or the other.
    void check_and_download(UpdateSession& s, int server) {
        // Cleared so that asked().last() is the question asked by this check.
        dialogs_.clearAsked();
        s.check(server);
        ASSERT_TRUE(media_test::waitFor([&] { return !s.checking(); }, 10000));
        ASSERT_FALSE(dialogs_.asked().isEmpty());
        ASSERT_EQ(dialogs_.asked().last().text, languages().text(78)) << server;
        ASSERT_TRUE(downloadEnabled_);
        // Reset, because okEnabled_ starts as true, so the wait below only ends on an enable made
        // after the download began.
        okEnabled_ = false;
        dialogs_.addAnswer("yes");
        s.download();
        // The result is not asserted: the wait ends on an exit (update started) or on OK enabled
        // again (failed), and callers check which.
        media_test::waitFor([&] { return exits_ > 0 || okEnabled_; }, 20000);
    }

    TempEnv env_;
    ScriptedDialogs dialogs_;
    int exits_ = 0;
    bool okEnabled_ = true;
    bool downloadEnabled_ = false;
};

} // namespace

TEST_F(ReleaseEndToEnd, KeygenSignPublishAndTheUpdateStartsTheProgramOverHttpAndFtp) {
    if (!FtpTestServer::available()) GTEST_SKIP() << "pyftpdlib is missing";
    const QString keys = env_.root() + "/keys";
    const QString key = keygen(keys);
    ASSERT_EQ(key.size(), 44) << key.toStdString();
    const QString secretFile = keys + "/tavi-release.key";
    struct stat about = {};
    ASSERT_EQ(::stat(QFile::encodeName(secretFile).constData(), &about), 0);
    // The secret key file must be readable and writable by its owner only.
    EXPECT_EQ(about.st_mode & 0777, 0600u);
    const QByteArray secret = read_all(secretFile).trimmed();

    // A second keygen into the same folder changes nothing.
    const media_test::RunResult again = release({"keygen", keys});
    // Exit code 1 and an unchanged secret show that the existing key is not overwritten.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("exists already")) << again.err.toStdString();
    EXPECT_EQ(read_all(secretFile).trimmed(), secret);

    const media_test::RunResult signing =
        release({"sign", secretFile, program(), "9.9.9", published()});
    ASSERT_EQ(signing.exitCode, 0) << signing.err.toStdString();
    // sign prints the public key that belongs to the secret key it used.
    EXPECT_TRUE(signing.err.contains(key.toLatin1()));
    for (const QByteArray& said : {again.out, again.err, signing.out, signing.err})
        EXPECT_FALSE(said.contains(secret)); // the secret key is never printed

    PythonWebServer web;
    ASSERT_TRUE(web.start(published()));
    FtpTestServer ftp;
    FtpTestServer::Options options;
    options.anonymous = true;
    ASSERT_TRUE(ftp.start(published(), options)) << ftp.error().toStdString();

    // The operator enters the servers and the key as keygen printed it.
    auto s = session();
    // The three values are the web host, the FTP host with port, and the public key as keygen
    // printed it.
    ASSERT_TRUE(s->apply_servers({web.host(), "127.0.0.1:" + QString::number(ftp.port()), key}));
    for (const int server : {UpdateSession::kServerWeb, UpdateSession::kServerFtp}) {
        // Removed each round, so the mark from the web round cannot satisfy the FTP round.
        QFile::remove(mark());
        const int exitsBefore = exits_;
        check_and_download(*s, server);
        EXPECT_EQ(exits_, exitsBefore + 1) << server;
        ASSERT_TRUE(media_test::waitFor([&] { return QFile::exists(mark()); }, 10000)) << server;
        // The script wrote "1 argument", so it was started with exactly one argument.
        EXPECT_EQ(read_all(mark()), "ran with 1 argument\n");
    }
    EXPECT_TRUE(error_log().entries().isEmpty());
}

TEST_F(ReleaseEndToEnd, AReleaseSignedWithAnotherKeyIsRefused) {
    if (!FtpTestServer::available()) GTEST_SKIP() << "pyftpdlib is missing";
    const QString key = keygen(env_.root() + "/ours");
    // The release is signed with the key in theirs, while the session trusts the key made in ours.
    keygen(env_.root() + "/theirs");
    const media_test::RunResult signing = release(
        {"sign", env_.root() + "/theirs/tavi-release.key", program(), "9.9.9", published()});
    ASSERT_EQ(signing.exitCode, 0) << signing.err.toStdString();

    PythonWebServer web;
    ASSERT_TRUE(web.start(published()));
    FtpTestServer ftp;
    FtpTestServer::Options options;
    options.anonymous = true;
    ASSERT_TRUE(ftp.start(published(), options)) << ftp.error().toStdString();
    auto s = session();
    ASSERT_TRUE(s->apply_servers({web.host(), "127.0.0.1:" + QString::number(ftp.port()), key}));
    // Counts rounds, because the Finished lines of the error log add up over both rounds.
    int refusals = 0;
    for (const int server : {UpdateSession::kServerWeb, UpdateSession::kServerFtp}) {
        check_and_download(*s, server);
        // Gives a wrongly started update 300 ms to exit or write its mark before the checks.
        media_test::spin(300);
        EXPECT_EQ(exits_, 0) << server;
        EXPECT_FALSE(QFile::exists(mark())) << server;
        EXPECT_EQ(dialogs_.asked().last().icon, MsgIcon::Error) << server;
        EXPECT_EQ(log_lines(error_log(), kCaption + " / Finished").size(), ++refusals) << server;
    }
    // The first Finished line of the error log must be language text 104.
    EXPECT_EQ(log_lines(error_log(), kCaption + " / Finished").first(), languages().text(104));
    EXPECT_TRUE(log_lines(debug_log(), kCaption)
                    .filter("Update not started: ")
                    .join('\n')
                    .contains("the signature does not match the update program"));
}

// Usage mistakes end with code 2; a missing secret key file ends with code 1.
TEST_F(ReleaseEndToEnd, ToolUsageAndFailuresEndWithACodeAndAMessage) {
    const struct {
        QStringList args;
        int code;
        const char* says;
    } cases[] = {
        {{}, 2, "usage:"},
        {{"publish"}, 2, "usage:"},
        {{"keygen"}, 2, "usage:"},
        {{"sign", "a", "b", "c"}, 2, "usage:"},
        {{"sign", env_.root() + "/none.key", program(), "1.0", published()},
         1,
         "no secret key file"},
    };
    for (const auto& c : cases) {
        const media_test::RunResult r = release(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    // None of these failing runs created the publish folder.
    EXPECT_FALSE(QFileInfo::exists(published()));
}
