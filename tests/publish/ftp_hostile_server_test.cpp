// The FTP client and the FTP browser against a server that misbehaves: replies and lines
// without end, a listing without end, preliminary replies without end, folders without
// end. Every call ends within its time-out and a margin with the error that says what
// happened, the process stays small, a cancel ends the call at once, and the next call
// starts clean.

#include "ftp_fixture.h"
#include "hostile_ftp_server.h"

#include "publish/ftp_browse.h"
#include "publish/ftp_limits.h"

#include <QElapsedTimer>

#include <unistd.h>

namespace {

using Kind = HostileFtpServer::Kind;

const QString kClientLog = QStringLiteral("FTP_Class WEBCAM 1");
const QString kBrowseLog = QStringLiteral("Durchsuchen FTP_Log WEBCAM 1");
constexpr qint64 kMemoryBound = 100LL * 1024 * 1024;
// What a call may take beyond its time-out (or beyond the moment of its cancel).
constexpr qint64 kMarginMs = 3000;

// The resident size of this process in bytes.
qint64 resident_bytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// The growth of the resident size over its lifetime, at its highest: looked at every
// 10 ms (the client's waits run events) and when asked.
class ResidentGrowth {
public:
    ResidentGrowth() {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { look(); });
        timer_.start(10);
    }
    qint64 highest() {
        look();
        return peak_ - before_;
    }

private:
    void look() { peak_ = qMax(peak_, resident_bytes()); }
    const qint64 before_ = resident_bytes();
    qint64 peak_ = before_;
    QTimer timer_;
};

enum class Call { Connect, ChangeFolder, List };

const char* call_name(Call call) {
    switch (call) {
    case Call::Connect:
        return "Connect";
    case Call::ChangeFolder:
        return "SetCurrentDirectory";
    case Call::List:
        return "EnumFiles";
    }
    return "";
}

bool run_call(Ftp_Class& ftp, Call call) {
    switch (call) {
    case Call::Connect:
        return ftp.Connect();
    case Call::ChangeFolder:
        return ftp.SetCurrentDirectory(QStringLiteral("/www"));
    case Call::List:
        return ftp.EnumFiles();
    }
    return false;
}

class FtpHostileServerTest : public FtpFixture {
protected:
    // A client of the hostile server, logged in already unless the call is Connect.
    std::unique_ptr<RecordingClient> client_for(const HostileFtpServer& server, Call call,
                                                qint16 timeout) {
        auto c = std::make_unique<RecordingClient>(server.port(), true);
        c->ftp.setUsername(QStringLiteral("u"));
        c->ftp.setPassword(QStringLiteral("p"));
        c->ftp.setTimeout(timeout);
        if (call != Call::Connect) {
            EXPECT_TRUE(c->ftp.Connect());
        }
        return c;
    }
    // The client's next operation starts clean: it logs in at a server that behaves.
    static void expect_next_call_clean(RecordingClient& c, const std::string& name) {
        ScriptedFtpServer good;
        c.ftp.setFTPport(good.port());
        EXPECT_TRUE(c.ftp.Connect()) << name;
        EXPECT_EQ(c.ftp.FtpGetLastError(), 0) << name;
        EXPECT_TRUE(c.ftp.CloseConnection()) << name;
    }
};

TEST(FtpLimits, EachLimitHoldsUpToItsValueAndRefusesOneMore) {
    using namespace ftp_limits;
    struct Case {
        const char* name;
        QByteArray within;
        QByteArray past;
        const char* says;
    };
    const QByteArray line = QByteArray(98, 'a') + "\r\n"; // 100 bytes
    const Case cases[] = {
        {"bytes", line.repeated(kReplyBytes / 100) + QByteArray(kReplyBytes % 100, 'b'),
         line.repeated(kReplyBytes / 100) + QByteArray(kReplyBytes % 100 + 1, 'b'),
         "the server's reply is longer than 65536 bytes"},
        {"lines", QByteArray("\n").repeated(kReplyLines),
         QByteArray("\n").repeated(kReplyLines + 1), "the server's reply has more than 1000 lines"},
        {"line", "220-x\r\n" + QByteArray(kReplyLineBytes, 'c'),
         "220-x\r\n" + QByteArray(kReplyLineBytes + 1, 'c'),
         "the server sent a reply line longer than 16384 bytes without its end"},
    };
    for (const Case& k : cases) {
        EXPECT_FALSE(reply_overrun(k.within).has_value()) << k.name;
        EXPECT_EQ(reply_overrun(k.past).value_or(QString()), QString::fromUtf8(k.says)) << k.name;
    }
    EXPECT_FALSE(listing_overrun(kListingBytes).has_value());
    EXPECT_EQ(listing_overrun(kListingBytes + 1).value_or(QString()),
              QStringLiteral("the server's directory listing is longer than 33554432 bytes"));
}

TEST_F(FtpHostileServerTest, EveryMisbehaviourEndsTheCallWithItsErrorSoonAndSmall) {
    struct Case {
        const char* name;
        Kind kind;
        int dripMs;
        Call call;
        qint16 timeout;
        qint32 error;
        const char* says; // in the error's description (and the Error line of a limit)
    };
    const Case cases[] = {
        {"endless multi-line greeting", Kind::ReplyFlood, 0, Call::Connect, 3, 16,
         "the server's reply is longer than 65536 bytes"},
        {"endless greeting of empty lines", Kind::ShortLineFlood, 0, Call::Connect, 3, 16,
         "the server's reply has more than 1000 lines"},
        {"greeting line without end", Kind::EndlessLine, 0, Call::Connect, 3, 16,
         "the server sent a reply line longer than 16384 bytes without its end"},
        {"endless multi-line reply to CWD", Kind::CwdReplyFlood, 0, Call::ChangeFolder, 3, 16,
         "the server's reply is longer than 65536 bytes"},
        {"endless listing", Kind::ListingFlood, 0, Call::List, 3, 16,
         "the server's directory listing is longer than 33554432 bytes"},
        {"endless preliminary replies", Kind::PreliminaryDrip, 100, Call::List, 3, 16,
         "the server sent more than 5 preliminary replies"},
        // Slow enough for every limit of size: the time-out counts from the reply's start.
        {"multi-line greeting trickling", Kind::ReplyDrip, 20, Call::Connect, 2, 58,
         "A time-out occurred while communicating with the server."},
        {"greeting line trickling", Kind::EndlessLineDrip, 20, Call::Connect, 2, 58,
         "A time-out occurred while communicating with the server."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        start_logs_for_test();
        HostileFtpServer server({k.kind, k.dripMs});
        ASSERT_NE(server.port(), 0);
        const auto c = client_for(server, k.call, k.timeout);

        ResidentGrowth memory;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(run_call(c->ftp, k.call)) << call_name(k.call);
        const qint64 took = clock.elapsed();
        EXPECT_LT(took, k.timeout * 1000 + kMarginMs);
        EXPECT_LT(memory.highest(), kMemoryBound);
        EXPECT_EQ(c->ftp.FtpGetLastError(), k.error);
        EXPECT_EQ(c->ftp.GetFtpErrorDescription(c->ftp.FtpGetLastError()),
                  QString::fromUtf8(k.says));
        EXPECT_FALSE(c->ftp.Busy());
        if (k.error == 16) {
            // Past a limit: said in an Error line and to the protocol, and the server is
            // dropped.
            EXPECT_TRUE(has_line(error_log(), kClientLog, QString::fromUtf8(k.says)));
            EXPECT_TRUE(c->messages.contains(QString::fromUtf8(k.says)));
            EXPECT_FALSE(c->ftp.isConnected());
        } else {
            // A coarse timer may fire up to 5 % early.
            EXPECT_GE(took, k.timeout * 1000 * 90 / 100);
        }
        expect_next_call_clean(*c, k.name);
    }
}

TEST_F(FtpHostileServerTest, CancelFromATimerEndsTheWaitWhileTheServerKeepsSending) {
    struct Case {
        const char* name;
        Kind kind;
        Call call;
    };
    const Case cases[] = {
        {"multi-line greeting", Kind::ReplyDrip, Call::Connect},
        {"greeting line without end", Kind::EndlessLineDrip, Call::Connect},
        {"listing", Kind::ListingDrip, Call::List},
    };
    constexpr int kCancelAfterMs = 300;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Slow enough to stay within every limit until the cancel, and a long time-out.
        HostileFtpServer server({k.kind, 2});
        ASSERT_NE(server.port(), 0);
        const auto c = client_for(server, k.call, 20);
        ResidentGrowth memory;
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(kCancelAfterMs, &c->ftp, [&] { c->ftp.CancelAnyCall(); });
        EXPECT_FALSE(run_call(c->ftp, k.call)) << call_name(k.call);
        EXPECT_LT(clock.elapsed(), kCancelAfterMs + kMarginMs);
        EXPECT_GE(clock.elapsed(), kCancelAfterMs * 90 / 100);
        EXPECT_EQ(c->ftp.FtpGetLastError(), 61);
        EXPECT_LT(memory.highest(), kMemoryBound);
        EXPECT_FALSE(c->ftp.Busy());
        expect_next_call_clean(*c, k.name);
    }
}

TEST_F(FtpHostileServerTest, CancelWinsOverTheLinesThatArriveWithIt) {
    // The cancel comes while the reply's lines keep arriving: from an observer of one of
    // them, so a line is always there with it.
    HostileFtpServer server({Kind::ReplyDrip, 2});
    ASSERT_NE(server.port(), 0);
    const auto c = client_for(server, Call::Connect, 20);
    int lines = 0;
    QObject::connect(&c->ftp, &Ftp_Class::SessionProtocolMessage, &c->ftp,
                     [&](const QString&, int type) {
                         if (type == Ftp_Class::Reply && ++lines == 20) c->ftp.CancelAnyCall();
                     });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(c->ftp.Connect());
    EXPECT_LT(clock.elapsed(), kMarginMs);
    EXPECT_EQ(c->ftp.FtpGetLastError(), 61);
    EXPECT_LT(lines, 40);
    expect_next_call_clean(*c, "after the cancel");
}

class FtpHostileBrowseTest : public FtpFixture {
protected:
    void SetUp() override {
        FtpFixture::SetUp();
        QObject::connect(
            &browse_, &FtpBrowse::nodeAdded, &browse_,
            [this](const QString&, const QString& key, const QString&) { keys_ << key; });
        QObject::connect(&browse_, &FtpBrowse::statusChanged, &browse_,
                         [this](const QString& t) { statuses_ << t; });
    }
    void init(const HostileFtpServer& server) {
        FtpAccount account;
        account.passive = true;
        account.server = QStringLiteral("127.0.0.1");
        account.port = server.port();
        account.user = QStringLiteral("u");
        account.password = QStringLiteral("p");
        browse_.init_FTPLog(QStringLiteral("WEBCAM 1"), 0, account, QStringLiteral("/"));
    }
    // The deepest level the walk added (the root is 0).
    int deepest() const {
        int depth = 0;
        for (const QString& key : keys_)
            if (key != QStringLiteral("root")) depth = qMax(depth, int(key.count(u'/')));
        return depth;
    }

    FtpBrowse browse_;
    QStringList keys_;
    QStringList statuses_;
};

TEST_F(FtpHostileBrowseTest, FolderThatHoldsItselfIsWalkedSixteenLevelsDeep) {
    HostileFtpServer server({Kind::FolderLoop, 0});
    ASSERT_NE(server.port(), 0);
    init(server);
    ResidentGrowth memory;
    QElapsedTimer clock;
    clock.start();
    browse_.durchsuchen_ftp_browser();
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_LT(memory.highest(), kMemoryBound);

    ASSERT_EQ(keys_.size(), 1 + FtpBrowse::kMaxDepth); // the root and 16 levels
    EXPECT_EQ(deepest(), FtpBrowse::kMaxDepth);
    const QString deepestKey = QStringLiteral("/loop").repeated(FtpBrowse::kMaxDepth);
    EXPECT_EQ(keys_.last(), deepestKey);
    const QString said = QStringLiteral("The folders below ") + deepestKey +
                         QStringLiteral(" are not read: the walk goes 16 levels deep at most");
    EXPECT_TRUE(has_line(status_log(), kBrowseLog, said));
    EXPECT_TRUE(statuses_.contains(said));
    EXPECT_FALSE(browse_.client()->isConnected());
}

TEST_F(FtpHostileBrowseTest, TreeWithoutEndIsWalkedUpToTheFolderLimit) {
    // Every folder holds two: without a limit of its own the walk would read 2^17 folders.
    HostileFtpServer server({Kind::FolderTree, 0});
    ASSERT_NE(server.port(), 0);
    init(server);
    browse_.setFolderLimit(40);
    browse_.durchsuchen_ftp_browser();
    EXPECT_EQ(keys_.size(), 40);
    EXPECT_LE(deepest(), FtpBrowse::kMaxDepth);
    // Depth first: the first branch goes down to the depth limit before the limit of
    // folders stops the walk.
    EXPECT_EQ(deepest(), FtpBrowse::kMaxDepth);
    bool told = false;
    for (const QString& line : log_lines(status_log(), kBrowseLog))
        told = told || line.endsWith(QStringLiteral(": it reads 40 folders at most"));
    EXPECT_TRUE(told);
}

TEST_F(FtpHostileBrowseTest, CancelFromATimerEndsTheWalk) {
    // Each listing comes after 100 ms: the whole walk would take 2 s at least.
    HostileFtpServer server({Kind::FolderLoop, 100});
    ASSERT_NE(server.port(), 0);
    init(server);
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(300, &browse_, [this] { browse_.cancel(); });
    browse_.durchsuchen_ftp_browser();
    EXPECT_LT(clock.elapsed(), 300 + kMarginMs);
    EXPECT_TRUE(browse_.cancelled());
    EXPECT_LT(keys_.size(), 1 + FtpBrowse::kMaxDepth);
    EXPECT_FALSE(browse_.client()->isConnected());
}

} // namespace
