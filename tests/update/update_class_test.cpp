/*
 * Drives Update_Class against local servers: a well-behaved HTTP test server, an FTP server run by
 * pyftpdlib when it is present, and hostile HTTP and FTP servers that flood, stall or announce
 * huge sizes. The tests fetch the version file and program size, then download the program with
 * its detached signature into the Update working folder. They check the bytes, the progress and
 * error signals recorded by Events, and that failed downloads leave no files behind. Limits are
 * checked by sampling file sizes on disk and the byte count each hostile server managed to send.
 * The last tests cover launch_verified_update and the callback-based fetches.
 */
#include "update/update_class.h"
#include "update/update_launch.h"
#include "update/update_signature.h"

#include "core/dialogs.h"
#include "core/event_wait.h"
#include "core/languages.h"
#include "platform/program_folder.h"
#include "publish/ftp_class.h"
#include "support/ftp_test_server.h"
#include "support/http_test_server.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "update/hostile_servers.h"
#include "update/signing_key.h"
#include "update/update_version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A fixed seed of 7, so the same size always gives the same bytes and a failing case can be
// repeated.
QByteArray random_bytes(qsizetype size) {
    QRandomGenerator gen(7);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(gen.bounded(256));
    return bytes;
}

// What an update object reported.
struct Events {
    int starts = 0;
    int finished = 0;
    QList<QPair<qint64, qint64>> progress;
    QStringList errors; // "Funktion: text"

    // Every connection uses context_ as its receiver, so all of them end when this object is
    // destroyed. This lets loops create a fresh Events per case on the same update object without
    // older ones still counting.
    explicit Events(Update_Class& u) {
        QObject::connect(&u, &Update_Class::Start, &context_, [this] { ++starts; });
        QObject::connect(&u, &Update_Class::Finished, &context_, [this] { ++finished; });
        QObject::connect(&u, &Update_Class::Progress, &context_, [this](qint64 b, qint64 s) {
            progress.append({b, s});
        });
        QObject::connect(
            &u, &Update_Class::Error, &context_,
            [this](const QString& f, const QString& t) { errors << f + QStringLiteral(": ") + t; });
    }
    // A wait is over after either outcome: Finished, or any error.
    bool ended() const { return finished > 0 || !errors.isEmpty(); }

private:
    QObject context_; // the connections end with this object
};

class UpdateClassTest : public ::testing::Test {
protected:
    // The sockets of the members need the application object.
    static void SetUpTestSuite() { media_test::ensureApp(); }
    void SetUp() override {
        // Only the German language file is installed, so texts compared by number, such as
        // text(80), come from it.
        env_.install_shipped("Lang", {"Deutsch.txt"});
        languages().reset();
        languages().load_language();
        start_logs_for_test();
        // Every file published in these tests starts with tavi, so the name is set once for all of
        // them.
        update_.setExeName(QStringLiteral("tavi"));
        // 5 s without data counts as a failure; the limit tests lower this to 1 s.
        update_.set_http_timeout_ms(5000);
        update_.set_winsock();
    }
    void TearDown() override { languages().reset(); }

    // Publishes a version, a program and its signature over HTTP.
    void publish_http(const QByteArray& program) {
        // The trailing CRLF is expected to be trimmed, because get_Server_Version must return
        // exactly 9.9.9.
        http_.file("/tavi.txt", "9.9.9\r\n");
        http_.file("/tavi_Update.exe", program);
        // The detached Ed25519 signature of exactly these bytes, 64 of them.
        http_.file("/tavi_Update.exe.sig", key_.sign(program));
        update_.setServer(http_.host());
        update_.setUseFtp(false);
    }

    // Members are destroyed in reverse order, so update_ goes before the server it talks to and
    // the environment it writes into.
    TempEnv env_;
    SigningKey key_;
    HttpTestServer http_;
    Update_Class update_;
};

} // namespace

TEST_F(UpdateClassTest, HttpVersionSizeAndDownloadWithSignature) {
    // 300 KiB, that is 307200 bytes of repeatable random data.
    const QByteArray program = random_bytes(300 * 1024);
    publish_http(program);
    Events events(update_);

    EXPECT_EQ(update_.get_Server_Version(), "9.9.9");
    EXPECT_EQ(update_.GetFileSize(), QString::number(program.size()));
    // Over HTTP, DoDownload only starts the transfer and returns true; the outcome arrives later
    // as signals.
    ASSERT_TRUE(update_.DoDownload());
    ASSERT_TRUE(media_test::waitFor([&] { return events.ended(); }, 10000));
    // A short extra spin lets a late second Finished or error arrive before the counts are
    // checked.
    media_test::spin(100);

    EXPECT_TRUE(events.errors.isEmpty()) << events.errors.join("; ").toStdString();
    EXPECT_EQ(events.starts, 1);
    EXPECT_EQ(events.finished, 1);
    EXPECT_EQ(read_all(update_.localProgram()), program);
    EXPECT_EQ(read_all(update_.localSignature()), key_.sign(program));
    // The download must land in the Update working folder.
    EXPECT_EQ(QFileInfo(update_.localProgram()).absolutePath(),
              QDir(working_path("Update")).absolutePath());
    EXPECT_EQ(
        verify_signature_files(update_.localProgram(), update_.localSignature(), key_.publicKey()),
        "");
    // Progress counts up to the whole file, only for the program.
    ASSERT_FALSE(events.progress.isEmpty());
    // Each progress value must be larger than the one before it.
    for (qsizetype i = 1; i < events.progress.size(); ++i)
        EXPECT_GT(events.progress[i].first, events.progress[i - 1].first);
    // With this program that is (307200, 307200): the total is the program size alone.
    EXPECT_EQ(events.progress.last(), qMakePair(qint64(program.size()), qint64(program.size())));
    // The request as the server saw it.
    QByteArray get;
    // Picks the program's request out of everything recorded, which also includes the requests for
    // the version file and the signature.
    for (const QByteArray& r : http_.requests())
        if (r.startsWith("GET /tavi_Update.exe ")) get = r;
    EXPECT_TRUE(get.startsWith("GET /tavi_Update.exe HTTP/1.1\r\nHost: " + http_.host().toUtf8() +
                               "\r\nAccept: */*\r\nConnection: close"))
        << get.toStdString();
}

TEST_F(UpdateClassTest, HttpDownloadReplacesAnEarlierDownload) {
    // An older, larger download and a bogus signature are already in place.
    QDir().mkpath(working_path("Update"));
    write_all(update_.localProgram(), QByteArray(500000, 'o'));
    write_all(update_.localSignature(), "old");
    const QByteArray program = random_bytes(1000);
    publish_http(program);
    Events events(update_);
    ASSERT_TRUE(update_.DoDownload());
    ASSERT_TRUE(media_test::waitFor([&] { return events.ended(); }, 10000));
    EXPECT_EQ(events.finished, 1);
    // Exactly the 1000 new bytes. Had the 500000-byte file been written over without truncation,
    // its tail would remain.
    EXPECT_EQ(read_all(update_.localProgram()), program);
}

TEST_F(UpdateClassTest, HttpVersionFileFailures) {
    struct Case {
        const char* name;
        QByteArray answer; // empty: no file at all
    };
    const Case cases[] = {
        {"eleven characters", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n1.2.3456789"},
        {"error page", "HTTP/1.1 500 Oops\r\nContent-Length: 5\r\n\r\n1.0.0"},
        {"missing", ""},
    };
    // Each case gets a fresh server. In the missing case nothing is published, and the server
    // answers 404.
    for (const Case& c : cases) {
        HttpTestServer server;
        if (!c.answer.isEmpty()) server.raw("/tavi.txt", c.answer);
        update_.setServer(server.host());
        Events events(update_);
        // Every failure gives an empty version and exactly one error, prefixed with the method
        // name.
        EXPECT_EQ(update_.get_Server_Version(), "") << c.name;
        ASSERT_EQ(events.errors.size(), 1) << c.name;
        EXPECT_TRUE(events.errors[0].startsWith("get_Server_Version: ")) << c.name;
    }
}

TEST_F(UpdateClassTest, HttpDownloadRefusals) {
    struct Case {
        const char* name;
        QByteArray programAnswer; // raw answer for the program; empty: 404
        bool signature;           // publish a signature
        QString error;
    };
    const QByteArray program = random_bytes(5000);
    // A 200 without Content-Length is refused at once. A body shorter than announced fails when
    // the connection closes. A missing signature fails with the same 404 message as a missing
    // program.
    const Case cases[] = {
        {"no Content-Length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + program, true,
         "mSockCtrl_DataArrival: lngContentLength = 0"},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n" + program, true,
         "mSockCtrl_Close: download incomplete: 5000 of 9000 bytes"},
        {"not found", "", true, "mSockCtrl_DataArrival: HTTP status 404"},
        {"no signature", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + program, false,
         "mSockCtrl_DataArrival: HTTP status 404"},
    };
    for (const Case& c : cases) {
        HttpTestServer server;
        if (!c.programAnswer.isEmpty()) server.raw("/tavi_Update.exe", c.programAnswer);
        if (c.signature) server.file("/tavi_Update.exe.sig", key_.sign(program));
        update_.setServer(server.host());
        Events events(update_);
        // DoDownload returns true even for downloads that fail later; the failure arrives only as
        // an Error signal.
        ASSERT_TRUE(update_.DoDownload()) << c.name;
        ASSERT_TRUE(media_test::waitFor([&] { return events.ended(); }, 10000)) << c.name;
        // 200 ms more, so a second error or a late Finished would be seen.
        media_test::spin(200);
        EXPECT_EQ(events.finished, 0) << c.name;
        EXPECT_EQ(events.errors, QStringList{c.error}) << c.name;
        // Nothing of a failed download stays behind.
        EXPECT_FALSE(QFile::exists(update_.localProgram())) << c.name;
        EXPECT_FALSE(QFile::exists(update_.localSignature())) << c.name;
    }
}

// --- Servers that send more than they should ------------------------------------------

namespace {

constexpr qint64 kLimit = 1024 * 1024; // the update program's limit in these tests
// 64 MiB is far more than any limit, so if a server got all of it out, that would show the client
// kept reading.
constexpr qint64 kFlood = 64 * 1024 * 1024;

// Only the header: the answer's body, or a flood, comes from the case.
QByteArray http_ok(qint64 length) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
}

// The larger of the two downloaded files' sizes, as often as it is asked.
struct DiskUse {
    // A reference, so the update object must outlive this sampler.
    const Update_Class& update;
    qint64 most = 0;
    // A file that does not exist counts as size 0.
    void look() {
        most = qMax(most, QFileInfo(update.localProgram()).size());
        most = qMax(most, QFileInfo(update.localSignature()).size());
    }
};

} // namespace

TEST_F(UpdateClassTest, HttpDownloadStaysWithinItsLimits) {
    const QByteArray program(1000, 'x'); // what the flooding servers send as the program
    const QByteArray signature = key_.sign(program);
    struct Case {
        const char* name;
        hostile::HttpServer::Answer program;
        hostile::HttpServer::Answer signature;
        QString error; // "" = finished
        qint64 most;   // the most bytes on disk at any time
    };
    const Case cases[] = {
        {"100 GB announced",
         {http_ok(100LL * 1024 * 1024 * 1024), kFlood},
         {},
         "mSockCtrl_DataArrival: the server announces 107374182400 bytes, more than the 1048576 "
         "allowed",
         0},
        {"just over the limit announced",
         {http_ok(kLimit + 1), kFlood},
         {},
         "mSockCtrl_DataArrival: the server announces 1048577 bytes, more than the 1048576 allowed",
         0},
        {"endless without a length",
         {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", kFlood},
         {},
         "mSockCtrl_DataArrival: lngContentLength = 0",
         0},
        {"endless past the announced length",
         {http_ok(1000), kFlood},
         {http_ok(signature.size()) + signature, kFlood},
         "",
         1000},
        {"signature announcing too much",
         {http_ok(1000), kFlood},
         {http_ok(100000), kFlood},
         "mSockCtrl_DataArrival: the server announces 100000 bytes, more than the 4096 allowed",
         1000},
        {"stalled",
         {http_ok(1000) + "xxxxxxxxxx", 0, true},
         {},
         "mSockCtrl_DataArrival: no data from the update server for 1000 ms",
         10},
    };
    // 1 MiB for the program; the error texts show a separate limit of 4096 bytes for the
    // signature.
    update_.set_download_limit(kLimit);
    // In the stalled case the server sends 10 body bytes and then nothing, so after 1000 ms
    // without data the client gives up.
    update_.set_http_timeout_ms(1000);
    for (const Case& c : cases) {
        hostile::HttpServer server;
        server.answer("/tavi_Update.exe", c.program);
        // An empty start means no signature is published; every failing case with one is refused
        // on the program first.
        if (!c.signature.start.isEmpty()) server.answer("/tavi_Update.exe.sig", c.signature);
        update_.setServer(server.host());
        Events events(update_);
        DiskUse disk{update_};
        ASSERT_TRUE(update_.DoDownload()) << c.name;
        // The disk is sampled at each poll while waiting, so a short-lived peak in either file can
        // be caught.
        ASSERT_TRUE(media_test::waitFor(
            [&] {
                disk.look();
                return events.ended();
            },
            10000))
            << c.name;
        media_test::spin(200);
        disk.look();
        // The 100 GB case announces 100 * 1024^3 = 107374182400 bytes, which is above 1048576. The
        // download is refused from the header alone, before any body byte is written, so the
        // expected peak is 0.
        EXPECT_EQ(events.errors, c.error.isEmpty() ? QStringList() : QStringList{c.error})
            << c.name;
        EXPECT_EQ(events.finished, c.error.isEmpty() ? 1 : 0) << c.name;
        // A failed download's files are gone again at once, so sampling may miss them: for
        // those the most on disk is a bound.
        if (c.error.isEmpty())
            EXPECT_EQ(disk.most, c.most) << c.name;
        else
            EXPECT_LE(disk.most, c.most) << c.name;
        // The client stopped reading: the server could not get its flood out.
        EXPECT_LT(server.sent(), kFlood) << c.name;
        if (c.error.isEmpty()) {
            EXPECT_EQ(read_all(update_.localProgram()), program) << c.name;
        } else {
            EXPECT_FALSE(QFile::exists(update_.localProgram())) << c.name;
            EXPECT_FALSE(QFile::exists(update_.localSignature())) << c.name;
        }
    }
}

TEST_F(UpdateClassTest, FtpDownloadStaysWithinItsLimits) {
    // Only the endless-signature case actually sends these bytes as the program.
    const QByteArray program(1000, 'p');
    struct Case {
        const char* name;
        hostile::FtpServer::File program;
        hostile::FtpServer::File signature;
        QString error;
        bool retrieved; // the client asked for the program (RETR)
    };
    const Case cases[] = {
        {"listing announces 100 GB",
         {"107374182400", "", "", kFlood},
         {},
         "DoDownload: the server announces 107374182400 bytes, more than the 1048576 allowed",
         false},
        {"150 reply announces 100 GB",
         {"1000", " (107374182400 bytes)", "", kFlood},
         {},
         "DoDownload: the server announces 107374182400 bytes, more than the 1048576 allowed",
         true},
        {"endless without an announcement",
         {"1000", "", "", kFlood},
         {},
         "DoDownload: the file is larger than the 1048576 bytes allowed",
         true},
        {"endless signature",
         {"1000", " (1000 bytes)", program, 0},
         {"64", "", "", kFlood},
         "DoDownload: no signature: the file is larger than the 4096 bytes allowed",
         true},
    };
    // The FTP path enforces the same 1 MiB program limit, and the errors show a 4096-byte limit
    // for the signature.
    update_.set_download_limit(kLimit);
    update_.set_winsock_ftp();
    update_.setFtpDirectory("release");
    update_.setUseFtp(true);
    for (const Case& c : cases) {
        hostile::FtpServer server;
        server.file("tavi_Update.exe", c.program);
        // Signatures with no flood are not published; those cases fail on the program before a
        // signature would matter.
        if (c.signature.flood > 0) server.file("tavi_Update.exe.sig", c.signature);
        update_.setServer(server.host());
        Events events(update_);
        DiskUse disk{update_};
        QObject context;
        // Over FTP, DoDownload completes or fails inside the call, so the disk must be sampled
        // from progress signals while it runs.
        QObject::connect(update_.ftp(), &Ftp_Class::DownloadProgress, &context,
                         [&](qint64) { disk.look(); });
        // GetFileSize hands on the listed size as text, even 107374182400.
        EXPECT_EQ(update_.GetFileSize(), QString::fromLatin1(c.program.listedSize)) << c.name;
        EXPECT_FALSE(update_.DoDownload()) << c.name;
        disk.look();
        EXPECT_EQ(events.errors, QStringList{c.error}) << c.name;
        EXPECT_EQ(events.finished, 0) << c.name;
        EXPECT_LE(disk.most, kLimit) << c.name;
        EXPECT_LT(server.sent(), kFlood) << c.name;
        // Only a listing size over the limit stops the client before RETR. A size announced in the
        // 150 reply, or one found by counting bytes, is caught after the transfer has begun.
        EXPECT_EQ(server.commands().contains("RETR tavi_Update.exe"), c.retrieved) << c.name;
        EXPECT_FALSE(QFile::exists(update_.localProgram())) << c.name;
        EXPECT_FALSE(QFile::exists(update_.localSignature())) << c.name;
    }
}

TEST_F(UpdateClassTest, FtpVersionFileStaysWithinItsLimit) {
    hostile::FtpServer server;
    // Listed as 5 bytes with 9.9.9 as the content, then a flood, so the client must stop by
    // counting bytes instead of trusting the listing.
    server.file("tavi.txt", {"5", "", "9.9.9", kFlood});
    update_.set_winsock_ftp();
    update_.setServer(server.host());
    update_.setFtpDirectory("release");
    update_.setUseFtp(true);
    Events events(update_);
    qint64 most = 0;
    const QString local = working_path("Update") + "/tavi.txt";
    QObject context;
    // The local copy of the version file is sampled at every progress step.
    QObject::connect(update_.ftp(), &Ftp_Class::DownloadProgress, &context,
                     [&](qint64) { most = qMax(most, QFileInfo(local).size()); });
    EXPECT_EQ(update_.get_Server_Version(), "");
    EXPECT_EQ(events.errors, QStringList{"get_Server_Version: the file is larger than the 4096 "
                                         "bytes allowed"});
    // The local copy never grew past the version file limit, and the checks below show the server
    // was cut off and the copy removed.
    EXPECT_LE(most, kMaxVersionFileBytes);
    EXPECT_LT(server.sent(), kFlood);
    EXPECT_FALSE(QFile::exists(local));
}

TEST_F(UpdateClassTest, HttpServerThatIsNotThere) {
    // A port with nothing listening, so every connection attempt fails.
    const int port = media_test::freePort();
    update_.setServer(QStringLiteral("127.0.0.1:") + QString::number(port));
    Events events(update_);
    EXPECT_EQ(update_.get_Server_Version(), "");
    // Without an answer the size is "0", not an empty string.
    EXPECT_EQ(update_.GetFileSize(), "0");
    ASSERT_TRUE(update_.DoDownload());
    // Errors arrive in call order; the download's error comes asynchronously, hence the wait for
    // three.
    ASSERT_TRUE(media_test::waitFor([&] { return events.errors.size() >= 3; }, 10000));
    EXPECT_TRUE(events.errors[0].startsWith("get_Server_Version: "));
    EXPECT_TRUE(events.errors[1].startsWith("GetFileSize: "));
    EXPECT_TRUE(events.errors[2].startsWith("DoDownload: "));
    EXPECT_EQ(events.finished, 0);
}

TEST_F(UpdateClassTest, EmptyServerIsStoredAsDash) {
    update_.setServer(QString());
    EXPECT_EQ(update_.Server(), "-");
}

TEST_F(UpdateClassTest, FtpVersionSizeAndDownloadWithSignature) {
    // The FTP test server needs the Python library pyftpdlib; without it the test is skipped, not
    // failed.
    if (!FtpTestServer::available()) GTEST_SKIP() << "pyftpdlib is missing";
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir("release"));
    const QByteArray program = random_bytes(200 * 1024);
    write_all(root.path() + "/release/tavi.txt", "9.9.9\n");
    write_all(root.path() + "/release/tavi_Update.exe", program);
    write_all(root.path() + "/release/tavi_Update.exe.sig", key_.sign(program));
    FtpTestServer server;
    FtpTestServer::Options options;
    options.anonymous = true;
    ASSERT_TRUE(server.start(root.path(), options)) << server.error().toStdString();

    update_.set_winsock_ftp();
    update_.setServer(QStringLiteral("127.0.0.1:") + QString::number(server.port()));
    update_.setFtpDirectory("release");
    update_.setUseFtp(true);
    Events events(update_);
    EXPECT_EQ(update_.get_Server_Version(), "9.9.9");
    EXPECT_EQ(update_.GetFileSize(), QString::number(program.size()));
    // Over FTP the download has ended when DoDownload returns, so the events can be checked at
    // once.
    EXPECT_TRUE(update_.DoDownload());
    EXPECT_TRUE(events.errors.isEmpty()) << events.errors.join("; ").toStdString();
    EXPECT_EQ(events.starts, 1);
    EXPECT_EQ(events.finished, 1);
    EXPECT_EQ(read_all(update_.localProgram()), program);
    EXPECT_EQ(
        verify_signature_files(update_.localProgram(), update_.localSignature(), key_.publicKey()),
        "");
    ASSERT_FALSE(events.progress.isEmpty());
    EXPECT_EQ(events.progress.last(), qMakePair(qint64(program.size()), qint64(program.size())));
    EXPECT_TRUE(has_line(debug_log(), "FTP_UPDATE", "DoDownload sucessful"));
    EXPECT_TRUE(has_line(debug_log(), "FTP_UPDATE", "get_Server_Version sucessful"));
    EXPECT_TRUE(has_line(debug_log(), "FTP_UPDATE", "GetFileSize sucessful"));

    // A folder that is not there: the server cannot be used (T80), nothing downloaded.
    update_.setFtpDirectory("missing");
    events.errors.clear();
    EXPECT_FALSE(update_.DoDownload());
    EXPECT_EQ(events.errors, QStringList{"DoDownload: " + languages().text(80)});
    EXPECT_FALSE(QFile::exists(update_.localProgram()));
    // The failure is also written to the debug log under FTP-Update.
    EXPECT_FALSE(log_lines(debug_log(), "FTP-Update").isEmpty());
}

TEST_F(UpdateClassTest, FtpWithoutSignatureFinishesNot) {
    if (!FtpTestServer::available()) GTEST_SKIP() << "pyftpdlib is missing";
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir("release"));
    write_all(root.path() + "/release/tavi_Update.exe", "program");
    FtpTestServer server;
    FtpTestServer::Options options;
    options.anonymous = true;
    ASSERT_TRUE(server.start(root.path(), options)) << server.error().toStdString();
    update_.setServer(QStringLiteral("127.0.0.1:") + QString::number(server.port()));
    update_.setFtpDirectory("release");
    update_.setUseFtp(true);
    Events events(update_);
    // The program is there but no .sig file is, so the download fails and Finished is never sent.
    EXPECT_FALSE(update_.DoDownload());
    EXPECT_EQ(events.finished, 0);
    ASSERT_EQ(events.errors.size(), 1);
    EXPECT_TRUE(events.errors[0].startsWith("DoDownload: no signature"))
        << events.errors[0].toStdString();
}

// --- Starting the downloaded program ----------------------------------------------------

TEST_F(UpdateClassTest, OnlyAVerifiedProgramIsStarted) {
    // The Update folder must exist before the cases write into it.
    QDir().mkpath(working_path("Update"));
    const QString program = update_.localProgram();
    const QString sig = update_.localSignature();
    const QByteArray script = "#!/bin/sh\necho started > \"$1/mark\"\n";
    struct Case {
        const char* name;
        QByteArray program;
        QByteArray signature;
        bool started;
    };
    // Same length as the script, since "started" and "evil!!!" are both 7 characters, so only the
    // content differs.
    QByteArray tampered = script;
    tampered.replace("started", "evil!!!");
    const Case cases[] = {
        {"signed", script, key_.sign(script), true},
        {"program changed", tampered, key_.sign(script), false},
        {"signature of other bytes", script, key_.sign(tampered), false},
        {"no signature", script, QByteArray(), false},
    };
    for (const Case& c : cases) {
        write_all(program, c.program);
        // Removed in every case, so a signature written for the previous case cannot be reused.
        QFile::remove(sig);
        if (!c.signature.isEmpty()) write_all(sig, c.signature);
        QStringList calls;
        QStringList arguments;
        QByteArray verified;
        // The lambda takes the place of really starting the program: it records the path, the
        // verified bytes and the arguments, and reports success.
        const UpdateLaunch launch = launch_verified_update(
            program, sig, key_.publicKey(),
            [&](const QString& p, const QByteArray& bytes, const QStringList& a) {
                calls << p;
                verified = bytes;
                arguments = a;
                return true;
            });
        EXPECT_EQ(launch.started, c.started) << c.name;
        EXPECT_EQ(launch.problem.isEmpty(), c.started) << c.name;
        EXPECT_EQ(calls.size(), c.started ? 1 : 0) << c.name;
        if (c.started) {
            // The starter receives exactly the bytes that were checked against the signature.
            EXPECT_EQ(verified, c.program) << c.name;
            // The single argument is the program folder, which the scripts use as the place for
            // their mark.
            EXPECT_EQ(arguments, QStringList{program_folder()});
            // A started program has been made executable.
            EXPECT_TRUE(QFileInfo(program).isExecutable());
        }
    }
}

TEST_F(UpdateClassTest, VerifiedProgramRunsAsItsOwnProcess) {
    QDir().mkpath(working_path("Update"));
    const QString program = update_.localProgram();
    // The script writes its first argument into mark inside the folder that argument names.
    const QByteArray script = "#!/bin/sh\nprintf '%s' \"$1\" > \"$1/mark\"\n";
    write_all(program, script);
    write_all(update_.localSignature(), key_.sign(script));
    const UpdateLaunch launch =
        launch_verified_update(program, update_.localSignature(), key_.publicKey());
    ASSERT_TRUE(launch.started) << launch.problem.toStdString();
    const QString mark = program_folder() + "/mark";
    // Waits until mark exists and has content, because the separate process may create the file
    // before writing into it.
    ASSERT_TRUE(media_test::waitFor(
        [&] { return QFile::exists(mark) && !read_all(mark).isEmpty(); }, 10000));
    EXPECT_EQ(QString::fromUtf8(read_all(mark)), program_folder());
}

TEST_F(UpdateClassTest, HttpVersionAndSizeByCallbackOutsideAnyWait) {
    const QByteArray program = random_bytes(1000);
    publish_http(program);
    // Taken before the loop, so the second case has a port where nothing listens.
    const int freePort = media_test::freePort();
    const struct {
        const char* what;
        bool serverThere;
        QString version;
        QString size;
        int errors;
    } cases[] = {
        {"published", true, "9.9.9", QString::number(program.size()), 0},
        {"no server", false, "", "0", 2},
    };
    for (const auto& c : cases) {
        // The first case keeps the server set up by publish_http.
        if (!c.serverThere) update_.setServer(QStringLiteral("127.0.0.1:%1").arg(freePort));
        Events events(update_);
        QStringList answers;
        QList<QStringList> waitsInside;
        // Records each answer, and which event waits were running when it was delivered.
        const auto take = [&](const QString& answer) {
            answers << answer;
            waitsInside << EventWait::running();
        };
        // Both calls return at once; the answers come later from the event loop.
        update_.fetchServerVersion(take);
        update_.fetchFileSize(take);
        EXPECT_TRUE(answers.isEmpty()) << c.what; // never inside the call
        ASSERT_TRUE(media_test::waitFor([&] { return answers.size() == 2; }, 10000)) << c.what;
        EXPECT_TRUE(answers.contains(c.version)) << c.what;
        EXPECT_TRUE(answers.contains(c.size)) << c.what;
        // No event wait was running when either answer was delivered.
        EXPECT_EQ(waitsInside, (QList<QStringList>{{}, {}})) << c.what;
        // Without a server, each of the two fetches reports one error.
        EXPECT_EQ(events.errors.size(), c.errors) << c.what;
    }
}

TEST_F(UpdateClassTest, AnAnswerForAnObjectThatIsGoneIsDropped) {
    publish_http(random_bytes(1000));
    int answers = 0;
    // A separate object, so it can be destroyed while its requests are still open.
    auto update = std::make_unique<Update_Class>();
    update->setServer(http_.host());
    update->setExeName("tavi");
    update->fetchServerVersion([&](const QString&) { ++answers; });
    update->fetchFileSize([&](const QString&) { ++answers; });
    // Destroyed before the server can answer either request.
    update.reset();
    media_test::spin(300); // the server answers, and nobody takes it
    EXPECT_EQ(answers, 0);
}
