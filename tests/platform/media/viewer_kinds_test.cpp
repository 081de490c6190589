// Every kind of viewer on one running tavi-cast: Windows Media HTTP streaming (ffprobe, ffmpeg
// and VLC over mmsh://), plain HTTP players (VLC, mpv, ffplay) and browsers (/live.mjpg,
// /snapshot.jpg).

#include "support/media_support.h"
#include "support/test_peers.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace media_test;

namespace {

const QString kProfile = QStringLiteral("Tavi-wmv8 Liveübertragung - (DSL 256 Kbit)");

// A running tavi-cast with test-picture video and the sample's sound, on a free port.
class Cast {
public:
    Cast() {
        ensureApp();
        m_port = freePort();
        m_process.start(buildDir() + QStringLiteral("/tavi-cast"),
                        {QStringLiteral("--video"), QStringLiteral("Device://Default_Video_Device"),
                         QStringLiteral("--audio"), samplePath(), QStringLiteral("--repeat"),
                         QStringLiteral("--profile"), kProfile, QStringLiteral("--port"),
                         QString::number(m_port), QStringLiteral("--seconds"),
                         QStringLiteral("90")});
        m_running = m_process.waitForStarted(5000) && waitForOutput("state 2 RUNNING", 10000);
    }
    ~Cast() { stop(); }
    // Ends the broadcast as the operator does (SIGTERM: the engine stops); true when it ended.
    bool stop() {
        if (m_process.state() == QProcess::NotRunning) return true;
        m_process.terminate();
        if (m_process.waitForFinished(5000)) return true;
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }
    bool running() const { return m_running; }
    int port() const { return m_port; }
    QString url(const char* scheme, const char* path = "/") const {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(QLatin1String(scheme))
            .arg(m_port)
            .arg(QLatin1String(path));
    }
    bool waitForOutput(const char* text, int timeoutMs) {
        return waitFor(
            [&] {
                m_out += m_process.readAllStandardOutput();
                return m_out.contains(text);
            },
            timeoutMs);
    }
    const QByteArray& output() const { return m_out; }

private:
    QProcess m_process;
    QByteArray m_out;
    int m_port = 0;
    bool m_running = false;
};

// JPEG pictures in a multipart body (each starts with the SOI marker right after its part
// header).
int countPictures(const QByteArray& body) {
    return int(body.count("Content-Type: image/jpeg\r\nContent-Length: "));
}

} // namespace

TEST(ViewerKinds, MmshClientsAndBrowsersWatchTheSamePort) {
    Cast cast;
    ASSERT_TRUE(cast.running()) << cast.output().toStdString();
    spin(2500); // a key frame has passed: the next viewers join late

    const QStringList streams = probeStreams(cast.url("mmsh"));
    ASSERT_EQ(streams.size(), 2) << streams.join(u';').toStdString();
    EXPECT_TRUE(streams[0].startsWith(QStringLiteral("wmv2,320,240"))) << streams[0].toStdString();
    EXPECT_TRUE(streams[1].startsWith(QStringLiteral("wmav2"))) << streams[1].toStdString();

    const Decoded late = decode(cast.url("mmsh"), 2);
    EXPECT_GE(late.videoFrames, 15);
    EXPECT_GE(late.audioFrames, 10);
    EXPECT_TRUE(late.errors.isEmpty()) << late.errors.toStdString();
    EXPECT_TRUE(cast.waitForOutput("connect 127.0.0.1 Windows Media", 5000));

    // The plain stream is unchanged for ffmpeg beside them.
    const Decoded plain = decode(cast.url("http"), 1);
    EXPECT_GE(plain.videoFrames, 8);
    EXPECT_TRUE(plain.errors.isEmpty()) << plain.errors.toStdString();

    // Several pictures per second for a browser.
    const RunResult live = run(QStringLiteral("curl"),
                               {QStringLiteral("-s"), QStringLiteral("--max-time"),
                                QStringLiteral("3"), cast.url("http", "/live.mjpg")},
                               10000);
    EXPECT_GE(countPictures(live.out), 12) << "in 3 s";
    EXPECT_TRUE(cast.waitForOutput("connect 127.0.0.1 browser", 5000));

    // One picture at the profile's size, not cached.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("snapshot.jpg"));
    const RunResult snap = run(QStringLiteral("curl"),
                               {QStringLiteral("-s"), QStringLiteral("-D"), QStringLiteral("-"),
                                QStringLiteral("-o"), file, cast.url("http", "/snapshot.jpg")},
                               10000);
    EXPECT_TRUE(snap.out.contains("Cache-Control: no-store")) << snap.out.toStdString();
    EXPECT_EQ(probeStreams(file), QStringList{QStringLiteral("mjpeg,320,240")});
}

// Real players: VLC over mmsh:// and plain HTTP (it refuses to run as root, so it runs as an
// unprivileged user), mpv and ffplay over plain HTTP.
TEST(ViewerKinds, PlayersShowThePicture) {
    const QString cvlc = QStandardPaths::findExecutable(QStringLiteral("cvlc"));
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (cvlc.isEmpty() || mpv.isEmpty())
        TAVI_PEER_MISSING("VLC (vlc-bin vlc-plugin-base) or mpv is not installed");
    Cast cast;
    ASSERT_TRUE(cast.running()) << cast.output().toStdString();
    spin(1500);

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::WriteOther | QFileDevice::ExeOther);
    auto vlc = [&](const QString& url) {
        QStringList args = {QStringLiteral("-I"),
                            QStringLiteral("dummy"),
                            QStringLiteral("--vout=dummy"),
                            QStringLiteral("--no-audio"),
                            QStringLiteral("--play-and-exit"),
                            QStringLiteral("--run-time=4"),
                            QStringLiteral("-vv"),
                            url};
        QString program = cvlc;
        if (::geteuid() == 0) { // as nobody, with a home it may write
            args = QStringList{QStringLiteral("-u"),
                               QStringLiteral("nobody"),
                               QStringLiteral("--"),
                               QStringLiteral("env"),
                               QStringLiteral("HOME=") + home.path(),
                               cvlc} +
                   args;
            program = QStringLiteral("runuser");
        }
        return run(program, args, 20000);
    };
    for (const char* scheme : {"mmsh", "http"}) {
        const RunResult r = vlc(cast.url(scheme));
        EXPECT_TRUE(r.err.contains("Received first picture") ||
                    r.out.contains("Received first picture"))
            << scheme << ": " << r.err.right(3000).toStdString();
    }

    const RunResult m = run(mpv,
                            {QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
                             QStringLiteral("--frames=30"), cast.url("http")},
                            20000);
    EXPECT_EQ(m.exitCode, 0) << m.out.toStdString() << m.err.toStdString();
    EXPECT_FALSE(m.timedOut);

    // ffplay never ends on a live stream: its clock must have run for a while when stopped.
    QProcess ffplay;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SDL_VIDEODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    ffplay.setProcessEnvironment(env);
    ffplay.start(QStringLiteral("ffplay"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                  QStringLiteral("info"), cast.url("http")});
    ASSERT_TRUE(ffplay.waitForStarted(5000));
    spin(4000);
    ffplay.kill();
    ffplay.waitForFinished(3000);
    const QByteArray err = ffplay.readAllStandardError();
    EXPECT_TRUE(err.contains("Video: wmv2")) << err.right(2000).toStdString();
    EXPECT_TRUE(err.contains("A-V:")) << "ffplay did not play: " << err.right(2000).toStdString();
}

// VLC over mmsh:// ends cleanly when the broadcast stops: its mmsh access reads the
// end-of-stream chunk ("EOF", a warning) instead of a broken connection ("cannot read data",
// an error; one such line is normal before, when the describe answer ends).
TEST(ViewerKinds, VlcOverMmshEndsCleanlyWhenTheBroadcastStops) {
    const QString cvlc = QStandardPaths::findExecutable(QStringLiteral("cvlc"));
    if (cvlc.isEmpty()) TAVI_PEER_MISSING("VLC (vlc-bin vlc-plugin-base) is not installed");
    Cast cast;
    ASSERT_TRUE(cast.running()) << cast.output().toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::WriteOther | QFileDevice::ExeOther);
    QStringList args = {QStringLiteral("-I"),
                        QStringLiteral("dummy"),
                        QStringLiteral("--vout=dummy"),
                        QStringLiteral("--no-audio"),
                        QStringLiteral("--play-and-exit"),
                        QStringLiteral("-vv"),
                        cast.url("mmsh")};
    QString program = cvlc;
    if (::geteuid() == 0) { // VLC refuses root: as nobody, with a home it may write
        args = QStringList{QStringLiteral("-u"),
                           QStringLiteral("nobody"),
                           QStringLiteral("--"),
                           QStringLiteral("env"),
                           QStringLiteral("HOME=") + home.path(),
                           cvlc} +
               args;
        program = QStringLiteral("runuser");
    }
    QProcess vlc;
    vlc.setProcessChannelMode(QProcess::MergedChannels);
    vlc.start(program, args);
    ASSERT_TRUE(vlc.waitForStarted(5000));
    QByteArray log;
    const bool playing = waitFor(
        [&] {
            log += vlc.readAll();
            return log.contains("Received first picture") || vlc.state() == QProcess::NotRunning;
        },
        20000);
    const qsizetype playingAt = log.indexOf("Received first picture");
    if (!playing || playingAt < 0) {
        vlc.kill();
        vlc.waitForFinished(5000);
        FAIL() << "VLC does not play: " << log.right(3000).toStdString();
    }
    EXPECT_TRUE(cast.stop());
    const bool ended = waitFor(
        [&] {
            log += vlc.readAll();
            return vlc.state() == QProcess::NotRunning;
        },
        20000);
    if (!ended) {
        vlc.kill();
        vlc.waitForFinished(5000);
    }
    log += vlc.readAll();
    EXPECT_TRUE(ended) << "VLC goes on after the broadcast stopped";
    const QByteArray afterwards = log.mid(playingAt);
    EXPECT_TRUE(afterwards.contains("access_mms stream warning: EOF"))
        << afterwards.right(3000).toStdString();
    EXPECT_FALSE(afterwards.contains("cannot read data")) << afterwards.right(3000).toStdString();
}
