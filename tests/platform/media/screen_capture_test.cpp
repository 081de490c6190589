// Screen capture of an X display: needs Xvfb, started here on a free display number.

#include "engine_fixture.h"
#include "support/test_peers.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace media_test;

TEST(ScreenCapture, StreamsTheXDisplay) {
    ensureApp();
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) TAVI_PEER_MISSING("Xvfb is not installed");
    // Display numbers start at 90 and skip any number with a socket or lock file, so a running X
    // server is never reused.
    int display = 90;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)) ||
           QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
        ++display;
    QProcess server;
    server.start(xvfb, {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("640x480x24"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(5000));
    // waitForStarted only shows that the process launched; the socket file shows that Xvfb accepts
    // clients.
    ASSERT_TRUE(waitFor(
        [&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); }, 10000));
    // The DISPLAY variable is saved here and restored once the engine has stopped.
    const QByteArray old = qgetenv("DISPLAY");
    qputenv("DISPLAY", QStringLiteral(":%1").arg(display).toLatin1());

    media::MediaEngine e;
    EventLog log;
    log.attach(e);
    e.setVideoSource(QStringLiteral("ScreenCap://ScreenCapture1"));
    media::MediaProfile p = shippedProfile(kDsl256, false);
    // A size of zero makes the output take the capture size, which is the 640x480 Xvfb screen.
    p.audience().videoWidth = p.audience().videoHeight = 0; // the capture size
    ASSERT_TRUE(e.setProfile(p));
    const int port = freePort();
    e.setBroadcastPort(port);
    const bool started = e.start();
    EXPECT_TRUE(started) << log.errorTexts.join(QLatin1Char(';')).toStdString();
    if (started) {
        EXPECT_EQ(e.captureWidth(), 640);
        EXPECT_EQ(probeStreams(streamUrl(port)), QStringList{QStringLiteral("wmv2,640,480")});
        const Decoded d = decode(streamUrl(port), 1.5);
        // At least 10 frames in 1.5 s shows the display is streamed and not just opened.
        EXPECT_GE(d.videoFrames, 10);
        e.stop();
    }
    if (old.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", old);
    server.terminate();
    server.waitForFinished(5000);

    // Without a display the screen source is an error event.
    media::MediaEngine none;
    EventLog noneLog;
    noneLog.attach(none);
    const QByteArray keep = qgetenv("DISPLAY");
    // With no DISPLAY, start() fails, and the error event arrives later, hence the wait.
    qunsetenv("DISPLAY");
    none.setVideoSource(QStringLiteral("ScreenCap://ScreenCapture1"));
    none.setProfile(p);
    none.setBroadcastPort(freePort());
    EXPECT_FALSE(none.start());
    EXPECT_TRUE(waitFor([&] { return !noneLog.errors.isEmpty(); }, 3000));
    EXPECT_EQ(noneLog.errors.value(0), media::error::ScreenCaptureFailed);
    if (!keep.isEmpty()) qputenv("DISPLAY", keep);
}
