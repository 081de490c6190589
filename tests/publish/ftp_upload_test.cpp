// The site upload and connection test without any window (as the encoder's automatic
// upload runs them), against the real server.

#include "ftp_fixture.h"

#include "publish/ftp_upload.h"

namespace {

// The log section FtpUpload writes under after init_FTPLog with "WEBCAM 1".
const QString kLog = QStringLiteral("FTP_Log WEBCAM 1");

class FtpUploadTest : public FtpFixture {
protected:
    // Records each operationStarted, each operationEnded with its close flag and each
    // statusChanged in order, so tests compare whole sequences.
    void SetUp() override {
        FtpFixture::SetUp();
        upload_.setPauseMs(20);
        upload_.init_FTPLog(QStringLiteral("WEBCAM 1"), 0);
        QObject::connect(&upload_, &FtpUpload::operationStarted, &upload_,
                         [this] { events_ << QStringLiteral("started"); });
        QObject::connect(&upload_, &FtpUpload::operationEnded, &upload_, [this](bool close) {
            events_ << (close ? QStringLiteral("ended close") : QStringLiteral("ended"));
        });
        QObject::connect(&upload_, &FtpUpload::statusChanged, &upload_,
                         [this](const QString& t) { statuses_ << t; });
    }
    // An account for the fixture's server on the loopback address; passive selects the data
    // connection mode.
    FtpAccount account(bool passive) const {
        FtpAccount a;
        a.passive = passive;
        a.server = QStringLiteral("127.0.0.1");
        a.port = server_.port();
        a.user = server_.options().user;
        a.password = server_.options().password;
        return a;
    }
    QStringList protocol_texts() const {
        QStringList out;
        for (const FtpProtocolEntry& e : upload_.protocol())
            out << e.what;
        return out;
    }
    // The password in no log line and no protocol entry.
    void expect_password_nowhere(const QString& password) {
        for (const QString& line : all_log_lines())
            EXPECT_FALSE(line.contains(password)) << line.toStdString();
        for (const QString& line : protocol_texts())
            EXPECT_FALSE(line.contains(password)) << line.toStdString();
    }

    FtpUpload upload_;
    QStringList events_;
    QStringList statuses_;
};

class FtpUploadModes : public FtpUploadTest, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Mode, FtpUploadModes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

TEST_P(FtpUploadModes, TestConnectLogsInAndOutAndAWrongPasswordFails) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    // The second argument comes back as operationEnded's close flag: true here gives "ended
    // close", and false below gives "ended".
    EXPECT_TRUE(upload_.test_connect(account(GetParam()), true));
    EXPECT_EQ(events_, (QStringList{QStringLiteral("started"), QStringLiteral("ended close")}));
    EXPECT_EQ(statuses_.first(), QStringLiteral("Bitte warten ..."));
    EXPECT_EQ(upload_.status(), QStringLiteral("Connection zum FTP-Server: Ok."));
    EXPECT_TRUE(has_line(debug_log(), kLog, QStringLiteral("Start test_connect")));
    EXPECT_TRUE(has_line(debug_log(), kLog, QStringLiteral("Ende test_connect")));
    EXPECT_TRUE(protocol_texts().contains(QStringLiteral("You are logged in. Connection ready.")));
    EXPECT_FALSE(upload_.client()->isConnected()); // no connection kept between operations

    FtpAccount wrong = account(GetParam());
    wrong.password = QStringLiteral("falsch");
    events_.clear();
    EXPECT_FALSE(upload_.test_connect(wrong, false));
    EXPECT_EQ(events_, (QStringList{QStringLiteral("started"), QStringLiteral("ended")}));
    EXPECT_EQ(upload_.status(), QStringLiteral("Connection zum FTP-Server: Fehler."));
    // 52 is what reply_error_code gives for reply 530, whose fixed message is "Not logged in.".
    EXPECT_EQ(upload_.client()->FtpGetLastError(), 52);
    expect_password_nowhere(server_.options().password);
}

TEST_P(FtpUploadModes, PageAndVideoArriveByteIdenticalInTheRemoteFolder) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("public_html/cam")));
    const QByteArray page = "<html>\n<head><title>Webcam</title></head>\n</html>\n";
    // 2097152 + 5 bytes make 512 full blocks of 4096 and one of 5.
    const QByteArray video = random_bytes(2 * 1024 * 1024 + 5, 21);
    write_file(local_path("webcam1.html"), page);
    write_file(local_path("offline.wmv"), video);

    EXPECT_TRUE(upload_.upload_File(account(GetParam()), false, local_path("webcam1.html"),
                                    QStringLiteral("/public_html/cam"),
                                    QStringLiteral("index.html"), local_path("offline.wmv")));
    EXPECT_EQ(read_file(remote_path("public_html/cam/index.html")), page);
    EXPECT_EQ(read_file(remote_path("public_html/cam/offline.wmv")), video);
    EXPECT_EQ(events_, (QStringList{QStringLiteral("started"), QStringLiteral("ended")}));
    // One status before the operation, then one per step: connect, folder change, and one upload
    // for each of the two files.
    EXPECT_EQ(statuses_,
              (QStringList{QStringLiteral("Bitte warten ..."), QStringLiteral("Connection: Ok."),
                           QStringLiteral("Verzeichnisswechel: Ok."), QStringLiteral("Upload: Ok."),
                           QStringLiteral("Upload: Ok.")}));
    EXPECT_TRUE(has_line(status_log(), kLog, QStringLiteral("Upload File on Server: 127.0.0.1")));
    const QString files =
        local_path("webcam1.html") + QStringLiteral(" und ") + local_path("offline.wmv");
    EXPECT_TRUE(has_line(debug_log(), kLog, QStringLiteral("Start upload_File ") + files));
    EXPECT_TRUE(has_line(debug_log(), kLog, QStringLiteral("Ende upload_File ") + files));
    // FTPerror: 0 records that the operation ended without an error code.
    EXPECT_TRUE(has_line(debug_log(), kLog, QStringLiteral("FTPerror: 0")));
    EXPECT_TRUE(log_lines(error_log(), kLog).isEmpty());
    // The page as text, the video as binary under its own name.
    const QStringList protocol = protocol_texts();
    EXPECT_TRUE(protocol.contains(QStringLiteral("TYPE A")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("STOR index.html")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("TYPE I")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("STOR offline.wmv")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("PASS *********")));
    // No entry equals the one before it, since add_protocol_line drops a direct repeat.
    for (qsizetype i = 1; i < protocol.size(); ++i)
        EXPECT_NE(protocol[i], protocol[i - 1]) << "repeated line " << protocol[i].toStdString();
    // The video's progress in order (observers log, and logging runs events meanwhile).
    qint64 last = 0;
    int reports = 0;
    // From the video's STOR onward, each "Uploading N bytes ..." entry must report more bytes than
    // the last, and the final one must equal the file size.
    for (qsizetype i = protocol.indexOf(QStringLiteral("STOR offline.wmv")); i < protocol.size();
         ++i) {
        if (!protocol[i].startsWith(QStringLiteral("Uploading "))) continue;
        const qint64 bytes = protocol[i].section(u' ', 1, 1).toLongLong();
        EXPECT_GT(bytes, last) << protocol[i].toStdString();
        last = bytes;
        ++reports;
    }
    EXPECT_EQ(last, video.size());
    EXPECT_GE(reports, 1);
    expect_password_nowhere(server_.options().password);
}

TEST_F(FtpUploadTest, EmptyExtraFileUploadsOnlyThePage) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    write_file(local_path("page.html"), "<html></html>\n");
    // With no remote folder and no extra file, only the page is stored, in the server root; the
    // close flag true ends the operation with "ended close".
    EXPECT_TRUE(upload_.upload_File(account(true), true, local_path("page.html"), QString(),
                                    QStringLiteral("page.html"), QString()));
    EXPECT_EQ(read_file(remote_path("page.html")), QByteArray("<html></html>\n"));
    EXPECT_EQ(QDir(root_.path()).entryList(QDir::Files), QStringList{QStringLiteral("page.html")});
    EXPECT_EQ(events_.last(), QStringLiteral("ended close"));
}

TEST_F(FtpUploadTest, MissingRemoteFolderFailsWithItsErrorLine) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    write_file(local_path("page.html"), "x\n");
    EXPECT_FALSE(upload_.upload_File(account(true), false, local_path("page.html"),
                                     QStringLiteral("/gibt/es/nicht"), QStringLiteral("page.html"),
                                     QString()));
    EXPECT_TRUE(has_line(error_log(), kLog,
                         QStringLiteral("Fehler beim Verzeichnisswechel /gibt/es/nicht")));
    EXPECT_EQ(upload_.status(), QStringLiteral("Verzeichnisswechel: Fehler."));
    // 54 is what reply_error_code gives for reply 550.
    EXPECT_TRUE(has_line(debug_log(), kLog, QStringLiteral("FTPerror: 54")));
    // Once the folder change fails, nothing is uploaded.
    EXPECT_TRUE(QDir(root_.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(events_.last(), QStringLiteral("ended"));
}

TEST_F(FtpUploadTest, FailingPageSkipsTheExtraFile) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    write_file(local_path("offline.wmv"), random_bytes(1000, 2));
    // This page is never written, so it cannot be read for the upload.
    const QString page = local_path("fehlt.html");
    EXPECT_FALSE(upload_.upload_File(account(true), false, page, QStringLiteral("/"),
                                     QStringLiteral("index.html"), local_path("offline.wmv")));
    EXPECT_TRUE(QDir(root_.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(protocol_texts().contains(QStringLiteral("STOR offline.wmv")));
    const QString operation =
        QStringLiteral("upload_File ") + page + QStringLiteral(" und ") + local_path("offline.wmv");
    // The client raised the unreadable file: its Error lines, then the window's.
    EXPECT_EQ(log_lines(error_log(), kLog + QStringLiteral(" / ") + operation).size(), 1);
    EXPECT_EQ(log_lines(error_log(), kLog + QStringLiteral(" / extendedLog:")).size(), 1);
    EXPECT_TRUE(
        has_line(error_log(), kLog, QStringLiteral("Fehler beim Upload der Datei: ") + page));
    EXPECT_EQ(upload_.status(), QStringLiteral("Upload: Fehler."));
    EXPECT_EQ(events_.last(), QStringLiteral("ended"));
}

TEST_F(FtpUploadTest, NoServerOrNoConnectionFailsWithErrorLines) {
    FtpAccount none;
    // A default FtpAccount has no server, so the upload fails before connecting and still emits
    // started and ended.
    EXPECT_FALSE(upload_.upload_File(none, false, local_path("a.html"), QStringLiteral("/"),
                                     QStringLiteral("a.html"), QString()));
    const QString operation =
        QStringLiteral("upload_File ") + local_path("a.html") + QStringLiteral(" und ");
    EXPECT_TRUE(has_line(error_log(), kLog + QStringLiteral(" / ") + operation,
                         QStringLiteral("FTP server is unspecified")));
    EXPECT_EQ(log_lines(error_log(), kLog + QStringLiteral(" / extendedLog:")).size(), 1);
    EXPECT_EQ(events_, (QStringList{QStringLiteral("started"), QStringLiteral("ended")}));
    EXPECT_FALSE(upload_.running());

    FtpAccount refused;
    refused.server = QStringLiteral("127.0.0.1");
    // Nothing serves the free port, so the connection is refused; 10061 is the number for
    // ConnectionRefusedError.
    refused.port = media_test::freePort();
    refused.user = QStringLiteral("u");
    refused.password = QStringLiteral("p");
    EXPECT_FALSE(upload_.upload_File(refused, false, local_path("a.html"), QStringLiteral("/"),
                                     QStringLiteral("a.html"), QString()));
    EXPECT_TRUE(
        has_line(error_log(), kLog, QStringLiteral("Fehler beim Verbinden zum FTP-Server.")));
    EXPECT_EQ(upload_.status(), QStringLiteral("Connection: Fehler."));
    EXPECT_TRUE(has_line(debug_log(), kLog, QStringLiteral("FTPerror: 10061")));
}

TEST_F(FtpUploadTest, SecondOperationWhileOneRunsIsRefused) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    // The 300 ms pause keeps the first test_connect running when the 100 ms timer fires, which
    // happens only because the running operation processes events. nested starts as true, so the
    // check also fails if the second call never ran.
    upload_.setPauseMs(300);
    bool nested = true;
    QTimer::singleShot(100, &upload_, [&] { nested = upload_.test_connect(account(true), false); });
    EXPECT_TRUE(upload_.test_connect(account(true), false));
    EXPECT_FALSE(nested);
    EXPECT_TRUE(has_line(error_log(), kLog + QStringLiteral(" / test_connect"),
                         QStringLiteral("Eine andere FTP-Übertragung läuft noch.")));
}

TEST_F(FtpUploadTest, ProtocolListDoesNotRepeatALine) {
    QStringList added;
    QObject::connect(&upload_, &FtpUpload::protocolAdded, &upload_,
                     [&](const FtpProtocolEntry& e) { added << e.what; });
    // The second line repeats the first and is dropped. The fourth repeats an earlier line but not
    // the one just before it, so it is kept.
    for (const char* line :
         {"Resolving host...", "Resolving host...", "Host resolved", "Resolving host..."})
        upload_.add_protocol_line(QString::fromUtf8(line));
    EXPECT_EQ(added,
              (QStringList{QStringLiteral("Resolving host..."), QStringLiteral("Host resolved"),
                           QStringLiteral("Resolving host...")}));
    EXPECT_EQ(protocol_texts(), added);
    // Every line is a Debug line, repeated or not.
    EXPECT_EQ(log_lines(debug_log(), kLog).count(QStringLiteral("FTPmsg: Resolving host...")), 3);
    // Clearing empties the list, and later lines are added to it again.
    upload_.clear_protocol();
    EXPECT_TRUE(upload_.protocol().isEmpty());
    upload_.add_protocol_line(QStringLiteral("Host resolved"));
    EXPECT_EQ(upload_.protocol().size(), 1);
}

} // namespace
