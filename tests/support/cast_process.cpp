/*
 * Starts the build's tavi-cast on a free port and counts it as running once it prints "state 2
 * RUNNING". output() adds new standard output to out_ on each call, so later waits and
 * stopAndOutput() see everything written since the start.
 */
#include "support/cast_process.h"

#include "support/media_support.h"

using namespace media_test;

CastProcess::CastProcess(const QString& audio, const QString& profile, int seconds) {
    ensureApp();
    port_ = freePort();
    QStringList args = {
        QStringLiteral("--video"),   QStringLiteral("Device://Default_Video_Device"),
        QStringLiteral("--profile"), profile,
        QStringLiteral("--port"),    QString::number(port_),
        QStringLiteral("--seconds"), QString::number(seconds)};
    if (!audio.isEmpty()) args << QStringLiteral("--audio") << audio << QStringLiteral("--repeat");
    process_.start(buildDir() + QStringLiteral("/tavi-cast"), args);
    // Both steps must succeed within their own limits, 5 s to start and 10 s for the line. If
    // either fails, running_ stays false, though the process may still be alive until the
    // destructor ends it.
    running_ = process_.waitForStarted(5000) && waitForOutput("state 2 RUNNING", 10000);
}

CastProcess::~CastProcess() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
}

QString CastProcess::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

bool CastProcess::waitForOutput(const QByteArray& text, int timeoutMs) {
    return waitFor([&] { return output().contains(text); }, timeoutMs);
}

QByteArray CastProcess::output() {
    out_ += process_.readAllStandardOutput();
    return out_;
}

QByteArray CastProcess::stopAndOutput() {
    process_.terminate();
    process_.waitForFinished(10000);
    return output();
}
