#pragma once

// Helpers for the media engine tests: a Qt application for queued events, free ports, real
// players (ffprobe, ffmpeg) run with time limits, and the build folder's shipped data.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace media_test {

// Creates the QCoreApplication the queued engine events need (once per test program).
void ensureApp();
// Runs the event loop until pred() is true or timeoutMs passes; returns pred().
bool waitFor(const std::function<bool()>& pred, int timeoutMs);
// Lets events run for ms milliseconds.
void spin(int ms);
// A TCP port that nothing listens on right now, below the range the kernel gives outgoing
// connections; the next call gives another one.
int freePort();

struct RunResult {
    int exitCode = -1;
    bool timedOut = false;
    QByteArray out;
    QByteArray err;
};
// Runs a program (events keep running meanwhile) and kills it after timeoutMs.
RunResult run(const QString& program, const QStringList& args, int timeoutMs);

struct Decoded {
    int videoFrames = 0;
    int audioFrames = 0;
    QString errors; // decoder complaints
    QString probeError;
};
// Decodes `seconds` of a URL or file with ffmpeg and counts the decoded frames per stream.
Decoded decode(const QString& url, double seconds, int timeoutMs = 20000);
// ffprobe's format duration (s), -1 on failure.
double probeDuration(const QString& file);
// "codec_name,width,height" lines of ffprobe for each stream.
QStringList probeStreams(const QString& urlOrFile, int timeoutMs = 15000);

QString buildDir();
QString samplePath();  // Templates/Sample.wmv (6 s, video and audio)
QString offlinePath(); // Templates/offline.wmv (4 s, video only)
QString profileDir(bool withAudio);

} // namespace media_test
