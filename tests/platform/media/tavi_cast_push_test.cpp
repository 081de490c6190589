// tavi-cast --push: the command line's push to an RTMP ingest (nginx with the RTMP module).

#include "support/media_support.h"
#include "support/recording_relay.h"
#include "support/rtmp_ingest.h"
#include "support/rtmp_messages.h"
#include "support/test_peers.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace media_test;

namespace {
// castArgs passes this name as a single --profile argument, so its blanks, parentheses and
// non-ASCII letter reach tavi-cast without being split or escaped.
const QString kProfile = QStringLiteral("Tavi-wmv7 Liveübertragung - (DSL 512 Kbit)");

// The key file of the tests, readable by its owner only unless mode says otherwise.
QString keyFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content,
                QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner) {
    // The file lies inside dir, so the caller must keep dir alive until tavi-cast has read the
    // path.
    const QString path = dir.path() + u'/' + name;
    QFile f(path);
    // If open fails, no file is written, setPermissions has nothing to act on, and the path is
    // still returned; the caller cannot tell the difference.
    if (f.open(QIODevice::WriteOnly)) f.write(content);
    f.close();
    // The mode is applied only after the content is written and closed. The "readable by others"
    // case passes extra group and other read bits through this parameter.
    f.setPermissions(mode);
    return path;
}

// The sample serves as both video and audio. --repeat loops it so the push never runs out of
// input, and each call takes a fresh local HTTP port. The tests append --seconds, --push-kbits or
// --push-key-file to this list.
QStringList castArgs(const QString& push) {
    return {QStringLiteral("--video"),
            samplePath(),
            QStringLiteral("--audio"),
            samplePath(),
            QStringLiteral("--repeat"),
            QStringLiteral("--profile"),
            kProfile,
            QStringLiteral("--port"),
            QString::number(freePort()),
            QStringLiteral("--push"),
            push};
}
} // namespace

TEST(TaviCastPush, SendsH264AndAacToTheIngestAndReportsIt) {
    ensureApp();
    RtmpIngest ingest;
    // Nothing below can run without the ingest; its error text goes to TAVI_PEER_MISSING.
    if (!ingest.start()) TAVI_PEER_MISSING(ingest.error().toStdString());
    QProcess p;
    QStringList args = castArgs(ingest.url(QStringLiteral("castkey")));
    args << QStringLiteral("--push-kbits") << QStringLiteral("300");
    p.start(buildDir() + QStringLiteral("/tavi-cast"), args);
    ASSERT_TRUE(p.waitForStarted(5000));
    QByteArray out;
    // Output is gathered across polls because each readAllStandardOutput returns only the bytes
    // that arrived since the previous call, and "push LIVE" may arrive split over two reads.
    ASSERT_TRUE(waitFor(
        [&] {
            out += p.readAllStandardOutput();
            return out.contains("push LIVE");
        },
        15000))
        << out.toStdString();
    // Reading back from the ingest under the same key shows what actually arrived there: an h264
    // stream at 320 by 240 and exactly one aac stream.
    const QStringList streams = probeStreams(ingest.url(QStringLiteral("castkey")), 20000);
    EXPECT_TRUE(streams.contains(QStringLiteral("h264,320,240")))
        << streams.join(u' ').toStdString();
    EXPECT_TRUE(streams.filter(QStringLiteral("aac")).size() == 1)
        << streams.join(u' ').toStdString();
    // The process is stopped with terminate, and exit code 0 is then required. The final read
    // picks up lines printed while stopping, such as the statistics line.
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("push CONNECTING rtmp://127.0.0.1:")) << out.toStdString();
    EXPECT_TRUE(out.contains("statistics push state 2")) << out.toStdString();
    EXPECT_FALSE(out.contains("castkey")) << "the key is never printed";
}

// At the end of its run tavi-cast unpublishes the stream: through a relay that records what the
// ingest is sent, FCUnpublish and deleteStream come last.
TEST(TaviCastPush, TheEndOfARunUnpublishesTheStream) {
    ensureApp();
    RtmpIngest ingest;
    if (!ingest.start()) TAVI_PEER_MISSING(ingest.error().toStdString());
    // tavi-cast pushes to the relay's port and the relay forwards to the ingest, so relay.sent(0)
    // holds the bytes of the first connection.
    RecordingRelay relay(ingest.rtmpPort());
    ASSERT_GT(relay.port(), 0);
    // --seconds 5 makes tavi-cast end on its own; run waits up to 30 s for it.
    const RunResult r =
        run(buildDir() + QStringLiteral("/tavi-cast"),
            castArgs(QStringLiteral("rtmp://127.0.0.1:%1/live/castend").arg(relay.port())) +
                QStringList{QStringLiteral("--seconds"), QStringLiteral("5")},
            30000);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    ASSERT_TRUE(r.out.contains("push LIVE")) << r.out.toStdString();
    // The relay may still be forwarding after tavi-cast has exited, so the test waits until
    // connection 0 has ended before reading what it recorded.
    ASSERT_TRUE(waitFor([&] { return relay.ended(0); }, 10000));
    const RtmpClientStream sent = readRtmpClientStream(relay.sent(0));
    EXPECT_TRUE(sent.unpublished()) << sent.commands.join(u' ').toStdString();
    EXPECT_TRUE(sent.endsWhole);
    // More than 20 video messages in about 5 s shows that media flowed before the unpublish
    // commands.
    EXPECT_GT(sent.videoMessages, 20);
}

TEST(TaviCastPush, AWrongHostIsReportedAndTheLocalStreamRuns) {
    ensureApp();
    // Nothing listens on a fresh free port, so the connection is refused. The push retries every
    // second while the local stream keeps running, and the run still ends with exit code 0.
    const RunResult r =
        run(buildDir() + QStringLiteral("/tavi-cast"),
            castArgs(QStringLiteral("rtmp://127.0.0.1:%1/live/wrongkey").arg(freePort())) +
                QStringList{QStringLiteral("--seconds"), QStringLiteral("4")},
            20000);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("push REFUSED rtmp://127.0.0.1:")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("(retry in 1 s)")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("push LIVE"));
    // "wrongkey" is the key part of the URL and must not appear even in the REFUSED line.
    EXPECT_FALSE(r.out.contains("wrongkey"));
    EXPECT_TRUE(r.out.contains("state 5 STOPPED"));
}

// The key from a file or from the environment: the stream goes live under that key, and
// the key is nowhere in the process's command line or output.
TEST(TaviCastPush, KeyFromAFileOrTheEnvironmentStaysOffTheCommandLine) {
    ensureApp();
    RtmpIngest ingest;
    if (!ingest.start()) TAVI_PEER_MISSING(ingest.error().toStdString());
    // The address ends at the "live" application with no key; each pass supplies the key another
    // way.
    const QString address = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(ingest.rtmpPort());
    enum class From { File, Environment };
    for (const From from : {From::File, From::Environment}) {
        const QString key =
            from == From::File ? QStringLiteral("filekey7") : QStringLiteral("envkey9");
        const char* name = from == From::File ? "file" : "environment";
        // Each pass gets its own temporary directory, environment and tavi-cast process.
        QTemporaryDir dir;
        QStringList args = castArgs(address);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (from == From::File)
            args << QStringLiteral("--push-key-file")
                 << keyFile(dir, QStringLiteral("push.key"), key.toUtf8() + "\r\nsecond line\n");
        else
            env.insert(QStringLiteral("TAVI_PUSH_KEY"), key);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(buildDir() + QStringLiteral("/tavi-cast"), args);
        ASSERT_TRUE(p.waitForStarted(5000)) << name;
        QByteArray out;
        ASSERT_TRUE(waitFor(
            [&] {
                out += p.readAllStandardOutput();
                // The wait ends early if the process exits, so a failed start shows up at the next
                // assertion with its output instead of after a 15 s timeout.
                return out.contains("push LIVE") || p.state() == QProcess::NotRunning;
            },
            15000))
            << name << ": " << out.toStdString();
        ASSERT_TRUE(out.contains("push LIVE")) << name << ": " << out.toStdString();
        // The command line is read from /proc while tavi-cast is still running and already live.
        // The address must be in it and the key must not.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p.processId()));
        ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly)) << name;
        const QByteArray commandLine = cmdline.readAll();
        EXPECT_TRUE(commandLine.contains(address.toUtf8())) << name;
        EXPECT_FALSE(commandLine.contains(key.toUtf8())) << name;
        // Probing under the key itself shows that the stream was published under that key.
        const QStringList streams = probeStreams(ingest.url(key), 20000);
        EXPECT_TRUE(streams.contains(QStringLiteral("h264,320,240")))
            << name << ": " << streams.join(u' ').toStdString();
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(10000)) << name;
        out += p.readAllStandardOutput();
        const QByteArray errors = p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), 0) << name << ": " << out.toStdString();
        EXPECT_FALSE(out.contains(key.toUtf8())) << name;
        EXPECT_FALSE(errors.contains(key.toUtf8())) << name;
        // keyFile writes the file readable by its owner only, so no warning about the file's
        // permissions may appear.
        EXPECT_FALSE(errors.contains("warning")) << name << ": " << errors.toStdString();
    }
}

TEST(TaviCastPush, KeyFilesThatCannotServe) {
    ensureApp();
    QTemporaryDir dir;
    const QString address = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(freePort());
    struct Case {
        const char* name;
        QString file;
        int exitCode;
        QByteArray error; // on standard error
    };
    // The "missing" message embeds the path as encodeName bytes, so it compares correctly even for
    // non-ASCII temporary paths. The "a folder" case passes the directory itself as the key file.
    const Case cases[] = {
        {"missing", dir.path() + QStringLiteral("/none.key"), 2,
         "the push key file " + QFile::encodeName(dir.path()) + "/none.key cannot be read"},
        {"empty", keyFile(dir, QStringLiteral("empty.key"), "\n"), 2, "holds no key"},
        {"key with a blank", keyFile(dir, QStringLiteral("blank.key"), "two words\n"), 2,
         "the stream key contains a blank"},
        {"a folder", dir.path(), 2, "cannot be read"},
        {"readable by others",
         keyFile(dir, QStringLiteral("open.key"), "openkey\n",
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther),
         0, "warning: other users can read the push key file"},
    };
    // Each case runs tavi-cast for 2 s. Unusable files must end it with exit code 2 and the given
    // text on standard error. A file readable by others still runs, with exit code 0 and a
    // warning.
    for (const Case& c : cases) {
        const RunResult r =
            run(buildDir() + QStringLiteral("/tavi-cast"),
                castArgs(address) + QStringList{QStringLiteral("--push-key-file"), c.file,
                                                QStringLiteral("--seconds"), QStringLiteral("2")},
                20000);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.error)) << c.name << ": " << r.err.toStdString();
        // "openkey" is the key of the last case only; for every other case this check cannot fail.
        EXPECT_FALSE(r.out.contains("openkey")) << c.name;
    }
}
