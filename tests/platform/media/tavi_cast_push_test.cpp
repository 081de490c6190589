// tavi-cast --push: the command line's push to an RTMP ingest (nginx with the RTMP module).

#include "support/media_support.h"
#include "support/rtmp_ingest.h"
#include "support/test_peers.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace media_test;

namespace {
const QString kProfile = QStringLiteral("Tavi-wmv7 Liveübertragung - (DSL 512 Kbit)");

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
    if (!ingest.start()) TAVI_PEER_MISSING(ingest.error().toStdString());
    QProcess p;
    QStringList args = castArgs(ingest.url(QStringLiteral("castkey")));
    args << QStringLiteral("--push-kbits") << QStringLiteral("300");
    p.start(buildDir() + QStringLiteral("/tavi-cast"), args);
    ASSERT_TRUE(p.waitForStarted(5000));
    QByteArray out;
    ASSERT_TRUE(waitFor(
        [&] {
            out += p.readAllStandardOutput();
            return out.contains("push LIVE");
        },
        15000))
        << out.toStdString();
    const QStringList streams = probeStreams(ingest.url(QStringLiteral("castkey")), 20000);
    EXPECT_TRUE(streams.contains(QStringLiteral("h264,320,240")))
        << streams.join(u' ').toStdString();
    EXPECT_TRUE(streams.filter(QStringLiteral("aac")).size() == 1)
        << streams.join(u' ').toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("push CONNECTING rtmp://127.0.0.1:")) << out.toStdString();
    EXPECT_TRUE(out.contains("statistics push state 2")) << out.toStdString();
    EXPECT_FALSE(out.contains("castkey")) << "the key is never printed";
}

TEST(TaviCastPush, AWrongHostIsReportedAndTheLocalStreamRuns) {
    ensureApp();
    const RunResult r =
        run(buildDir() + QStringLiteral("/tavi-cast"),
            castArgs(QStringLiteral("rtmp://127.0.0.1:%1/live/wrongkey").arg(freePort())) +
                QStringList{QStringLiteral("--seconds"), QStringLiteral("4")},
            20000);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("push REFUSED rtmp://127.0.0.1:")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("(retry in 1 s)")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("push LIVE"));
    EXPECT_FALSE(r.out.contains("wrongkey"));
    EXPECT_TRUE(r.out.contains("state 5 STOPPED"));
}
