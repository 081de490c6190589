/*
 * Converts between the seconds the snapshot settings store and the texts of the snapshot window's
 * boxes. Sums are computed in 64 bits before the 32-bit range is checked, and each parse returns
 * nothing rather than a value it cannot hold.
 */
#include "filters/grabber_values.h"

#include "core/setting_values.h"

#include <QLocale>

#include <cmath>
#include <limits>

// Example: 90061 seconds gives 1 day, 1 hour, 1 minute and 1 second.
IntervalParts split_interval(qint32 seconds) {
    IntervalParts p;
    p.days = seconds / 86400;
    qint32 rest = seconds % 86400;
    p.hours = rest / 3600;
    rest %= 3600;
    p.minutes = rest / 60;
    p.seconds = rest % 60;
    return p;
}

std::optional<qint32> box_number(const QString& text) {
    return read_int32_strict(QStringLiteral("0") + text.trimmed());
}

std::optional<qint32> join_interval(const QString& days, const QString& hours,
                                    const QString& minutes, const QString& seconds) {
    const auto d = box_number(days), h = box_number(hours), m = box_number(minutes),
               s = box_number(seconds);
    if (!d || !h || !m || !s) return std::nullopt;
    // With 24856 days the sum is 2147558400, above the qint32 maximum 2147483647, so nothing is
    // returned.
    const qint64 total = qint64(*d) * 86400 + qint64(*h) * 3600 + qint64(*m) * 60 + *s;
    if (total > std::numeric_limits<qint32>::max() || total < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return qint32(total);
}

qint32 age_days(qint32 seconds) {
    // Example: 129600 seconds (1.5 days) shows 2, and 216000 seconds (2.5 days) shows 2 as well.
    return qint32(std::nearbyint(double(seconds) / 86400.0)); // ties to even
}

std::optional<qint32> age_seconds(const QString& daysText) {
    const auto days = box_number(daysText);
    if (!days) return std::nullopt;
    const qint64 total = qint64(*days) * 86400;
    if (total > std::numeric_limits<qint32>::max() || total < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return qint32(total);
}

std::optional<qint32> percent_box_value(const QString& text) {
    QString t = text.trimmed();
    // Example: "12,5" becomes "12.5" and rounds to 12, and "13,5" rounds to 14; isfinite then
    // rejects infinite or NaN results.
    t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    const double rounded = std::nearbyint(v);
    if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt; // a 16-bit box
    return qint32(rounded);
}
