/*
 * Keeps an INI-style document as a list of sections, each a list of key/value entries, and
 * converts it between text and memory. parse() rebuilds the list line by line, using
 * unescapedEquals to split each line and unescape to decode escaped mode. value, setValue,
 * removeValue and keys all look sections up through findSection. serialize() writes escaped mode
 * through escape and escape_key, so that parsing its output in escaped mode gives back the same
 * names and values.
 */
#include "core/ini_document.h"

#include "core/hex_digit.h"

namespace {

// Whether text holds `count` hexadecimal digits from index `from` on.
bool hex_digits(const QString& text, qsizetype from, int count) {
    // The range is checked first, so an escape cut short at the end of the text, such as "\x4",
    // fails here instead of reading past the string.
    if (from + count > text.size()) return false;
    for (int k = 0; k < count; ++k)
        if (hex_digit_value(text[from + k]) < 0) return false;
    return true;
}

// Expects digits already checked by hex_digits and folds them in base 16: "4e" gives 4*16+14 = 78.
char16_t hex_value(const QString& text, qsizetype from, int count) {
    char16_t v = 0;
    for (int k = 0; k < count; ++k)
        v = char16_t(v * 16 + hex_digit_value(text[from + k]));
    return v;
}

// Index of the first "=" that is not escaped, -1 when there is none.
qsizetype unescapedEquals(const QString& line, bool escaped) {
    // In escaped mode a backslash also skips the character after it, so an escaped "=" stays in
    // the key: "a\=b=c" gives 4. In raw mode the first "=" counts.
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (escaped && line[i] == u'\\') {
            ++i;
            continue;
        }
        if (line[i] == u'=') return i;
    }
    return -1;
}

// "\xHH" for a character below U+0100, "\uHHHH" for any other.
QString code_escape(QChar c) {
    return c.unicode() < 0x100
               ? QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'))
               : QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
}

// Whether text[i] is half of a surrogate pair that is not complete (UTF-8 cannot hold it).
bool lone_surrogate(const QString& text, qsizetype i) {
    const QChar c = text[i];
    if (c.isHighSurrogate()) return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate()) return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

} // namespace

QString IniDocument::escape(const QString& text, const QString& alsoEscape) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if (c == u'\r') {
            out += QStringLiteral("\\r");
        } else if (c.unicode() < 0x20 || alsoEscape.contains(c) || lone_surrogate(text, i)) {
            out += code_escape(c);
        } else {
            out += c;
        }
    }
    return out;
}

QString IniDocument::unescape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        // A backslash at the very end has nothing to escape and is kept as it stands.
        if (c != u'\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        QChar n = text[++i];
        if (n == u'n') {
            out += u'\n';
        } else if (n == u'r') {
            out += u'\r';
        } else if (n == u'x' && hex_digits(text, i + 1, 2)) {
            out += QChar(hex_value(text, i + 1, 2));
            i += 2;
        } else if (n == u'u' && hex_digits(text, i + 1, 4)) {
            out += QChar(hex_value(text, i + 1, 4));
            i += 4;
        } else {
            out += n; // "\\" and any other escaped character stand for themselves
        }
    }
    return out;
}

std::optional<IniDocument::ParseError> IniDocument::parse(const QString& text, Mode mode) {
    // The document starts empty, so after an error it holds only what the lines before that error
    // gave.
    sections_.clear();
    const bool escaped = mode == Mode::Escaped;
    // Splitting on LF and then chopping a trailing CR accepts both LF and CRLF files.
    const QStringList lines = text.split(u'\n');
    Section* current = nullptr;
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(u'\r')) line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#')) continue;
        // Brackets are judged on the trimmed line, but the name inside them is not trimmed: "[ a
        // ]" is the section " a ", not "a".
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            QString name = trimmed.mid(1, trimmed.size() - 2);
            if (escaped) name = unescape(name);
            // A repeated header reopens the earlier section, so the keys of both parts are merged.
            current = findSection(name);
            if (!current) {
                sections_.append(Section{name, {}});
                current = &sections_.last();
            }
            continue;
        }
        // Searches the untrimmed line. Only raw mode trims the key, and the value is never
        // trimmed, so in raw mode "k = v" gives the key "k" and the value " v".
        const qsizetype eq = unescapedEquals(line, escaped);
        if (eq < 0) return ParseError{n + 1, QStringLiteral("neither a section nor key=value")};
        if (!current) return ParseError{n + 1, QStringLiteral("key outside of any section")};
        QString key = line.left(eq);
        QString value = line.mid(eq + 1);
        if (escaped) {
            key = unescape(key);
            value = unescape(value);
        } else {
            key = key.trimmed();
        }
        // A repeated key keeps the position of its first occurrence.
        bool replaced = false;
        for (Entry& e : current->entries) {
            if (e.key == key) {
                e.value = value; // the last of duplicate keys wins
                replaced = true;
                break;
            }
        }
        if (!replaced) current->entries.append(Entry{key, value});
    }
    return std::nullopt;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    for (const Entry& e : s->entries)
        if (e.key == key) return e.value;
    return std::nullopt;
}

// A missing section is appended at the end. An existing key keeps its position, and a new key goes
// last.
void IniDocument::setValue(const QString& section, const QString& key, const QString& value) {
    Section* s = findSection(section);
    if (!s) {
        sections_.append(Section{section, {}});
        s = &sections_.last();
    }
    for (Entry& e : s->entries) {
        if (e.key == key) {
            e.value = value;
            return;
        }
    }
    s->entries.append(Entry{key, value});
}

bool IniDocument::removeValue(const QString& section, const QString& key) {
    Section* s = findSection(section);
    if (!s) return false;
    for (qsizetype i = 0; i < s->entries.size(); ++i) {
        if (s->entries[i].key == key) {
            s->entries.removeAt(i);
            return true;
        }
    }
    return false;
}

QStringList IniDocument::sections() const {
    QStringList names;
    for (const Section& s : sections_)
        names << s.name;
    return names;
}

QStringList IniDocument::keys(const QString& section) const {
    QStringList out;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            out << e.key;
    return out;
}

namespace {

QString escape_key(const QString& key) {
    // The reader trims a line and then takes a first ";" or "#" as a comment and a first
    // "[" as a section: leading white space and such a first character are escaped, so
    // the line starts with the key's own text. "=" would end the key.
    const QString escaped = IniDocument::escape(key, QStringLiteral("="));
    QString out;
    qsizetype i = 0;
    // Each leading blank becomes a code escape, so the key " a" is written as "\x20a".
    for (; i < escaped.size() && escaped[i].isSpace(); ++i)
        out += code_escape(escaped[i]);
    // Only the first character after the blanks matters here: "#k" is written as "\x23k".
    if (i < escaped.size() && (escaped[i] == u';' || escaped[i] == u'#' || escaped[i] == u'['))
        out += code_escape(escaped[i++]);
    return out + escaped.mid(i);
}

} // namespace

QString IniDocument::serialize() const {
    QString out;
    for (const Section& s : sections_) {
        // Sections are separated by a blank line, and an empty document gives empty text. Values
        // leave "=" unescaped, because the reader splits at the first unescaped "=", and
        // escape_key makes sure that one comes after the key.
        if (!out.isEmpty()) out += u'\n';
        out += u'[' + escape(s.name, QStringLiteral("[]")) + QStringLiteral("]\n");
        for (const Entry& e : s.entries)
            out += escape_key(e.key) + u'=' + escape(e.value, QString()) + u'\n';
    }
    return out;
}

// A linear search that returns the first match. The returned pointer stays valid only until the
// next append to sections_.
IniDocument::Section* IniDocument::findSection(const QString& name) {
    for (Section& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

const IniDocument::Section* IniDocument::findSection(const QString& name) const {
    for (const Section& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}
