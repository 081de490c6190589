#pragma once

// A running tavi-cast (the build's) on a free loopback port, for tests of what viewers get:
// started with the given arguments and "--port", waited for until it runs, terminated when
// the object goes. Events keep running while it waits.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class CastProcess {
public:
    // Video "Device://Default_Video_Device" (the test picture), the audio input (none when
    // empty; a file is looped) and the profile's name, for `seconds` at most.
    CastProcess(const QString& audio, const QString& profile, int seconds = 120);
    ~CastProcess();
    CastProcess(const CastProcess&) = delete;
    CastProcess& operator=(const CastProcess&) = delete;

    bool running() const { return running_; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" + path.
    QString url(const QString& path = QStringLiteral("/")) const;
    // Waits until its output holds text.
    bool waitForOutput(const QByteArray& text, int timeoutMs);
    // Its output so far.
    QByteArray output();
    // Terminates it and returns all it wrote.
    QByteArray stopAndOutput();

private:
    QProcess process_;
    QByteArray out_;
    int port_ = 0;
    bool running_ = false;
};
