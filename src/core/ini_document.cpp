#include "core/ini_document.h"

#include "core/hex_digit.h"

namespace {

// Index of the first "=" that is not escaped, -1 when there is none.
qsizetype unescapedEquals(const QString& line, bool escaped) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (escaped && line[i] == u'\\') {
            ++i;
            continue;
        }
        if (line[i] == u'=') return i;
    }
    return -1;
}

} // namespace

QString IniDocument::escape(const QString& text, const QString& alsoEscape) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if (c == u'\r') {
            out += QStringLiteral("\\r");
        } else if (c.unicode() < 0x20 || alsoEscape.contains(c)) {
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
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
        if (c != u'\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        QChar n = text[++i];
        if (n == u'n') {
            out += u'\n';
        } else if (n == u'r') {
            out += u'\r';
        } else if (n == u'x' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
                   hex_digit_value(text[i + 2]) >= 0) {
            out += QChar(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
            i += 2;
        } else {
            out += n; // "\\" and any other escaped character stand for themselves
        }
    }
    return out;
}

std::optional<IniDocument::ParseError> IniDocument::parse(const QString& text, Mode mode) {
    sections_.clear();
    const bool escaped = mode == Mode::Escaped;
    const QStringList lines = text.split(u'\n');
    Section* current = nullptr;
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(u'\r')) line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#')) continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            QString name = trimmed.mid(1, trimmed.size() - 2);
            if (escaped) name = unescape(name);
            current = findSection(name);
            if (!current) {
                sections_.append(Section{name, {}});
                current = &sections_.last();
            }
            continue;
        }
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

QStringList IniDocument::sections() const {
    QStringList names;
    for (const Section& s : sections_)
        names << s.name;
    return names;
}

QString IniDocument::serialize() const {
    QString out;
    for (const Section& s : sections_) {
        if (!out.isEmpty()) out += u'\n';
        out += u'[' + escape(s.name, QStringLiteral("[]")) + QStringLiteral("]\n");
        for (const Entry& e : s.entries) {
            // A key must not start like a comment or a section, nor contain "=".
            QString key = escape(e.key, QStringLiteral("="));
            if (key.startsWith(u';') || key.startsWith(u'#') || key.startsWith(u'['))
                key = QStringLiteral("\\x%1").arg(key[0].unicode(), 2, 16, QLatin1Char('0')) +
                      key.mid(1);
            out += key + u'=' + escape(e.value, QString()) + u'\n';
        }
    }
    return out;
}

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
