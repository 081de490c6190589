// Every kind of viewer on one running tavi-cast: Windows Media HTTP streaming (ffprobe, ffmpeg
// and VLC over mmsh://), plain HTTP players (VLC, mpv, ffplay) and browsers (/live.mjpg,
// /snapshot.jpg).

#include "support/media_support.h"
#include "support/test_peers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace media_test;

namespace {

const QString kProfile = QStringLiteral("Tavi-wmv8 Liveübertragung - (DSL 256 Kbit)");

// A running tavi-cast with test-picture video and the sample's sound, on a free port; it stops
// by itself after `seconds`.
class Cast {
public:
    explicit Cast(int seconds = 90) {
        ensureApp();
        m_port = freePort();
        m_process.start(buildDir() + QStringLiteral("/tavi-cast"),
                        {QStringLiteral("--video"), QStringLiteral("Device://Default_Video_Device"),
                         QStringLiteral("--audio"), samplePath(), QStringLiteral("--repeat"),
                         QStringLiteral("--profile"), kProfile, QStringLiteral("--port"),
                         QString::number(m_port), QStringLiteral("--seconds"),
                         QString::number(seconds)});
        m_running = m_process.waitForStarted(5000) && waitForOutput("state 2 RUNNING", 10000);
        m_runningSince.start();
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
    qint64 runningMs() const { return m_runningSince.elapsed(); }

private:
    QProcess m_process;
    QByteArray m_out;
    int m_port = 0;
    bool m_running = false;
    QElapsedTimer m_runningSince;
};

// VLC refuses to run as root: there it runs as nobody, with `home` (writable by all) as its
// home folder.
void unprivileged(QString* program, QStringList* args, const QString& home) {
    if (::geteuid() != 0) return;
    *args = QStringList{QStringLiteral("-u"),  QStringLiteral("nobody"),       QStringLiteral("--"),
                        QStringLiteral("env"), QStringLiteral("HOME=") + home, *program} +
            *args;
    *program = QStringLiteral("runuser");
}

bool makeSharedHome(const QTemporaryDir& home) {
    return home.isValid() &&
           QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::WriteOther | QFileDevice::ExeOther);
}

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
    ASSERT_TRUE(makeSharedHome(home));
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
        unprivileged(&program, &args, home.path());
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

namespace {

// VLC as a viewer would start it, with its command interface on standard input: asked for its
// statistics once a second, its answers tell in how many of those seconds it presented new
// pictures. It plays for `runSeconds` of the stream's time (--run-time) and then ends.
class VlcWatch {
public:
    VlcWatch(const QString& cvlc, const QString& url, int runSeconds, const QString& home) {
        QString program = cvlc;
        QStringList args = {QStringLiteral("-I"),
                            QStringLiteral("rc"),
                            QStringLiteral("--rc-fake-tty"),
                            QStringLiteral("--vout=dummy"),
                            QStringLiteral("--aout=adummy"),
                            QStringLiteral("--play-and-exit"),
                            QStringLiteral("--run-time=%1").arg(runSeconds),
                            url};
        unprivileged(&program, &args, home);
        m_process.start(program, args);
        m_started = m_process.waitForStarted(5000);
    }
    ~VlcWatch() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Once a second: reads the answers so far and asks again.
    void poll() {
        m_out += m_process.readAllStandardOutput();
        if (running()) m_process.write("stats\n");
    }
    // Answers in which more pictures had been shown than in the answer before.
    int secondsWithNewPictures() const { return growth("frames displayed"); }
    int secondsWithNewSound() const { return growth("buffers played"); }
    bool started() const { return m_started; }
    QByteArray tail() const { return m_out.right(1500); }

private:
    int growth(const char* label) const {
        int grew = 0;
        long last = 0;
        for (const QByteArray& line : m_out.split('\n')) {
            const int at = line.indexOf(label);
            if (at < 0) continue;
            const long value = line.mid(line.indexOf(':', at) + 1).trimmed().toLong();
            grew += value > last;
            last = value;
        }
        return grew;
    }
    QProcess m_process;
    QByteArray m_out;
    bool m_started = false;
};

// One broadcast for the viewers who join late: it has run for 40 s when they come.
class LateViewers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_cast = new Cast(150);
        if (s_cast->running()) spin(int(std::max<qint64>(0, 40000 - s_cast->runningMs())));
    }
    static void TearDownTestSuite() {
        delete s_cast;
        s_cast = nullptr;
    }
    static Cast* s_cast;
};
Cast* LateViewers::s_cast = nullptr;

} // namespace

// VLC joining a broadcast 40 s after its start plays on (here: the 15 s it is told to) over plain
// HTTP and over mmsh://, both at once on the same broadcast; ffmpeg and mpv join it too.
TEST_F(LateViewers, PlayOnInVlcMpvAndFfmpeg) {
    const QString cvlc = QStandardPaths::findExecutable(QStringLiteral("cvlc"));
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (cvlc.isEmpty() || mpv.isEmpty())
        TAVI_PEER_MISSING("VLC (vlc-bin vlc-plugin-base) or mpv is not installed");
    ASSERT_TRUE(s_cast->running()) << s_cast->output().toStdString();
    ASSERT_GE(s_cast->runningMs(), 40000);

    QTemporaryDir home;
    ASSERT_TRUE(makeSharedHome(home));
    const char* schemes[] = {"http", "mmsh"};
    std::vector<std::unique_ptr<VlcWatch>> players;
    for (const char* scheme : schemes) {
        players.push_back(std::make_unique<VlcWatch>(cvlc, s_cast->url(scheme), 15, home.path()));
        ASSERT_TRUE(players.back()->started()) << scheme;
    }
    QElapsedTimer watching;
    watching.start();
    while (watching.elapsed() < 40000 && std::any_of(players.begin(), players.end(),
                                                     [](const auto& p) { return p->running(); })) {
        spin(1000);
        for (auto& p : players)
            p->poll();
    }
    for (size_t i = 0; i < players.size(); ++i) {
        const VlcWatch& p = *players[i];
        EXPECT_FALSE(p.running()) << schemes[i] << ": VLC did not end after its 15 s";
        EXPECT_GE(p.secondsWithNewPictures(), 12) << schemes[i] << ": " << p.tail().toStdString();
        EXPECT_GE(p.secondsWithNewSound(), 12) << schemes[i] << ": " << p.tail().toStdString();
    }

    const Decoded ffmpeg = decode(s_cast->url("http"), 2);
    EXPECT_GE(ffmpeg.videoFrames, 15);
    EXPECT_GE(ffmpeg.audioFrames, 10);
    EXPECT_TRUE(ffmpeg.errors.isEmpty()) << ffmpeg.errors.toStdString();
    const RunResult m = run(mpv,
                            {QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
                             QStringLiteral("--frames=30"), s_cast->url("http")},
                            20000);
    EXPECT_EQ(m.exitCode, 0) << m.out.toStdString() << m.err.toStdString();
    EXPECT_FALSE(m.timedOut);
}
