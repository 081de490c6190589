#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace media {
struct EngineStatistics;
struct StreamStatistics;
} // namespace media

// The figures of the statistics window as texts, numbers in the user's locale ("avg"
// average, "now" current, "expected" what the profile asks for). A stream the session does
// not encode leaves its fields empty; the archive fields are filled only while the session
// is recorded. Plain data.
struct StreamFigures {
    QString bitrateAvg;   // Kbit/s
    QString rateAvg;      // Frames/s or Samples/s
    QString bytes;        // KBytes
    QString bitrateNow;   // Kbit/s
    QString rateNow;      // Frames/s or Samples/s
    QString bytesDropped; // KBytes
    QString dropped;      // Frames or Samples
    QString bitrateExpected;
    QString rateExpected;
    QString count; // Frames or Samples
};

struct EncoderStatistics {
    QString encoderTime; // hh:mm:ss
    QString clientsNow;
    QString clientsMax;
    QStringList connectTimes;    // one per connected viewer
    QStringList clientAddresses; // one per connected viewer
    QStringList clientKinds;     // one per connected viewer: "player", "Windows Media", "browser"
    QString archiveDuration;     // " s"
    QString archiveSize;         // " KByte"
    QString limitDuration;       // " s"
    QString limitSize;           // " KByte"
    StreamFigures video;
    StreamFigures audio;
    // The push to an RTMP ingest: state, KBytes sent, current Kbit/s and reconnects; empty
    // when the session does not push.
    QString push;
};

// The encoding time as hours, minutes and seconds; hours go on counting past a day.
QString encoder_time_text(qint64 milliseconds);
// The engine's figures of the streams, the encoding time, the number of viewers and the
// archive's duration and size, formatted in locale.
EncoderStatistics format_engine_statistics(const media::EngineStatistics& st,
                                           const QLocale& locale = QLocale());
