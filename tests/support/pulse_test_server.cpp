/*
 * Starts a PulseAudio daemon whose home and runtime folders lie in a temporary directory, waits
 * for its socket, points PULSE_SERVER at it and makes its null sink and that sink's monitor the
 * defaults with pactl. The environment is changed only after the socket exists. The destructor
 * restores PULSE_SERVER only when start changed it, then stops the daemon.
 */
#include "support/pulse_test_server.h"

#include "support/media_support.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

QString tool(const char* name) {
    // An empty result means the tool is not on PATH.
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

} // namespace

bool PulseTestServer::available() {
    return !tool("pulseaudio").isEmpty() && !tool("pactl").isEmpty();
}

bool PulseTestServer::start() {
    if (!available()) {
        error_ = QStringLiteral("pulseaudio or pactl not installed");
        return false;
    }
    dir_ = std::make_unique<QTemporaryDir>();
    const QString socket = dir_->path() + QStringLiteral("/native");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir_->path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_->path());
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir_->path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), dir_->path() + QStringLiteral("/state"));
    env.remove(QStringLiteral("PULSE_SERVER"));
    process_.setProcessEnvironment(env);
    // Merged channels let the readAll in the failure message show both stdout and stderr.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(tool("pulseaudio"),
                   {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                    "module-native-protocol-unix socket=" + socket + " auth-anonymous=1", "-L",
                    "module-null-sink sink_name=fake"});
    // The wait also ends if the daemon exits; the final exists check then fails, so up needs the
    // socket file.
    const bool up =
        process_.waitForStarted(10000) &&
        media_test::waitFor(
            [&] { return QFileInfo::exists(socket) || process_.state() == QProcess::NotRunning; },
            15000) &&
        QFileInfo::exists(socket);
    if (!up) {
        error_ = QStringLiteral("the sound server did not start: ") +
                 QString::fromLocal8Bit(process_.readAll());
        return false;
    }
    // Saved before it is overwritten; the destructor restores it, or unsets it when it was empty.
    oldServer_ = qgetenv("PULSE_SERVER");
    serverSet_ = true;
    qputenv("PULSE_SERVER", "unix:" + socket.toUtf8());
    for (const QStringList& command : {QStringList{"set-default-sink", "fake"},
                                       QStringList{"set-default-source", "fake.monitor"}}) {
        // run's process inherits this environment, so pactl reaches the new server through the
        // PULSE_SERVER just set.
        const media_test::RunResult r = media_test::run(tool("pactl"), command, 15000);
        // The daemon keeps running and PULSE_SERVER stays set until the object is destroyed.
        if (r.exitCode != 0) {
            error_ = QStringLiteral("pactl failed: ") + QString::fromLocal8Bit(r.err);
            return false;
        }
    }
    return true;
}

PulseTestServer::~PulseTestServer() {
    if (serverSet_) {
        if (oldServer_.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", oldServer_);
    }
    if (process_.state() != QProcess::NotRunning) {
        // SIGTERM first; a daemon still alive after 5 s is killed and waited for again.
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(5000);
    }
}
