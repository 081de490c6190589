// The command-line front end: events on standard output, clean stops, exit codes.

#include "platform/media/stream_server.h"
#include "support/media_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace media_test;

namespace {
QString cast() {
    return buildDir() + QStringLiteral("/tavi-cast");
}
// An ISDN profile, unlike the DSL profile used for the push tests.
const QString kProfile = QStringLiteral("Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)");

// Reads the program's output into out until it contains text or timeoutMs passes.
bool waitForOutput(QProcess& p, QByteArray& out, const char* text, int timeoutMs) {
    // Each readAllStandardOutput call drains only the new bytes, so they are appended to out. The
    // function returns false if timeoutMs passes first.
    return waitFor(
        [&] {
            out += p.readAllStandardOutput();
            return out.contains(text);
        },
        timeoutMs);
}
} // namespace

TEST(TaviCast, PrintsEventsAndStopsOnSigterm) {
    ensureApp();
    const int port = freePort();
    QProcess p;
    p.start(cast(), {QStringLiteral("--video"), QStringLiteral("Device://Default_Video_Device"),
                     QStringLiteral("--profile"), kProfile, QStringLiteral("--port"),
                     QString::number(port), QStringLiteral("--title"), QStringLiteral("Probe")});
    ASSERT_TRUE(p.waitForStarted(5000));
    QByteArray out;
    // Decoding starts only after RUNNING; before that the HTTP port may not be listening yet.
    ASSERT_TRUE(waitForOutput(p, out, "state 2 RUNNING", 10000)) << out.toStdString();
    // Decoding opens a viewer connection from 127.0.0.1. tavi-cast reports it as a connect line
    // and, once decode returns, as a disconnect line.
    const Decoded d = decode(QStringLiteral("http://127.0.0.1:%1/").arg(port), 1);
    EXPECT_GE(d.videoFrames, 5);
    ASSERT_TRUE(waitForOutput(p, out, "disconnect 127.0.0.1", 5000)) << out.toStdString();
    EXPECT_TRUE(out.contains("connect 127.0.0.1"));
    EXPECT_TRUE(out.contains("source video 0 1 SOURCE_START"));
    ::kill(pid_t(p.processId()), SIGTERM);
    // The SIGTERM goes straight to the pid. NormalExit with code 0 means the program handled the
    // signal and stopped on its own, printing the STOPPED state on the way.
    ASSERT_TRUE(p.waitForFinished(5000));
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(out.contains("state 5 STOPPED")) << out.toStdString();
}

TEST(TaviCast, ExitsNonZeroWhenItCannotStart) {
    ensureApp();
    struct Case {
        const char* what;
        QStringList args;
        QByteArray expect;
    };
    const std::vector<Case> cases = {
        {"missing file",
         {QStringLiteral("--video"), QStringLiteral("/nonexistent.wmv"),
          QStringLiteral("--profile"), kProfile, QStringLiteral("--port"),
          QString::number(freePort())},
         "error C00DF002 SOURCE_NOT_FOUND"},
        {"unknown profile",
         {QStringLiteral("--video"), samplePath(), QStringLiteral("--profile"),
          QStringLiteral("Tavi-wmv9 Nothing"), QStringLiteral("--port"),
          QString::number(freePort())},
         "error profile"},
        {"no port",
         {QStringLiteral("--video"), samplePath(), QStringLiteral("--profile"), kProfile},
         ""},
    };
    // Every case must fail within 10 s with a non-zero exit code. "no port" expects empty text,
    // which any output contains, so only the exit code and the timing are checked for it.
    for (const auto& c : cases) {
        const RunResult r = run(cast(), c.args, 10000);
        EXPECT_NE(r.exitCode, 0) << c.what;
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_TRUE(r.out.contains(c.expect)) << c.what << ": " << r.out.toStdString();
    }
}

TEST(TaviCast, SecondsAndArchiveLimitsFromTheCommandLine) {
    ensureApp();
    // The test process's pid is in the file name, so parallel runs do not write to the same
    // archive.
    const QString file = QStringLiteral("%1/tavi_cast_test_%2.wmv")
                             .arg(QDir::tempPath())
                             .arg(QCoreApplication::applicationPid());
    // --max-kbytes 15 caps the archive. The size checks below require more than 5000 bytes and at
    // most 15000.
    const RunResult r =
        run(cast(),
            {QStringLiteral("--video"), samplePath(), QStringLiteral("--audio"), samplePath(),
             QStringLiteral("--repeat"), QStringLiteral("--profile"), kProfile,
             QStringLiteral("--port"), QString::number(freePort()), QStringLiteral("--archive"),
             file, QStringLiteral("--max-kbytes"), QStringLiteral("15"),
             QStringLiteral("--seconds"), QStringLiteral("4")},
            15000);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("archive 1 1 RUNNING"));
    EXPECT_TRUE(r.out.contains("archive 1 3 STOPPED"));
    EXPECT_LE(QFileInfo(file).size(), 15000);
    EXPECT_GT(QFileInfo(file).size(), 5000);
    // The archive lies in the shared temporary directory, not a QTemporaryDir, so it is removed
    // here.
    QFile::remove(file);
}

// The broadcast's caps follow the descriptor limit the program runs under and are printed once
// it runs; its figures are printed before it stops.
TEST(TaviCast, PrintsLimitsBelowItsDescriptorLimitAndStatisticsBeforeStopping) {
    ensureApp();
    const int port = freePort();
    QProcess p;
    // The modifier runs in the child before exec, so only tavi-cast runs with a limit of 64
    // descriptors.
    p.setChildProcessModifier([] {
        const rlimit low{64, 64};
        setrlimit(RLIMIT_NOFILE, &low);
    });
    p.start(cast(), {QStringLiteral("--video"), QStringLiteral("Device://Default_Video_Device"),
                     QStringLiteral("--profile"), kProfile, QStringLiteral("--port"),
                     QString::number(port), QStringLiteral("--seconds"), QStringLiteral("4")});
    ASSERT_TRUE(p.waitForStarted(5000));
    QByteArray out;
    ASSERT_TRUE(waitForOutput(p, out, "state 2 RUNNING", 10000)) << out.toStdString();
    const Decoded d = decode(QStringLiteral("http://127.0.0.1:%1/").arg(port), 1);
    EXPECT_GE(d.videoFrames, 5);
    // --seconds 4 ends the run; the test waits up to 15 s for the process to exit.
    ASSERT_TRUE(waitFor([&] { return p.state() == QProcess::NotRunning; }, 15000));
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();

    // MultilineOption makes ^ and $ match at each line of the output.
    const QRegularExpression limits(
        QStringLiteral("^limits viewers (\\d+) requests (\\d+) per-address (\\d+)$"),
        QRegularExpression::MultilineOption);
    const QString text = QString::fromUtf8(out);
    const QRegularExpressionMatch m = limits.match(text);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    const int viewers = m.captured(1).toInt(), requests = m.captured(2).toInt();
    EXPECT_GT(requests, 0);
    EXPECT_GT(viewers, requests);
    EXPECT_EQ(m.captured(3).toInt(), media::StreamServer::kMaxWaitingPerAddress);
    // Of the 64 descriptors, at least 32 must stay free. For example, 20 viewers and 10 requests
    // make 30, which passes; 25 and 10 make 35, which fails.
    EXPECT_LE(viewers + requests, 64 - 32) << "room for the program's own descriptors";

    // At most one viewer (the decode connection), nothing pending, refused or dropped, and a
    // non-zero number sent.
    const QRegularExpression statistics(
        QStringLiteral("^statistics viewers [01] pending 0 refused 0 refused-address 0 dropped 0 "
                       "sent [1-9]\\d*$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch s = statistics.match(text);
    ASSERT_TRUE(s.hasMatch()) << out.toStdString();
    // The statistics line must come before the STOPPING state, so the figures are printed while
    // the broadcast still runs.
    EXPECT_LT(s.capturedStart(), text.indexOf(QStringLiteral("state 4 STOPPING")));
}
