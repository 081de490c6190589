#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The snapshot window's conversions between the stored seconds and what its boxes show.

// An interval in seconds as days, hours, minutes and seconds, each from the remainder of the
// one before.
struct IntervalParts {
    qint32 days = 0;
    qint32 hours = 0;
    qint32 minutes = 0;
    qint32 seconds = 0;
};
IntervalParts split_interval(qint32 seconds);

// A box's number: "0" + its text as a 32-bit integer, so an empty box counts as 0; nothing
// when the text is no number or out of range.
std::optional<qint32> box_number(const QString& text);

// The four boxes back to seconds; nothing when a box is no number or the sum overflows.
std::optional<qint32> join_interval(const QString& days, const QString& hours,
                                    const QString& minutes, const QString& seconds);

// The age limit shown in days: the seconds / 86400, rounded to the nearest day, a half to
// the even number.
qint32 age_days(qint32 seconds);
// The age limit box back to seconds (days × 86400); nothing when no number or too large.
std::optional<qint32> age_seconds(const QString& daysText);

// A percent box left by the operator: its text with "," read as decimal separator, rounded
// to a whole number; nothing when it is no number or outside -32768 … 32767.
std::optional<qint32> percent_box_value(const QString& text);
