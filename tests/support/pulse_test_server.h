#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private PulseAudio server for the tests that need a sound server: its own runtime folder,
// a null sink "fake" as the default sink, whose monitor "fake.monitor" is the default source.
// While it runs, PULSE_SERVER points at it (so players started meanwhile play into "fake");
// both end with the object.
class PulseTestServer {
public:
    PulseTestServer() = default;
    ~PulseTestServer();
    PulseTestServer(const PulseTestServer&) = delete;
    PulseTestServer& operator=(const PulseTestServer&) = delete;

    // False with error() when pulseaudio or pactl is missing or the server does not start
    // within 15 s.
    bool start();
    QString error() const { return error_; }

    // Whether Debian's pulseaudio and pactl are installed.
    static bool available();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QProcess process_;
    QByteArray oldServer_;
    bool serverSet_ = false;
    QString error_;
};
