#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real RTMP ingest on 127.0.0.1 for the push tests and benchmark: nginx with Debian's RTMP
// module, run with the configuration shipped in docs/nginx-rtmp.conf (its ports and HLS
// folder replaced by free ports and a private folder). One process, in the foreground; it
// ends with the object.
class RtmpIngest {
public:
    RtmpIngest();
    ~RtmpIngest();
    RtmpIngest(const RtmpIngest&) = delete;
    RtmpIngest& operator=(const RtmpIngest&) = delete;

    // Whether nginx and its RTMP module are installed.
    static bool available();

    // Starts nginx (on the same ports again after kill()); false with error() when it does
    // not listen within 10 s.
    bool start();
    // Ends nginx at once (SIGKILL): the connections break off as in a crash.
    void kill();
    // nginx stops reading (SIGSTOP) and goes on (SIGCONT).
    void suspend();
    void resume();

    int rtmpPort() const { return rtmpPort_; }
    int httpPort() const { return httpPort_; }
    QString error() const { return error_; }
    QString hlsFolder() const { return dir_.path() + QStringLiteral("/hls"); }
    // rtmp://127.0.0.1:P/live/KEY
    QString url(const QString& key) const;
    QString log() const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    int rtmpPort_ = 0;
    int httpPort_ = 0;
    QString error_;
    bool suspended_ = false;
};
