/*
 * Helpers that keep the Qt event loop turning while tests wait: polling waits, timed spins, and
 * child processes run under a deadline. run is the common path: decode, probeDuration and
 * probeStreams each start ffmpeg or ffprobe through it and parse its standard output into frame
 * counts, a duration or stream lines. freePort shares one counter across all calls and threads of
 * a process.
 */
#include "support/media_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QThread>

#include <atomic>

namespace media_test {

void ensureApp() {
    // The statics keep argc and argv alive as long as the application, which holds on to them.
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "media_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    // A pred that is already true returns at once; the timeout is checked only after a false pred.
    while (!pred()) {
        if (t.elapsed() > timeoutMs) return false;
        // Each round handles events for up to 20 ms, then sleeps 10 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// Ports below the kernel's range for outgoing connections: between the pick and the test's own
// listen no connection of a test running beside it (a flood makes thousands) can take the port
// as its local end. A random start per process keeps parallel tests apart, the next pick of the
// same process takes the next port.
int freePort() {
    // The kernel's usual low end of the range, used when the file cannot be read.
    int ephemeral = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        // The file holds the low and high ends; only the low one is used, e.g. "32768 60999" after
        // simplified() gives 32768.
        const int low = range.readAll().simplified().split(' ').value(0).toInt(&ok);
        if (ok) ephemeral = low;
    }
    constexpr int kFirst = 10000;
    // With the default low end, span is 22768, so picks run over ports 10000 to 32767.
    const int span = ephemeral - kFirst;
    if (span >= 1000) {
        // Starts once per process at a random offset; fetch_add gives each call the next port,
        // wrapping modulo span, e.g. offset 5 yields 10005, then 10006.
        static std::atomic<int> next{int(QRandomGenerator::global()->bounded(span))};
        for (int i = 0; i < span; ++i) {
            const int port = kFirst + next.fetch_add(1) % span;
            QTcpServer s;
            // The probe server closes at the end of the scope, so the port is free again when it
            // is returned; a busy port fails listen and the next one is tried.
            if (s.listen(QHostAddress::Any, quint16(port))) return port;
        }
    }
    QTcpServer s;
    // Fallback when there are fewer than 1000 ports below the range, or none was free: the
    // system's pick.
    s.listen(QHostAddress::Any, 0);
    return s.serverPort();
}

RunResult run(const QString& program, const QStringList& args, int timeoutMs) {
    RunResult r;
    QProcess p;
    p.start(program, args);
    // A program that cannot start leaves exitCode -1, timedOut false and empty output.
    if (!p.waitForStarted(5000)) return r;
    // Polling through waitFor instead of blocking keeps the caller's events running during the
    // run.
    const bool done = waitFor([&] { return p.state() == QProcess::NotRunning; }, timeoutMs);
    if (!done) {
        r.timedOut = true;
        p.kill();
        p.waitForFinished(3000);
    }
    // A crash or the kill gives -1 in place of an exit code.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

Decoded decode(const QString& url, double seconds, int timeoutMs) {
    Decoded d;
    // framecrc writes one line per decoded frame: "stream, dts, pts, duration, size, crc".
    const RunResult r =
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
             QStringLiteral("-i"), url, QStringLiteral("-t"), QString::number(seconds),
             QStringLiteral("-f"), QStringLiteral("framecrc"), QStringLiteral("-")},
            timeoutMs);
    for (const QByteArray& line : r.out.split('\n')) {
        if (line.startsWith('#') || line.trimmed().isEmpty()) continue;
        // The stream index is the first comma field; stream 0 is counted as video and stream 1 as
        // audio, whatever they hold.
        const QByteArray stream = line.split(',').value(0).trimmed();
        if (stream == "0")
            ++d.videoFrames;
        else if (stream == "1")
            ++d.audioFrames;
    }
    d.errors = QString::fromUtf8(r.err).trimmed();
    // After a timeout the counts cover only what was written before the kill.
    if (r.timedOut) d.probeError = QStringLiteral("ffmpeg timed out");
    return d;
}

double probeDuration(const QString& file) {
    const RunResult r = run(QStringLiteral("ffprobe"),
                            {QStringLiteral("-v"), QStringLiteral("error"),
                             QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                             QStringLiteral("-of"), QStringLiteral("csv=p=0"), file},
                            15000);
    bool ok = false;
    const double d = QString::fromUtf8(r.out).trimmed().toDouble(&ok);
    // Empty output or non-numeric text fails the conversion and yields -1.
    return ok ? d : -1;
}

QStringList probeStreams(const QString& urlOrFile, int timeoutMs) {
    const RunResult r =
        run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("stream=codec_name,width,height"), QStringLiteral("-of"),
             QStringLiteral("csv=p=0"), urlOrFile},
            timeoutMs);
    QStringList out;
    for (const QByteArray& line : r.out.split('\n'))
        if (!line.trimmed().isEmpty()) out.append(QString::fromUtf8(line.trimmed()));
    return out;
}

QString buildDir() {
    return QStringLiteral(TAVI_BUILD_DIR);
}
QString samplePath() {
    return buildDir() + QStringLiteral("/Templates/Sample.wmv");
}
QString offlinePath() {
    return buildDir() + QStringLiteral("/Templates/offline.wmv");
}
QString profileDir(bool withAudio) {
    return buildDir() +
           (withAudio ? QStringLiteral("/Profile") : QStringLiteral("/Profile/VideoOnly"));
}

} // namespace media_test
