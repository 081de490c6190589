#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The one reading rule for stored numbers, flags and colours.
//
// The numeric value of a text is its leading number: blanks are skipped, a sign, digits,
// a decimal point and an exponent are taken as far as they go, "&H" starts a hexadecimal
// and "&O" an octal number; a text without a leading number counts as 0.
double numeric_value(const QString& text);

// A flag is true exactly when the numeric value equals 1 ("1", " 1", "1.0").
bool read_flag(const QString& text);
inline QString flag_text(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Integers of the owners' widths: the numeric value rounded to the nearest whole number
// and clamped to the width's range.
qint16 read_int16(const QString& text);
qint32 read_int32(const QString& text);
qint64 read_int64(const QString& text);

// The stricter rule start-up applies to the "Options" values: the whole text, blanks around
// it aside, must be a decimal number (no leading-number reading, no "&H"); it is rounded
// to the nearest whole number, halves away from zero. A text that is no such number, or a
// number outside -32768 ... 32767, gives nothing: the caller reports a type mismatch.
std::optional<qint16> read_int16_strict(const QString& text);
// The same for 32-bit integers (-2147483648 ... 2147483647); the encoder reads its port,
// limits, profile family and surveillance count this way.
std::optional<qint32> read_int32_strict(const QString& text);

// A colour is stored as decimal text, its defaults are written "&HBBGGRR".
quint32 read_colour(const QString& text);
