#pragma once

#include <QList>
#include <QString>

#include <optional>

// A sections-and-keys text file held in memory, in file order:
//
//   [section name]
//   key=value
//
// Used by the settings store (escaped mode) and for language files (raw mode).
//
// Raw mode reads values as they stand (everything after the first "="). Escaped mode
// additionally decodes "\\", "\n", "\r", "\xHH" and "\uHHHH" in sections, keys and values,
// so any text can be stored; serialize() writes escaped mode. Section and key lookups are
// exact (case-sensitive); blanks inside names are ordinary characters, and a value keeps
// its leading and trailing blanks.
//
// serialize() writes any section name, key and value so that parse() gives it back: control
// characters, "\" and unpaired surrogates are escaped everywhere, "[" and "]" in section
// names, "=" in keys, and a key's leading white space and a ";", "#" or "[" at its start
// (where the reader would see a blank, a comment or a section). Other characters, blanks
// inside and at the end of names included, are written as they stand, so files written
// before "\uHHHH" existed read as before.
class IniDocument {
public:
    enum class Mode { Raw, Escaped };

    struct ParseError {
        int line = 0;
        QString reason;
    };

    // Parses text. On a line that is neither blank, a comment (";" or "#"), a "[section]"
    // nor "key=value", parsing stops with an error (the lines before it are kept).
    std::optional<ParseError> parse(const QString& text, Mode mode);

    std::optional<QString> value(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    // Removes the key (its section stays, also when it becomes empty); false when it was
    // not there.
    bool removeValue(const QString& section, const QString& key);

    QStringList sections() const;
    // The keys of a section in file order (empty when there is no such section).
    QStringList keys(const QString& section) const;
    // The escaped-mode text of the whole document, one "\n"-ended line each.
    QString serialize() const;

    static QString escape(const QString& text, const QString& alsoEscape);
    static QString unescape(const QString& text);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;

    QList<Section> sections_;
};
