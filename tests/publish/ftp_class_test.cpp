// The FTP client against a real server (pyftpdlib on 127.0.0.1), in active and passive
// mode, and against a scripted server for greetings a real one does not send.

#include "ftp_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>

#include <sys/resource.h>

namespace {

using media_test::freePort;

// User plus system CPU time of this process in seconds, used to show that a wait sleeps rather
// than spins.
double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The test parameter chooses passive (true) or active (false) data connections.
class FtpModes : public FtpFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool passive() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Mode, FtpModes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

TEST_P(FtpModes, LoginWithUserAndPasswordAndTheWrongPasswordFailsWith52) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    RecordingClient c(server_.port(), passive(), server_.options());
    ASSERT_TRUE(c.ftp.Connect()) << c.ftp.FtpGetLastError();
    EXPECT_EQ(c.ftp.FtpGetLastError(), 0);
    EXPECT_EQ(c.ftp.CurrentDirectory(), QStringLiteral("/"));
    EXPECT_FALSE(c.ftp.Busy());
    // Only the states from Connected on are compared, so earlier states before the connection do
    // not matter.
    EXPECT_EQ(c.states.mid(c.states.indexOf(Ftp_Class::Connected)),
              (QList<int>{Ftp_Class::Connected, Ftp_Class::Authentication, Ftp_Class::LoggedIn}));
    EXPECT_TRUE(c.sent(QStringLiteral("USER tavi")));
    // The password goes as stars to observers, and nowhere in clear.
    EXPECT_TRUE(c.sent(QStringLiteral("PASS *********")));
    EXPECT_FALSE(c.any_message_contains(server_.options().password));
    EXPECT_TRUE(c.ftp.CloseConnection());

    FtpTestServer::Options wrong = server_.options();
    wrong.password = QStringLiteral("falsch");
    RecordingClient bad(server_.port(), passive(), wrong);
    EXPECT_FALSE(bad.ftp.Connect());
    // A wrong password ends the login with error 52, and the control connection is closed.
    EXPECT_EQ(bad.ftp.FtpGetLastError(), 52);
    EXPECT_EQ(bad.ftp.GetFtpErrorDescription(52), QStringLiteral("Not logged in."));
    EXPECT_EQ(bad.control.state(), QAbstractSocket::UnconnectedState);
    EXPECT_FALSE(bad.ftp.Busy());
}

TEST_P(FtpModes, UploadsArriveByteIdenticalAsPageAndVideo) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("www")));
    // A page (LF line ends, sent as ASCII) and a binary file of uneven size.
    const QByteArray page = "<html>\n<body>Webcam</body>\n</html>\n";
    // The size is not a round number, so the last block of the upload is a partial one.
    const QByteArray video = random_bytes(3 * 1024 * 1024 + 1234, 7);
    write_file(local_path("index.html"), page);
    write_file(local_path("offline.wmv"), video);

    RecordingClient c(server_.port(), passive(), server_.options());
    qint64 lastProgress = 0;
    QObject::connect(&c.ftp, &Ftp_Class::UploadProgress, &c.ftp,
                     [&](qint64 bytes) { lastProgress = bytes; });
    ASSERT_TRUE(c.ftp.Connect());
    ASSERT_TRUE(c.ftp.SetCurrentDirectory(QStringLiteral("/www")));
    // Transfer mode 0 sends the file as ASCII (TYPE A) and 1 as binary (TYPE I); the last argument
    // is the offset to resume from.
    ASSERT_TRUE(c.ftp.UploadFile(local_path("index.html"), QStringLiteral("seite.html"), 0, 0))
        << c.ftp.FtpGetLastError();
    EXPECT_EQ(c.ftp.TransferMode(), 0);
    ASSERT_TRUE(c.ftp.UploadFile(local_path("offline.wmv"), QStringLiteral("offline.wmv"), 1))
        << c.ftp.FtpGetLastError();
    EXPECT_EQ(c.ftp.TransferMode(), 1);
    // The last progress report equals the whole file, so progress counts bytes sent, not blocks.
    EXPECT_EQ(lastProgress, video.size());
    EXPECT_FALSE(c.ftp.Busy());

    // The page with LF line ends arrives byte for byte unchanged, even though it was sent as
    // ASCII.
    EXPECT_EQ(read_file(remote_path("www/seite.html")), page);
    EXPECT_EQ(read_file(remote_path("www/offline.wmv")), video);
    EXPECT_TRUE(c.sent(QStringLiteral("TYPE A")));
    EXPECT_TRUE(c.sent(QStringLiteral("TYPE I")));
    EXPECT_TRUE(c.states.contains(Ftp_Class::TransferInProgress));
    EXPECT_TRUE(c.states.contains(Ftp_Class::TransferCompleted));
}

TEST_P(FtpModes, ObserversThatRunEventsDoNotStallTransfers) {
    // Writing a log line runs pending events: observers of every event do so here, so
    // socket reports arrive while the client is still inside the previous one.
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    const QByteArray video = random_bytes(2 * 1024 * 1024 + 99, 17);
    write_file(local_path("v.wmv"), video);
    RecordingClient c(server_.port(), passive(), server_.options());
    // Each connected signal runs pending events from inside the client's own handling, nesting the
    // event loop.
    const auto run_events = [] { QCoreApplication::processEvents(); };
    QObject::connect(&c.ftp, &Ftp_Class::SessionProtocolMessage, &c.ftp, run_events);
    QObject::connect(&c.ftp, &Ftp_Class::StateChanged, &c.ftp, run_events);
    QObject::connect(&c.ftp, &Ftp_Class::UploadProgress, &c.ftp, run_events);
    QObject::connect(&c.ftp, &Ftp_Class::DownloadProgress, &c.ftp, run_events);
    QObject::connect(&c.ftp, &Ftp_Class::ListingDataArrived, &c.ftp, run_events);
    ASSERT_TRUE(c.ftp.Connect());
    ASSERT_TRUE(c.ftp.UploadFile(local_path("v.wmv"), QStringLiteral("v.wmv"), 1, 0))
        << c.ftp.FtpGetLastError();
    EXPECT_EQ(read_file(remote_path("v.wmv")), video);
    ASSERT_TRUE(c.ftp.EnumFiles());
    // The size comes from the listing as text.
    EXPECT_EQ(c.ftp.get_Filesize(QStringLiteral("v.wmv")), QString::number(video.size()));
    ASSERT_TRUE(c.ftp.DownloadFile(QStringLiteral("v.wmv"), local_path("back.wmv"), 1, 0));
    EXPECT_EQ(read_file(local_path("back.wmv")), video);
}

TEST_P(FtpModes, UploadResumesAtItsStartAndEmptyFilesGoUpToo) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    const QByteArray whole = random_bytes(20000, 3);
    write_file(local_path("clip.wmv"), whole);
    // The server already holds the first 5000 bytes, and the upload from offset 5000 sends REST
    // 5000 and only the rest.
    write_file(remote_path("clip.wmv"), whole.left(5000));
    write_file(local_path("empty.txt"), QByteArray());

    RecordingClient c(server_.port(), passive(), server_.options());
    ASSERT_TRUE(c.ftp.Connect());
    ASSERT_TRUE(c.ftp.UploadFile(local_path("clip.wmv"), QStringLiteral("clip.wmv"), 1, 5000));
    EXPECT_TRUE(c.sent(QStringLiteral("REST 5000")));
    EXPECT_EQ(read_file(remote_path("clip.wmv")), whole);

    // An empty file must still be created on the server, with size 0.
    ASSERT_TRUE(c.ftp.UploadFile(local_path("empty.txt"), QStringLiteral("empty.txt"), 1));
    EXPECT_TRUE(QFile::exists(remote_path("empty.txt")));
    EXPECT_EQ(QFileInfo(remote_path("empty.txt")).size(), 0);
}

TEST_P(FtpModes, ListingGivesFoldersAndFileSizes) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    QDir root(root_.path());
    // ".hidden" and "x" are left out of the folder list, and "two  blanks" keeps both of its
    // blanks.
    for (const char* folder : {"www", "two  blanks", ".hidden", "x"})
        ASSERT_TRUE(root.mkdir(QString::fromUtf8(folder)));
    write_file(remote_path("index.html"), QByteArray(1234, 'a'));
    write_file(remote_path("my video.wmv"), QByteArray(99, 'b'));

    RecordingClient c(server_.port(), passive(), server_.options());
    qint64 listed = 0;
    QObject::connect(&c.ftp, &Ftp_Class::ListingDataArrived, &c.ftp,
                     [&](qint64 length) { listed = length; });
    ASSERT_TRUE(c.ftp.Connect());
    ASSERT_TRUE(c.ftp.EnumFiles()) << c.ftp.FtpGetLastError();
    // DirectoryList gives folder names only, joined by CRLF.
    QStringList folders = c.ftp.DirectoryList().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    folders.sort();
    EXPECT_EQ(folders, (QStringList{QStringLiteral("two  blanks"), QStringLiteral("www")}));
    EXPECT_EQ(c.ftp.get_Filesize(QStringLiteral("index.html")), QStringLiteral("1234"));
    // For a name with a blank, the size is found under its first word only.
    EXPECT_EQ(c.ftp.get_Filesize(QStringLiteral("my")), QStringLiteral("99")); // first word
    // A file that is not in the listing reports "0", not an error.
    EXPECT_EQ(c.ftp.get_Filesize(QStringLiteral("missing.txt")), QStringLiteral("0"));
    EXPECT_GT(listed, 0);
    EXPECT_TRUE(c.states.contains(Ftp_Class::ListingCompleted));

    // A second listing on the same login (a new data connection).
    ASSERT_TRUE(c.ftp.SetCurrentDirectory(QStringLiteral("/www")));
    ASSERT_TRUE(c.ftp.EnumFiles());
    // The second listing replaces the first, so the folders and sizes of "/" are gone.
    EXPECT_TRUE(c.ftp.DirectoryList().isEmpty());
    EXPECT_EQ(c.ftp.get_Filesize(QStringLiteral("index.html")), QStringLiteral("0"));
}

TEST_P(FtpModes, DownloadWholeAndResumedWithRest) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    const QByteArray remote = random_bytes(300000, 11);
    write_file(remote_path("update.bin"), remote);
    // The stale file's old content is replaced entirely by a download from offset 0.
    write_file(local_path("stale.bin"), QByteArray("old content that is longer than nothing"));
    write_file(local_path("partial.bin"), remote.left(120000));

    RecordingClient c(server_.port(), passive(), server_.options());
    qint64 progress = 0;
    QObject::connect(&c.ftp, &Ftp_Class::DownloadProgress, &c.ftp,
                     [&](qint64 bytes) { progress = bytes; });
    ASSERT_TRUE(c.ftp.Connect());
    ASSERT_TRUE(c.ftp.DownloadFile(QStringLiteral("update.bin"), local_path("stale.bin"), 1, 0));
    EXPECT_EQ(read_file(local_path("stale.bin")), remote);
    EXPECT_EQ(progress, remote.size());

    ASSERT_TRUE(
        c.ftp.DownloadFile(QStringLiteral("update.bin"), local_path("partial.bin"), 1, 120000));
    EXPECT_TRUE(c.sent(QStringLiteral("REST 120000")));
    EXPECT_EQ(read_file(local_path("partial.bin")), remote);
    EXPECT_EQ(progress, remote.size()); // counted from the offset

    // A file the server does not have.
    EXPECT_FALSE(c.ftp.DownloadFile(QStringLiteral("missing.bin"), local_path("other.bin"), 1, 0));
    // A file the server does not have fails with 54, and the client is free again afterwards.
    EXPECT_EQ(c.ftp.FtpGetLastError(), 54);
    EXPECT_FALSE(c.ftp.Busy());
}

TEST_P(FtpModes, MissingFolderFailsWith54) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    RecordingClient c(server_.port(), passive(), server_.options());
    ASSERT_TRUE(c.ftp.Connect());
    // A folder that does not exist fails with 54.
    EXPECT_FALSE(c.ftp.SetCurrentDirectory(QStringLiteral("/gibt/es/nicht")));
    EXPECT_EQ(c.ftp.FtpGetLastError(), 54);
    // An upload into a folder that is not there.
    write_file(local_path("a.html"), "a\n");
    EXPECT_FALSE(c.ftp.UploadFile(local_path("a.html"), QStringLiteral("nope/a.html"), 0, 0));
    EXPECT_EQ(c.ftp.FtpGetLastError(), 54);
    // The login goes on working after the failures.
    EXPECT_TRUE(c.ftp.UploadFile(local_path("a.html"), QStringLiteral("a.html"), 0, 0));
}

TEST_F(FtpFixture, ListingRefusedByTheServerFailsWith54) {
    // A user who may enter folders but not list them.
    FtpTestServer::Options options;
    options.permissions = QStringLiteral("e");
    START_FTP_SERVER_OR_END(options);
    RecordingClient c(server_.port(), true, options);
    ASSERT_TRUE(c.ftp.Connect());
    EXPECT_FALSE(c.ftp.EnumFiles());
    EXPECT_EQ(c.ftp.FtpGetLastError(), 54);
    EXPECT_FALSE(c.ftp.Busy());
}

TEST_F(FtpFixture, SilentServerEndsTheWaitWith58AndACallMeanwhileGets60) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    RecordingClient c(server_.port(), true, server_.options());
    ASSERT_TRUE(c.ftp.Connect());
    // A limit of 2 s of silence; suspending the server means no replies come.
    c.ftp.setTimeout(2);
    server_.suspend();

    bool nestedResult = true;
    qint32 nestedError = 0;
    // At 300 ms, while SetCurrentDirectory is still waiting, a timer makes a second call, which
    // must be refused with 60 and send nothing.
    QTimer::singleShot(300, &c.ftp, [&] {
        nestedResult = c.ftp.EnumFiles();
        nestedError = c.ftp.FtpGetLastError();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    const double cpuBefore = cpu_seconds();
    EXPECT_FALSE(c.ftp.SetCurrentDirectory(QStringLiteral("/")));
    const qint64 took = elapsed.elapsed();
    const double cpu = cpu_seconds() - cpuBefore;
    server_.resume();
    // The wait sleeps in the event loop: a loop polling without pause would burn the 2 s.
    EXPECT_LT(cpu, 0.5 * double(took) / 1000.0);

    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(nestedError, 60);
    EXPECT_EQ(c.ftp.FtpGetLastError(), 58);
    EXPECT_EQ(c.ftp.GetFtpErrorDescription(58),
              QStringLiteral("A time-out occurred while communicating with the server."));
    // The limit counts from the last activity, just before the clock here started, and a
    // coarse timer may fire up to 5 % early.
    EXPECT_GE(took, 1700);
    // The upper bound only keeps a hung wait from passing as a success.
    EXPECT_LT(took, 15000);
    EXPECT_FALSE(c.ftp.Busy());
    // The nested call sent nothing.
    EXPECT_FALSE(c.sent(QStringLiteral("PASV")));
    EXPECT_FALSE(c.sent(QStringLiteral("LIST")));
}

TEST_F(FtpFixture, DataMovingKeepsALongTransferAlive) {
    // The limit is time without activity: an upload that takes longer than the limit
    // goes on while data moves.
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    const QByteArray big = random_bytes(8 * 1024 * 1024, 5);
    write_file(local_path("big.bin"), big);
    RecordingClient c(server_.port(), true, server_.options());
    ASSERT_TRUE(c.ftp.Connect());
    // A limit of 1 s, while the slowed upload below takes more than 1.5 s.
    c.ftp.setTimeout(1);
    // Slow the upload down: every report of the data socket lets 20 ms pass.
    QObject::connect(&c.data, &QSslSocket::bytesWritten, &c.ftp, [] { QThread::msleep(20); });
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(c.ftp.UploadFile(local_path("big.bin"), QStringLiteral("big.bin"), 1));
    EXPECT_GT(elapsed.elapsed(), 1500) << "the upload was too fast to show anything";
    EXPECT_EQ(read_file(remote_path("big.bin")), big);
}

TEST_F(FtpFixture, CloseConnectionDuringATransferIsRefusedWith59) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    const QByteArray big = random_bytes(4 * 1024 * 1024, 8);
    write_file(local_path("big.bin"), big);
    RecordingClient c(server_.port(), true, server_.options());
    ASSERT_TRUE(c.ftp.Connect());
    bool tried = false;
    bool closed = true;
    qint32 error = 0;
    bool busyAfter = false;
    // Only the first progress report tries to close, while the upload is still under way.
    QObject::connect(&c.ftp, &Ftp_Class::UploadProgress, &c.ftp, [&] {
        if (tried) return;
        tried = true;
        closed = c.ftp.CloseConnection();
        error = c.ftp.FtpGetLastError();
        busyAfter = c.ftp.Busy();
    });
    // Slow enough that a progress report comes while bytes are still on their way.
    QObject::connect(&c.data, &QSslSocket::bytesWritten, &c.ftp, [] { QThread::msleep(2); });
    ASSERT_TRUE(c.ftp.UploadFile(local_path("big.bin"), QStringLiteral("big.bin"), 1));
    ASSERT_TRUE(tried);
    EXPECT_FALSE(closed);
    // Closing during a transfer is refused with 59, and the upload goes on to deliver every byte.
    EXPECT_EQ(error, 59);
    EXPECT_TRUE(busyAfter); // the upload still runs and keeps other calls out
    EXPECT_FALSE(c.ftp.Busy());
    EXPECT_EQ(read_file(remote_path("big.bin")), big);
}

TEST_F(FtpFixture, ActiveDataConnectionFromAnotherAddressIsRefused) {
    ScriptedFtpServer fake;
    fake.replies.emplace("PORT", "200 PORT ok\r\n"); // and no reply to LIST
    fake.replies.emplace("TYPE", "200 ok\r\n");
    // Active mode, so the client listens and the server would be expected to connect to it.
    RecordingClient c(fake.port(), false);
    c.ftp.setUsername(QStringLiteral("u"));
    c.ftp.setPassword(QStringLiteral("p"));
    c.ftp.setTimeout(3);
    ASSERT_TRUE(c.ftp.Connect());
    QTcpSocket intruder;
    bool intruderClosed = false;
    QObject::connect(
        &c.ftp, &Ftp_Class::SessionProtocolMessage, &c.ftp, [&](const QString& m, int type) {
            if (type != Ftp_Class::CommandSent || !m.startsWith(QStringLiteral("PORT "))) return;
            // A PORT argument reads h1,h2,h3,h4,p1,p2, and the port is p1*256+p2; for example
            // 42,249 gives 10752+249 = 11001.
            const QStringList n = m.mid(5).split(u',');
            const quint16 port = quint16(n[4].toInt() * 256 + n[5].toInt());
            // Another machine (another loopback address) gets there first.
            intruder.bind(QHostAddress(QStringLiteral("127.0.0.2")));
            intruder.connectToHost(QHostAddress::LocalHost, port);
            QObject::connect(&intruder, &QTcpSocket::disconnected, &c.ftp,
                             [&] { intruderClosed = true; });
        });
    // The server never answers LIST, so a cancel after 1.5 s ends the wait instead of the 3 s
    // limit.
    QTimer::singleShot(1500, &c.ftp, [&] { c.ftp.CancelAnyCall(); });
    EXPECT_FALSE(c.ftp.EnumFiles());
    EXPECT_TRUE(c.any_message_contains(QStringLiteral("Data connection from 127.0.0.2 refused")));
    // The intruder's connection must have been closed, or never been accepted.
    EXPECT_TRUE(intruderClosed || intruder.state() == QAbstractSocket::UnconnectedState);
}

TEST_F(FtpFixture, CancelAnyCallEndsTheWaitWith61) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    RecordingClient c(server_.port(), true, server_.options());
    ASSERT_TRUE(c.ftp.Connect());
    server_.suspend();
    // The server is suspended, so the cancel at 200 ms is what ends the wait, with 61.
    QTimer::singleShot(200, &c.ftp, [&] { c.ftp.CancelAnyCall(); });
    EXPECT_FALSE(c.ftp.EnumFiles());
    server_.resume();
    EXPECT_EQ(c.ftp.FtpGetLastError(), 61);
    EXPECT_EQ(c.ftp.GetFtpErrorDescription(61),
              QStringLiteral("The operation was canceled by user."));
    EXPECT_FALSE(c.ftp.Busy());
}

TEST_F(FtpFixture, ActiveModeSkipsABusyPortAndCountsOn) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    QTcpServer blocker;
    // Holding the first active port makes the client skip it; if someone else already holds it, it
    // is busy all the same.
    if (!blocker.listen(QHostAddress::LocalHost, Ftp_Class::kFirstActivePort)) {
        // Someone else holds it: then it is busy all the same, as long as 11001 is free.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, Ftp_Class::kFirstActivePort + 1))
            GTEST_SKIP() << "ports 11000 and 11001 are taken on this machine";
    }
    RecordingClient c(server_.port(), false, server_.options());
    ASSERT_TRUE(c.ftp.Connect());
    ASSERT_TRUE(c.ftp.EnumFiles());
    // 42,249 is 42*256+249 = 11001, the port after the busy one.
    EXPECT_TRUE(c.sent(QStringLiteral("PORT 127,0,0,1,42,249")))
        << c.messages.join(u'|').toStdString();
    ASSERT_TRUE(c.ftp.EnumFiles());
    // The next listing takes 42,250, that is 11002, so ports count on from the last one used.
    EXPECT_TRUE(c.sent(QStringLiteral("PORT 127,0,0,1,42,250")));
    // The counter stands at 11003, after the two ports taken.
    EXPECT_EQ(c.ftp.nextActivePort(), 11003);
}

TEST_F(FtpFixture, PassiveReplyNamingAnotherAddressIsNotFollowed) {
    FtpTestServer::Options options;
    options.masquerade = QStringLiteral("10.255.1.2");
    START_FTP_SERVER_OR_END(options);
    write_file(remote_path("index.html"), "x");
    RecordingClient c(server_.port(), true, options);
    ASSERT_TRUE(c.ftp.Connect());
    ASSERT_TRUE(c.ftp.EnumFiles()) << c.ftp.FtpGetLastError();
    EXPECT_EQ(c.ftp.get_Filesize(QStringLiteral("index.html")), QStringLiteral("1"));
    EXPECT_TRUE(c.any_message_contains(QStringLiteral("(10,255,1,2,")));
    EXPECT_TRUE(c.any_message_contains(
        QStringLiteral("Passive address 10.255.1.2 replaced by the server's address 127.0.0.1")));
    EXPECT_TRUE(c.any_message_contains(QStringLiteral("Connected to: 127.0.0.1:")));
}

TEST_F(FtpFixture, AnonymousLoginSendsTheGuestAddressANamedUserWithoutPasswordSendsNothing) {
    FtpTestServer::Options options;
    options.anonymous = true;
    START_FTP_SERVER_OR_END(options);
    FtpTestServer::Options anonymous;
    // With no user name the client logs in as anonymous, and the guest password shows as one star
    // per character.
    anonymous.user.clear();
    anonymous.password.clear();
    RecordingClient a(server_.port(), true, anonymous);
    ASSERT_TRUE(a.ftp.Connect());
    EXPECT_TRUE(a.sent(QStringLiteral("USER anonymous")));
    EXPECT_TRUE(a.sent(QStringLiteral("PASS ") + QString(Ftp_Class::kGuestPassword.size(), u'*')));

    FtpTestServer::Options named;
    // A named user with no password fails with 52 before USER is sent.
    named.password.clear();
    RecordingClient b(server_.port(), true, named);
    EXPECT_FALSE(b.ftp.Connect());
    EXPECT_EQ(b.ftp.FtpGetLastError(), 52);
    EXPECT_FALSE(b.any_message_contains(QStringLiteral("USER")));
}

TEST_F(FtpFixture, NoServerNameRaisesAndLeavesTheClientFree) {
    // There is no server name, so port 21 is never contacted; Connect raises an error instead.
    RecordingClient c(21, true);
    c.ftp.setFtpServer(QString());
    EXPECT_FALSE(c.ftp.Connect());
    // takeRaisedError hands out the raised error once; the second call below finds none.
    const auto raised = c.ftp.takeRaisedError();
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->number, 0x800403E9LL);
    EXPECT_EQ(raised->source, QStringLiteral("CFtpConnection.Connect"));
    EXPECT_EQ(raised->description, QStringLiteral("FTP server is unspecified"));
    EXPECT_FALSE(c.ftp.Busy());
    EXPECT_FALSE(c.ftp.takeRaisedError().has_value());
}

TEST_F(FtpFixture, RefusedConnectionGivesTheSocketErrorNumber) {
    // A free port has nobody listening, so a connection to it is refused.
    RecordingClient c(freePort(), true);
    c.ftp.setFtpServer(QString());
    EXPECT_FALSE(c.ftp.Connect()); // raises; nobody takes it
    c.ftp.setFtpServer(QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(c.ftp.Connect());
    EXPECT_FALSE(c.ftp.takeRaisedError().has_value()); // the earlier raise is not this one's
    // A refused connection reports the socket error 10061.
    EXPECT_EQ(c.ftp.FtpGetLastError(), 10061);
    EXPECT_FALSE(c.ftp.Busy());
    // A command without a connection: the run-time table's "not connected".
    EXPECT_FALSE(c.ftp.SetCurrentDirectory(QStringLiteral("/")));
    EXPECT_EQ(c.ftp.FtpGetLastError(), 23);
}

TEST_F(FtpFixture, GreetingOfSeveralLinesIsAnsweredOnlyAfterItsLastLine) {
    ScriptedFtpServer fake;
    // Each greeting line comes with the delay before it in ms: 0, 300 and 300.
    fake.greeting = {{"220-Welcome to the test server\r\n", 0},
                     {"220-second line\r\n", 300},
                     {"220 ready\r\n", 300}};
    RecordingClient c(fake.port(), true);
    c.ftp.setUsername(QStringLiteral("u"));
    c.ftp.setPassword(QStringLiteral("p"));
    ASSERT_TRUE(c.ftp.Connect());
    // Nothing may be sent before the last line, "220 ready", has arrived.
    EXPECT_TRUE(fake.receivedEarly.isEmpty());
    ASSERT_FALSE(fake.received.isEmpty());
    EXPECT_EQ(fake.received.first(), QByteArray("USER u"));
}

TEST_F(FtpFixture, Greetings120And421AndOthersFail) {
    struct Case {
        QByteArray greeting;
        qint32 error;
    };
    // A greeting of 120 gives error 37 and 421 gives 41, while any other code gives 0. In every
    // case the connection fails and no command is sent.
    for (const Case& k : {Case{"120 wait a moment\r\n", 37}, Case{"421 too many users\r\n", 41},
                          Case{"500 what\r\n", 0}}) {
        ScriptedFtpServer fake;
        fake.greeting = {{k.greeting, 0}};
        RecordingClient c(fake.port(), true);
        c.ftp.setUsername(QStringLiteral("u"));
        c.ftp.setPassword(QStringLiteral("p"));
        EXPECT_FALSE(c.ftp.Connect()) << k.greeting.constData();
        EXPECT_EQ(c.ftp.FtpGetLastError(), k.error) << k.greeting.constData();
        EXPECT_TRUE(fake.received.isEmpty()) << k.greeting.constData();
    }
}

TEST_F(FtpFixture, UnreadableLocalFileIsRaisedWithThreeErrorLines) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    RecordingClient c(server_.port(), true, server_.options());
    ASSERT_TRUE(c.ftp.Connect());
    // A local file that does not exist makes the upload raise an error from the upload step.
    EXPECT_FALSE(c.ftp.UploadFile(local_path("nicht_da.html"), QStringLiteral("x.html"), 0, 0));
    const auto raised = c.ftp.takeRaisedError();
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->source, QStringLiteral("CFtpConnection.UploadData"));
    // The three lines are logged in the error log under "FTP_Class WEBCAM 1": the error, then the
    // local name, then the remote name.
    const QStringList lines = log_lines(error_log(), QStringLiteral("FTP_Class WEBCAM 1"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error=")));
    EXPECT_EQ(lines[1], QStringLiteral("strLocalFileName ") + local_path("nicht_da.html"));
    EXPECT_EQ(lines[2], QStringLiteral("strRemoteFileName x.html"));
    // Nothing was sent for it.
    EXPECT_FALSE(c.any_message_contains(QStringLiteral("STOR")));
}

} // namespace
