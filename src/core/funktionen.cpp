/*
 * Collects standalone helpers for paths and files, text, IP addresses and plain HTTP replies used
 * across the program. They keep no state of their own and depend only on their arguments, apart
 * from the current time in http_response and the language's placeholder text in is_public_ip.
 */
#include "core/funktionen.h"

#include "core/hex_digit.h"

#include "core/languages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// --- Paths and files --------------------------------------------------------------------

QString path_join(const QString& folder, const QString& name) {
    // A folder that already ends in '/' gets no second one; an empty folder yields "/" + name.
    if (folder.endsWith(u'/')) return folder + name;
    return folder + u'/' + name;
}

bool file_exists(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool folder_exists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString file_name_of(const QString& path) {
    // Only '/' separates; when there is none, lastIndexOf gives -1 and the whole path is returned.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

void write_text_file(const QString& path, const QString& text) {
    QFile f(path);
    // A file that cannot be opened is skipped without any report; otherwise the text is written as
    // UTF-8 followed by CRLF.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(text.toUtf8());
    f.write("\r\n");
}

QString read_text_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

qint32 free_space_kb(const QString& path) {
    if (path.isEmpty()) return 0;
    // The file system that will hold path: the nearest part of it that exists.
    QString existing = QFileInfo(path).absoluteFilePath();
    // Climbs towards the root until some ancestor exists; reaching a root that does not exist
    // gives 0.
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing) return 0;
        existing = parent;
    }
    const QStorageInfo storage(existing);
    if (!storage.isValid()) return 0;
    // Rounds to the nearest kilobyte, so 1536 bytes gives 2, then clamps to the qint32 range so
    // that very large volumes report its maximum.
    const qint64 kb = std::llround(static_cast<double>(storage.bytesAvailable()) / 1024.0);
    return static_cast<qint32>(std::clamp<qint64>(kb, 0, std::numeric_limits<qint32>::max()));
}

// --- Text helpers -----------------------------------------------------------------------

QString cut_at(QString& text, const QString& separator) {
    // Returns the part before the first separator and leaves the rest in text: "a;b;c" cut at ";"
    // returns "a" and leaves "b;c". Without a separator, the whole text comes back and text
    // becomes empty.
    const qsizetype at = text.indexOf(separator);
    if (at < 0) {
        const QString whole = text;
        text.clear();
        return whole;
    }
    const QString head = text.left(at);
    text = text.mid(at + separator.size());
    return head;
}

QString profile_number(const QString& text) {
    const qsizetype blank = text.indexOf(u' ');
    // The part keeps its trailing blank, so a text that is not a number comes back with it: "abc
    // def" gives "abc ".
    const QString part = blank < 0 ? text : text.left(blank + 1);
    bool ok = false;
    const double value = part.trimmed().toDouble(&ok);
    if (!ok) return part;
    // For example, "12.34 fps" parses as 12.34, rounds to 12.3 and is written with exactly one
    // decimal.
    const double rounded = std::round(value * 10.0) / 10.0;
    return QString::number(rounded, 'f', 1);
}

QString url_decode(const QString& text) {
    QByteArray bytes; // the decoded text as UTF-8
    QString latin;    // the same with one character per escaped byte
    // Both forms are built side by side: bytes for UTF-8 decoding, and latin as the fallback when
    // the bytes are not valid UTF-8.
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'+') {
            bytes += ' ';
            latin += u' ';
        } else if (c == u'%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
                   hex_digit_value(text[i + 2]) >= 0) {
            // A '%' counts as an escape only with two hex digits after it, so "%41" gives 'A';
            // otherwise it is kept as a plain character.
            const int code = hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]);
            bytes += static_cast<char>(code);
            latin += QChar(code);
            i += 2;
        } else {
            bytes += QString(c).toUtf8();
            latin += c;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    // For example, "%C3%A4" decodes as UTF-8 to 'ä', while a lone "%E4" is not valid UTF-8 and
    // comes back through latin as the same character.
    return utf8.hasError() ? latin : decoded;
}

QString ip_from_long(quint32 value) {
    unsigned char b[4];
    // Bytes are taken in memory order, so on a little-endian machine 0x0100007F gives 127.0.0.1.
    std::memcpy(b, &value, 4);
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

void copy_long_into(QByteArray& array, qint32 value) {
    // An array shorter than four bytes grows to four; a longer one keeps everything after its
    // first four bytes.
    if (array.size() < 4) array.resize(4);
    std::memcpy(array.data(), &value, 4);
}

QString extract_ip(const QString& text) {
    // A dot, then a second one 1-3 characters behind it, then a third one 1-3 characters
    // behind that. Up to three characters before the first dot belong to the address.
    auto gap_ok = [](qsizetype from, qsizetype to) {
        return to - from - 1 >= 1 && to - from - 1 <= 3;
    };
    for (qsizetype d1 = text.indexOf(u'.', 1); d1 >= 0; d1 = text.indexOf(u'.', d1 + 1)) {
        const qsizetype d2 = text.indexOf(u'.', d1 + 1);
        if (d2 < 0) break;
        if (!gap_ok(d1, d2)) continue;
        const qsizetype d3 = text.indexOf(u'.', d2 + 1);
        if (d3 < 0) break;
        if (!gap_ok(d2, d3)) continue;
        const qsizetype from = std::max<qsizetype>(0, d1 - 3);
        const QString window = text.mid(from, d3 + 5 - from + 1);
        QString kept;
        for (QChar c : window)
            if (c.isDigit() || c == u'.') kept += c;
        return kept.trimmed();
    }
    return QString();
}

bool is_public_ip(const QString& text) {
    if (text.size() <= 5) return false;
    if (text == languages().platzhalter()) return false;
    const QString head3 = text.left(3);
    // Only the first three characters are compared, so any text starting with "192" or "127"
    // counts as not public.
    if (head3 == u"0.0" || head3 == u"10." || head3 == u"192" || head3 == u"127") return false;
    if (text.startsWith(QStringLiteral("172."))) {
        bool ok = false;
        const int second = text.mid(4, 2).toInt(&ok);
        if (ok && second >= 16 && second <= 31) return false;
    }
    return true;
}

QByteArray http_response(const QString& body) {
    const QByteArray content = body.toUtf8();
    // An HTTP date: English names, Greenwich time, independent of the system's locale.
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate d = now.date();
    QByteArray date;
    if (d.isValid()) {
        // dayOfWeek() and month() are 1-based, hence the -1, and the day is padded to two digits;
        // an invalid date leaves Last-Modified empty.
        date = QByteArray(kDays[d.dayOfWeek() - 1]) + ", " +
               QByteArray::number(d.day()).rightJustified(2, '0') + ' ' + kMonths[d.month() - 1] +
               ' ' + QByteArray::number(d.year()) + ' ' +
               now.time().toString(QStringLiteral("HH:mm:ss")).toLatin1() + " GMT";
    }
    QByteArray out;
    out.reserve(content.size() + 200);
    out += "HTTP/1.1 200 OK\r\n";
    // The length counts the UTF-8 bytes of the body, not its characters.
    out += "Content-Length: " + QByteArray::number(content.size()) + "\r\n";
    out += "Connection: keep-alive\r\n";
    out += "Content-Type: Text/HTML\r\n";
    out += "Last-Modified: " + date + "\r\n";
    out += "Server: Tavicam Tavi\r\n";
    out += "\r\n";
    out += content;
    return out;
}

// wait_with_events, list_recordings and list_snapshots are in funktionen_listings.cpp.

void sort_ascending(QStringList& list, qsizetype low, qsizetype high) {
    low = std::max<qsizetype>(low, 0);
    // Both bounds are clamped into the list and are inclusive; a range of one element or fewer is
    // left as it is.
    high = std::min<qsizetype>(high, list.size() - 1);
    if (low >= high) return;
    // QString's operator< compares UTF-16 code units, as the character-code order asks.
    std::sort(list.begin() + low, list.begin() + high + 1);
}
