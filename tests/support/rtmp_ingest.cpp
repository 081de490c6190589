/*
 * Runs nginx with its RTMP module as a private ingest on 127.0.0.1. start() builds the
 * configuration once, from the shipped file with its listen lines and HLS path rewritten, in a
 * temporary folder. It then launches nginx in the foreground and waits until the RTMP port accepts
 * connections. kill(), suspend() and resume() act on that one process by signals. suspended_
 * records a SIGSTOP, so kill() and the destructor send SIGCONT first.
 */
#include "support/rtmp_ingest.h"

#include "support/media_support.h"

#include <QFile>
#include <QTcpSocket>

#include <csignal>

namespace {
const char* kNginx = "/usr/sbin/nginx";
const char* kModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";
} // namespace

RtmpIngest::RtmpIngest() = default;

RtmpIngest::~RtmpIngest() {
    resume();
    kill();
}

bool RtmpIngest::available() {
    return QFile::exists(QString::fromLatin1(kNginx)) &&
           QFile::exists(QString::fromLatin1(kModule));
}

QString RtmpIngest::url(const QString& key) const {
    return QStringLiteral("rtmp://127.0.0.1:%1/live/%2").arg(rtmpPort_).arg(key);
}

QString RtmpIngest::log() const {
    QFile f(dir_.path() + QStringLiteral("/error.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool RtmpIngest::start() {
    if (!available()) {
        error_ = QStringLiteral("nginx with the RTMP module is not installed "
                                "(nginx-light, libnginx-mod-rtmp)");
        return false;
    }
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    // Only the first start picks ports and writes nginx.conf; a start after kill() reuses both, so
    // clients keep the same URL.
    if (rtmpPort_ == 0) {
        rtmpPort_ = media_test::freePort();
        // Neither port is bound when the next is drawn, so the loop draws again until the two
        // differ.
        do {
            httpPort_ = media_test::freePort();
        } while (httpPort_ == rtmpPort_);
        QFile shipped(QStringLiteral(TAVI_SOURCE_DIR "/docs/nginx-rtmp.conf"));
        if (!shipped.open(QIODevice::ReadOnly)) {
            error_ = QStringLiteral("docs/nginx-rtmp.conf cannot be read");
            return false;
        }
        QString conf = QString::fromUtf8(shipped.readAll());
        // This is a plain text replacement: the shipped file must hold these exact lines, or nginx
        // keeps its own ports and the wait below finds nothing on rtmpPort_.
        conf.replace(QStringLiteral("listen 1935;"),
                     QStringLiteral("listen 127.0.0.1:%1;").arg(rtmpPort_));
        conf.replace(QStringLiteral("listen 8080;"),
                     QStringLiteral("listen 127.0.0.1:%1;").arg(httpPort_));
        conf.replace(QStringLiteral("/srv/tavi-hls"), hlsFolder());
        QFile out(dir_.path() + QStringLiteral("/nginx.conf"));
        if (!out.open(QIODevice::WriteOnly) || out.write(conf.toUtf8()) < 0) {
            error_ = QStringLiteral("nginx.conf cannot be written");
            return false;
        }
        out.close();
    }
    const QString d = dir_.path();
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // -p, -c and -e keep the prefix, the configuration and the startup log in the private folder.
    // -g keeps nginx as one foreground process, so QProcess owns it and the signals reach the
    // server itself.
    process_.start(QString::fromLatin1(kNginx),
                   {QStringLiteral("-p"), d, QStringLiteral("-c"),
                    d + QStringLiteral("/nginx.conf"), QStringLiteral("-e"),
                    d + QStringLiteral("/error.log"), QStringLiteral("-g"),
                    QStringLiteral("daemon off; master_process off; pid %1/nginx.pid; "
                                   "error_log %1/error.log info;")
                        .arg(d)});
    if (!process_.waitForStarted(5000)) {
        error_ = QStringLiteral("nginx does not start: ") + process_.errorString();
        return false;
    }
    const bool up = media_test::waitFor(
        [&] {
            // A process that has ended stops the polling at once; the state check after waitFor
            // tells that case apart from success.
            if (process_.state() != QProcess::Running) return true;
            QTcpSocket s;
            s.connectToHost(QStringLiteral("127.0.0.1"), quint16(rtmpPort_));
            return s.waitForConnected(200);
        },
        10000);
    if (!up || process_.state() != QProcess::Running) {
        error_ = QStringLiteral("nginx does not listen: ") + QString::fromUtf8(process_.readAll()) +
                 log();
        kill();
        return false;
    }
    return true;
}

void RtmpIngest::kill() {
    if (process_.state() == QProcess::NotRunning) return;
    if (suspended_) resume();
    process_.kill();
    process_.waitForFinished(5000);
}

void RtmpIngest::suspend() {
    // suspended_ stops a second suspend from stacking and stops resume from sending SIGCONT to a
    // process that was never stopped.
    if (process_.state() != QProcess::Running || suspended_) return;
    ::kill(pid_t(process_.processId()), SIGSTOP);
    suspended_ = true;
}

void RtmpIngest::resume() {
    if (!suspended_) return;
    ::kill(pid_t(process_.processId()), SIGCONT);
    suspended_ = false;
}
