// The figures of the statistics window: the engine's statistics as texts, and the encoder's
// part (highest number of viewers, the viewers' connect times, the archive limits).

#include "webcam/encoder_statistics.h"

#include "platform/media/media_engine.h"
#include "platform/media/viewer_request.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_push.h"

#include <QTime>

#include <algorithm>

namespace {

// Numbers as the program writes them: the locale's decimal sign, no group separators.
QLocale plain(const QLocale& locale) {
    // Copies the locale and drops group separators, so 12345 prints as "12345" rather than
    // "12.345" or "12,345" while the decimal sign stays the locale's.
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// "0.0": one decimal.
QString one_decimal(const QLocale& locale, double v) {
    // Rounds to one fixed decimal; for example 12.345 gives "12.3", or "12,3" in a locale with a
    // decimal comma.
    return plain(locale).toString(v, 'f', 1);
}

// A whole number divided by 1000 as it comes out, without trailing zeros ("12,5", "3").
QString thousandths(const QLocale& locale, qint64 v) {
    // Exact multiples of 1000 print as a whole number, so 3000 gives "3". Any other value keeps at
    // least one non-zero decimal, so the chopping below stops before the decimal sign: 12500
    // becomes "12.500" and then "12.5".
    if (v % 1000 == 0) return plain(locale).toString(v / 1000);
    QString text = plain(locale).toString(double(v) / 1000.0, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    return text;
}

// A stream that is not present gives a StreamFigures with every field empty. Every byte, bitrate
// and rate figure is divided by 1000 with one decimal, so 2500 bytes gives "2.5 KBytes". Video
// prints its dropped and count figures with one decimal ("12.0 Frames"), while audio prints them
// as whole numbers. A variable-bitrate video shows the VBR text instead of an expected bitrate.
// Audio's expected bitrate goes through thousandths, so 128000 gives "128 Kbit/s".
StreamFigures stream_figures(const media::StreamStatistics& s, bool video, const QLocale& l) {
    StreamFigures f;
    if (!s.present) return f;
    const QString kbits = QStringLiteral(" Kbit/s");
    const QString kbytes = QStringLiteral(" KBytes");
    const QString rate = video ? QStringLiteral(" Frames/s") : QStringLiteral(" Samples/s");
    const QString units = video ? QStringLiteral(" Frames") : QStringLiteral(" Samples");
    f.bitrateAvg = one_decimal(l, double(s.averageBitrate) / 1000) + kbits;
    f.rateAvg = one_decimal(l, double(s.averageRate) / 1000) + rate;
    f.bytes = one_decimal(l, double(s.bytes) / 1000) + kbytes;
    f.bitrateNow = one_decimal(l, double(s.currentBitrate) / 1000) + kbits;
    f.rateNow = one_decimal(l, double(s.currentRate) / 1000) + rate;
    f.bytesDropped = one_decimal(l, double(s.droppedBytes) / 1000) + kbytes;
    f.rateExpected = one_decimal(l, double(s.expectedRate) / 1000) + rate;
    if (video) {
        f.dropped = one_decimal(l, double(s.dropped)) + units;
        f.bitrateExpected = s.variableBitrate
                                ? QStringLiteral("VBR (variable)")
                                : one_decimal(l, double(s.expectedBitrate) / 1000) + kbits;
        f.count = one_decimal(l, double(s.count)) + units;
    } else {
        f.dropped = plain(l).toString(qulonglong(s.dropped)) + units;
        f.bitrateExpected = thousandths(l, s.expectedBitrate) + kbits;
        f.count = plain(l).toString(qulonglong(s.count)) + units;
    }
    return f;
}

} // namespace

// Milliseconds are truncated to whole seconds and negative values clamp to 0. Hours never wrap:
// 90061000 ms gives 90061 s, which prints as "25:01:01".
QString encoder_time_text(qint64 milliseconds) {
    const qint64 s = std::max<qint64>(0, milliseconds / 1000);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QChar(u'0'))
        .arg(s / 60 % 60, 2, 10, QChar(u'0'))
        .arg(s % 60, 2, 10, QChar(u'0'));
}

// Push bytes are divided by 1024 but the push bitrate by 1000, so 2048000 bytes shows "2000
// KBytes". The push text stays empty unless the push is configured. clientsMax, the connect lists
// and the limit fields are left for get_statistics to fill.
EncoderStatistics format_engine_statistics(const media::EngineStatistics& st,
                                           const QLocale& locale) {
    EncoderStatistics r;
    r.encoderTime = encoder_time_text(st.encodingTimeMs);
    r.clientsNow = plain(locale).toString(st.clients);
    r.archiveDuration = thousandths(locale, st.archiveDurationMs) + QStringLiteral(" s");
    r.archiveSize = thousandths(locale, st.archiveBytes) + QStringLiteral(" KByte");
    r.video = stream_figures(st.video, true, locale);
    r.audio = stream_figures(st.audio, false, locale);
    if (st.push.configured) {
        const QLocale l = plain(locale);
        r.push = EncoderPush::state_text(st.push.state) +
                 QStringLiteral(" · %1 KBytes · %2 Kbit/s · %3 Reconnects")
                     .arg(l.toString(qulonglong(st.push.bytes / 1024)),
                          l.toString(qlonglong(st.push.currentBitrate / 1000)),
                          l.toString(qulonglong(st.push.reconnects)));
    }
    return r;
}

EncoderStatistics Encoder_Class::get_statistics() {
    const QLocale locale;
    const media::EngineStatistics st = engine_->statistics();
    EncoderStatistics r = format_engine_statistics(st, locale);

    // Keeps the peak as it was before this call; it decides below whether connect times come from
    // viewers_.
    const qint16 before = peakClients_;
    // The peak only rises, and it is clamped to 32767 so it fits the qint16 member.
    if (st.clients > peakClients_) peakClients_ = qint16(std::min(st.clients, 32767));
    r.clientsMax = plain(locale).toString(peakClients_);

    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    // While the earlier peak is 0, every viewer shows the current time and viewers_ is left
    // unchanged. Once the peak is above 0, a known address shows its stored time, and an unknown
    // one shows the current time and is recorded. The three lists stay parallel, with one entry
    // per client in st.clientList.
    for (const media::ClientInfo& client : st.clientList) {
        QString time = now;
        if (before > 0) {
            const qsizetype i = viewers_.ClientNames().indexOf(client.address);
            if (i >= 0)
                time = viewers_.ClientTimes().value(i);
            else
                viewers_.connected(client.address, now);
        }
        r.connectTimes << time;
        r.clientAddresses << client.address;
        r.clientKinds << QString::fromLatin1(media::viewerKindName(client.kind));
    }

    // With a session, the limits show fileDuration_ and fileSize_. Without one, the limits stay
    // empty and the archive figures filled by format_engine_statistics are cleared.
    if (session_) {
        r.limitDuration = plain(locale).toString(fileDuration_) + QStringLiteral(" s");
        r.limitSize = plain(locale).toString(fileSize_) + QStringLiteral(" KByte");
    } else {
        r.archiveDuration.clear();
        r.archiveSize.clear();
    }
    return r;
}
