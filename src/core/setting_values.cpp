/*
 * Turns stored texts into numbers. numeric_value reads the leading number leniently and never
 * fails, giving 0 for anything unreadable and for NaN or infinite results; the flag, integer and
 * colour readers build on it by rounding and clamping. The strict readers instead demand the whole
 * text be a decimal number.
 */
#include "core/setting_values.h"

#include "core/hex_digit.h"

#include <cmath>
#include <limits>

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Digits of the given base following position i; blanks between them are skipped.
double radixValue(const QString& t, qsizetype i, int base) {
    // Accumulates in a double, so a long digit string loses precision instead of overflowing.
    // Blanks between digits are skipped, e.g. "&H1 F" gives 1*16+15 = 31.
    double v = 0;
    for (; i < t.size(); ++i) {
        if (isBlank(t[i])) continue;
        const int d = hex_digit_value(t[i]);
        if (d < 0 || d >= base) break;
        v = v * base + d;
    }
    return v;
}

template <typename T> T clamped(double v) {
    if (std::isnan(v)) return 0;
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    v = std::nearbyint(v); // to the nearest whole number, halves to even
    // Out-of-range values stick to the nearer end: 40000 read as qint16 gives 32767, and -5 read
    // as a colour (quint32) gives 0.
    if (v <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return T(v);
}

} // namespace

double numeric_value(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    // An "&" followed by any letter but H or O gives 0, e.g. "&X10". An "&" as the last character
    // falls through to the loop below, which stops at once, so it also gives 0.
    if (i + 1 < text.size() && text[i] == u'&') {
        const QChar r = text[i + 1].toUpper();
        if (r == u'H') return radixValue(text, i + 2, 16);
        if (r == u'O') return radixValue(text, i + 2, 8);
        return 0;
    }

    // Collect sign, digits, one decimal point and an exponent, skipping blanks.
    QString number;
    bool seenDigit = false, seenPoint = false, seenExp = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isBlank(c)) continue;
        // A sign is taken only first or right after the exponent marker, so "1-2" reads as 1.
        // Blanks are skipped anywhere, so "1 2" reads as 12.
        if ((c == u'+' || c == u'-') && (number.isEmpty() || (seenExp && number.back() == u'e'))) {
            number += c;
        } else if (c.isDigit() && c.unicode() < 128) {
            number += c;
            seenDigit = true;
        } else if (c == u'.' && !seenPoint && !seenExp) {
            number += c;
            seenPoint = true;
        } else if ((c == u'e' || c == u'E' || c == u'd' || c == u'D') && seenDigit && !seenExp) {
            number += u'e';
            seenExp = true;
        } else {
            break;
        }
    }
    if (!seenDigit) return 0;
    // Drops a dangling exponent marker or sign, so "5e" and "5e-" both parse as 5.
    while (!number.isEmpty() && !number.back().isDigit() && number.back() != u'.')
        number.chop(1);
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

bool read_flag(const QString& text) {
    // An exact comparison: "1.0" is true, while "2" and "0.9999" are false.
    return numeric_value(text) == 1.0;
}

qint16 read_int16(const QString& text) {
    return clamped<qint16>(numeric_value(text));
}
qint32 read_int32(const QString& text) {
    return clamped<qint32>(numeric_value(text));
}
qint64 read_int64(const QString& text) {
    return clamped<qint64>(numeric_value(text));
}

namespace {
std::optional<qint64> strict_in(const QString& text, double low, double high) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // The trimmed text must parse whole: " 12 " passes, "12abc" and "&H10" give nothing.
    if (!ok || !(v >= low && v <= high)) return std::nullopt; // NaN fails as well
    // llround takes halves away from zero: "2.5" gives 3 and "-2.5" gives -3.
    return qint64(std::llround(v));
}
} // namespace

std::optional<qint16> read_int16_strict(const QString& text) {
    const auto v = strict_in(text, -32768, 32767);
    return v ? std::optional<qint16>(qint16(*v)) : std::nullopt;
}

std::optional<qint32> read_int32_strict(const QString& text) {
    const auto v = strict_in(text, -2147483648.0, 2147483647.0);
    return v ? std::optional<qint32>(qint32(*v)) : std::nullopt;
}

quint32 read_colour(const QString& text) {
    // The value is clamped to 0 ... 4294967295, so "&HFF" gives 255.
    return clamped<quint32>(numeric_value(text));
}
