#include "update/update_session.h"

#include "core/dialogs.h"
#include "core/languages.h"
#include "core/setting.h"
#include "platform/program_folder.h"
#include "support/ftp_test_server.h"
#include "support/http_test_server.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "update/hostile_servers.h"
#include "update/signing_key.h"
#include "update/update_settings.h"
#include "update/update_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString kCaption = QStringLiteral("Online Update");
// The update program of the tests: it leaves a mark in the program folder it is given.
const QByteArray kScript = "#!/bin/sh\necho updated > \"$1/mark\"\n";

class UpdateSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { media_test::ensureApp(); }
    void SetUp() override {
        set_dialogs(&dialogs_);
        env_.install_shipped("Lang", {"Deutsch.txt"});
        languages().reset();
        languages().load_language();
        start_logs_for_test();
        kUpdatePublicKey.write(key_.publicKey());
        kUpdateWebServer.write(http_.host());
        session_ = std::make_unique<UpdateSession>(kCaption);
        session_->update().setExeName("tavi");
        session_->update().set_http_timeout_ms(5000);
        session_->set_exit([this] { ++exits_; });
        UpdateSession::View view;
        view.enable_download = [this](bool on) { downloadEnabled_ = on; };
        view.enable_test = [this](bool on) { testEnabled_ = on; };
        view.enable_ok = [this](bool on) { okEnabled_ = on; };
        view.set_download_caption = [this](const QString& c) { caption_ = c; };
        view.set_server_version = [this](const QString& v) { serverVersion_ = v; };
        view.set_progress = [this](int p) { progress_ << p; };
        session_->set_view(view);
    }
    void TearDown() override {
        session_.reset();
        set_dialogs(nullptr);
        languages().reset();
    }

    void publish(const QByteArray& version, const QByteArray& program, const QByteArray& sig) {
        http_.file("/tavi.txt", version);
        http_.file("/tavi_Update.exe", program);
        http_.file("/tavi_Update.exe.sig", sig);
    }
    QString mark() const { return program_folder() + "/mark"; }
    // The boxes of the window (an error log that shows its lines adds boxes of its own).
    QList<ScriptedDialogs::Asked> window_boxes() const {
        QList<ScriptedDialogs::Asked> out;
        for (const auto& a : dialogs_.asked())
            if (a.title == kCaption) out << a;
        return out;
    }
    QStringList boxes() const {
        QStringList out;
        for (const auto& a : window_boxes())
            out << a.text;
        return out;
    }
    // The version check on server, until its verdict is in.
    void check(int server) {
        session_->check(server);
        ASSERT_TRUE(media_test::waitFor([&] { return !session_->checking(); }, 10000));
    }
    // The download after Yes, until it ended one way or the other.
    void download_and_wait() {
        dialogs_.addAnswer("yes");
        session_->download();
        media_test::waitFor([&] { return exits_ > 0 || okEnabled_; }, 10000);
    }

    TempEnv env_;
    ScriptedDialogs dialogs_;
    SigningKey key_;
    HttpTestServer http_;
    std::unique_ptr<UpdateSession> session_;
    int exits_ = 0;
    bool downloadEnabled_ = false;
    bool testEnabled_ = true;
    bool okEnabled_ = true;
    QString caption_;
    QString serverVersion_;
    QList<int> progress_;
};

} // namespace

TEST_F(UpdateSessionTest, NewVersionIsDownloadedVerifiedStartedAndTheProgramEnds) {
    const QByteArray program = kScript + QByteArray(2 * 1024 * 1024, '#');
    publish("9.9.9\n", program, key_.sign(program));
    check(UpdateSession::kServerWeb);
    EXPECT_EQ(boxes(), QStringList{languages().text(78)});
    EXPECT_EQ(serverVersion_, "9.9.9");
    EXPECT_TRUE(downloadEnabled_);
    EXPECT_FALSE(testEnabled_);
    EXPECT_EQ(caption_, "Download Update (2.00 MByte)");

    download_and_wait();
    EXPECT_EQ(exits_, 1);
    ASSERT_TRUE(media_test::waitFor([&] { return !read_all(mark()).isEmpty(); }, 10000));
    EXPECT_EQ(read_all(mark()), "updated\n");
    EXPECT_EQ(progress_.last(), 100);
    EXPECT_TRUE(has_line(status_log(), kCaption,
                         "Start download update von " + local_version_text() + " zu 9.9.9"));
    EXPECT_TRUE(has_line(status_log(), kCaption,
                         "Finished download update von " + local_version_text() + " zu 9.9.9"));
    EXPECT_TRUE(error_log().entries().isEmpty());
}

TEST_F(UpdateSessionTest, TamperedDownloadsNeverRunAndTheProgramGoesOn) {
    const SigningKey stranger;
    QByteArray tampered = kScript;
    tampered.replace("updated", "evil!!!");
    struct Case {
        const char* name;
        QByteArray program;
        QByteArray signature;
    };
    const Case cases[] = {
        {"program changed", tampered, key_.sign(kScript)},
        {"signature changed", kScript, key_.sign(tampered)},
        {"signed with another key", kScript, stranger.sign(kScript)},
        {"signature is garbage", kScript, "0123456789"},
    };
    for (const Case& c : cases) {
        publish("9.9.9", c.program, c.signature);
        check(UpdateSession::kServerWeb);
        dialogs_.clearAsked();
        error_log().clear_entries();
        okEnabled_ = false;
        download_and_wait();
        media_test::spin(300);
        EXPECT_EQ(exits_, 0) << c.name;
        EXPECT_FALSE(QFile::exists(mark())) << c.name;
        ASSERT_EQ(window_boxes().size(), 2) << c.name; // T79, then the refusal
        EXPECT_EQ(window_boxes()[1].icon, MsgIcon::Error) << c.name;
        // The box and the Error line in the program's language; the cause for the Debug log.
        EXPECT_EQ(window_boxes()[1].text, languages().text(104)) << c.name;
        EXPECT_EQ(log_lines(error_log(), kCaption + " / Finished"),
                  QStringList{languages().text(104)})
            << c.name;
        EXPECT_FALSE(log_lines(debug_log(), kCaption).filter("Update not started: ").isEmpty())
            << c.name;
        EXPECT_TRUE(okEnabled_) << c.name;
        EXPECT_TRUE(testEnabled_) << c.name;
    }
}

TEST_F(UpdateSessionTest, VersionCheckBoxes) {
    struct Case {
        const char* name;
        QByteArray version; // empty: no version file
        int text;
        bool download;
    };
    const Case cases[] = {
        {"same version", local_version_text().toUtf8(), 77, false},
        {"older version", "0.0.1", 78, true},
        {"eleven characters", "1.2.3456789", 80, false},
        {"no version file", "", 80, false},
    };
    for (const Case& c : cases) {
        HttpTestServer server;
        if (!c.version.isEmpty()) server.file("/tavi.txt", c.version);
        server.file("/tavi_Update.exe", kScript);
        kUpdateWebServer.write(server.host());
        dialogs_.clearAsked();
        downloadEnabled_ = !c.download;
        check(UpdateSession::kServerWeb);
        EXPECT_EQ(boxes(), QStringList{languages().text(c.text)}) << c.name;
        EXPECT_EQ(downloadEnabled_, c.download) << c.name;
        EXPECT_EQ(testEnabled_, !c.download) << c.name;
        EXPECT_TRUE(okEnabled_) << c.name;
        EXPECT_TRUE(has_line(status_log(), kCaption, languages().text(c.text))) << c.name;
    }
}

TEST_F(UpdateSessionTest, PackagedProgramOnlyReportsTheNewVersion) {
    // A program folder is no package; this session is told it was installed by one.
    EXPECT_FALSE(session_->packaged());
    session_->set_packaged(true);
    publish("9.9.9", kScript, key_.sign(kScript));
    check(UpdateSession::kServerWeb);
    const QString text = language_text(137, QStringLiteral("9.9.9"));
    EXPECT_TRUE(text.contains("9.9.9"));
    EXPECT_EQ(boxes(), QStringList{text});
    EXPECT_EQ(serverVersion_, "9.9.9");
    EXPECT_FALSE(downloadEnabled_);
    EXPECT_TRUE(testEnabled_);
    EXPECT_TRUE(okEnabled_);
    EXPECT_TRUE(has_line(status_log(), kCaption, text));

    // Even a download asked for directly fetches and starts nothing.
    dialogs_.addAnswer("yes");
    session_->download();
    media_test::spin(300);
    EXPECT_FALSE(QFile::exists(session_->update().localProgram()));
    EXPECT_FALSE(QDir(working_path("Update")).exists());
    EXPECT_EQ(exits_, 0);
    EXPECT_FALSE(QFile::exists(mark()));

    // The same version: up to date, as for a program folder.
    dialogs_.clearAsked();
    publish(local_version_text().toUtf8(), kScript, key_.sign(kScript));
    check(UpdateSession::kServerWeb);
    EXPECT_EQ(boxes(), QStringList{languages().text(77)});
}

TEST_F(UpdateSessionTest, DownloadOnlyAfterYes) {
    publish("9.9.9", kScript, key_.sign(kScript));
    check(UpdateSession::kServerWeb);
    for (const char* answer : {"no", "cancel"}) {
        dialogs_.addAnswer(answer);
        session_->download();
        EXPECT_TRUE(downloadEnabled_) << answer;
    }
    media_test::spin(200);
    EXPECT_FALSE(QFile::exists(session_->update().localProgram()));
    EXPECT_EQ(exits_, 0);
}

TEST_F(UpdateSessionTest, CancelledDownloadStartsNothing) {
    const QByteArray program = kScript + QByteArray(4 * 1024 * 1024, '#');
    publish("9.9.9", program, key_.sign(program));
    check(UpdateSession::kServerWeb);
    dialogs_.addAnswer("yes");
    session_->download();
    session_->cancel();
    media_test::spin(1000);
    EXPECT_TRUE(session_->cancelled());
    EXPECT_EQ(exits_, 0);
    EXPECT_FALSE(QFile::exists(mark()));
}

TEST_F(UpdateSessionTest, FtpServerFromVersionToStart) {
    if (!FtpTestServer::available()) GTEST_SKIP() << "pyftpdlib is missing";
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir("release"));
    write_all(root.path() + "/release/tavi.txt", "9.9.9\n");
    write_all(root.path() + "/release/tavi_Update.exe", kScript);
    write_all(root.path() + "/release/tavi_Update.exe.sig", key_.sign(kScript));
    FtpTestServer server;
    FtpTestServer::Options options;
    options.anonymous = true;
    ASSERT_TRUE(server.start(root.path(), options)) << server.error().toStdString();
    kUpdateFtpServer.write("127.0.0.1:" + QString::number(server.port()));

    check(UpdateSession::kServerFtp);
    EXPECT_EQ(boxes(), QStringList{languages().text(78)});
    EXPECT_EQ(caption_, "Download Update (0.00 MByte)");
    download_and_wait();
    EXPECT_EQ(exits_, 1);
    ASSERT_TRUE(media_test::waitFor([&] { return !read_all(mark()).isEmpty(); }, 10000));

    // The same server with a tampered program: refused, the program goes on.
    write_all(root.path() + "/release/tavi_Update.exe", kScript + "rm -rf \"$1\"\n");
    QFile::remove(mark());
    check(UpdateSession::kServerFtp);
    download_and_wait();
    media_test::spin(300);
    EXPECT_EQ(exits_, 1);
    EXPECT_FALSE(QFile::exists(mark()));
    EXPECT_EQ(log_lines(error_log(), kCaption + " / Finished").size(), 1);
}

TEST_F(UpdateSessionTest, WithoutAnExitHandlerTheEventLoopEnds) {
    publish("9.9.9", kScript, key_.sign(kScript));
    UpdateSession session(kCaption);
    session.update().setExeName("tavi");
    session.check(UpdateSession::kServerWeb);
    ASSERT_TRUE(media_test::waitFor([&] { return !session.checking(); }, 10000));
    dialogs_.addAnswer("yes");
    QTimer::singleShot(0, &session, [&] { session.download(); });
    // Ends the loop with another code should the update not end it.
    QTimer::singleShot(10000, &session, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(media_test::waitFor([&] { return !read_all(mark()).isEmpty(); }, 10000));
}

TEST_F(UpdateSessionTest, WithoutAServerOrAKeyTheCheckSaysSoAndAsksNoServer) {
    publish("9.9.9", kScript, key_.sign(kScript));
    hostile::FtpServer ftp; // counts every command that reaches it
    struct Case {
        const char* name;
        int server;
        QString web;
        QString ftpServer;
        QString key;
        int text;
        MsgIcon icon;
    };
    const QString web = http_.host();
    const Case cases[] = {
        {"no HTTP server", UpdateSession::kServerWeb, "", ftp.host(), key_.publicKey(), 128,
         MsgIcon::Information},
        {"no FTP server", UpdateSession::kServerFtp, web, "", key_.publicKey(), 128,
         MsgIcon::Information},
        {"HTTP without a key", UpdateSession::kServerWeb, web, ftp.host(), "", 129,
         MsgIcon::Information},
        {"FTP without a key", UpdateSession::kServerFtp, web, ftp.host(), " ", 129,
         MsgIcon::Information},
        {"a stored key that is none", UpdateSession::kServerWeb, web, ftp.host(), "kZ/aiHTP", 130,
         MsgIcon::Error},
    };
    for (const Case& c : cases) {
        kUpdateWebServer.write(c.web);
        kUpdateFtpServer.write(c.ftpServer);
        kUpdatePublicKey.write(c.key);
        dialogs_.clearAsked();
        status_log().clear_entries();
        okEnabled_ = testEnabled_ = false;
        downloadEnabled_ = true;
        check(c.server);
        ASSERT_EQ(window_boxes().size(), 1) << c.name;
        EXPECT_EQ(window_boxes()[0].text, languages().text(c.text)) << c.name;
        EXPECT_FALSE(window_boxes()[0].text.isEmpty()) << c.name;
        EXPECT_EQ(window_boxes()[0].icon, c.icon) << c.name;
        EXPECT_TRUE(has_line(status_log(), kCaption, languages().text(c.text))) << c.name;
        EXPECT_TRUE(okEnabled_ && testEnabled_ && !downloadEnabled_) << c.name;
    }
    EXPECT_TRUE(http_.requests().isEmpty());
    EXPECT_TRUE(ftp.commands().isEmpty());
}

TEST_F(UpdateSessionTest, TypedServersAreStoredOnlyWhenTheyHoldUp) {
    const UpdateServers before{http_.host(), "", key_.publicKey()};
    store_update_servers(before);
    const QByteArray keyBytes = QByteArray::fromBase64(key_.publicKey().toLatin1());
    const struct {
        const char* name;
        UpdateServers typed;
        int text; // 0: taken
    } refused[] = {
        {"short key", {"a.example", "b.example", "AAAA"}, 130},
        {"hexadecimal key one digit short",
         {"a.example", "b.example", QString::fromLatin1(keyBytes.toHex()).chopped(1)},
         130},
        {"blank in a server", {"a .example", "b.example", key_.publicKey()}, 131},
    };
    for (const auto& c : refused) {
        dialogs_.clearAsked();
        EXPECT_FALSE(session_->apply_servers(c.typed)) << c.name;
        ASSERT_EQ(window_boxes().size(), 1) << c.name;
        EXPECT_EQ(window_boxes()[0].text, languages().text(c.text)) << c.name;
        EXPECT_EQ(window_boxes()[0].icon, MsgIcon::Error) << c.name;
        EXPECT_EQ(stored_update_servers(), before) << c.name;
    }
    dialogs_.clearAsked();
    EXPECT_TRUE(session_->apply_servers(
        {"http://a.example/tavi/", " b.example:2121 ", QString::fromLatin1(keyBytes.toHex())}));
    EXPECT_TRUE(window_boxes().isEmpty());
    EXPECT_EQ(stored_update_servers(),
              (UpdateServers{"a.example/tavi", "b.example:2121", key_.publicKey()}));
}
