#pragma once

#include "core/ini_document.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// Translation: the language files in "Lang" of the program folder, one per language
// ("Lang/<name>.txt", UTF-8, sections and keys as in a profile file):
//
//   [Text]      T0 ... T99            numbered message texts of the design
//               T100 ... T299         numbered texts of our own; they may hold the
//                                     placeholders %1, %2, ... for QString::arg
//   [Interna]   Platzhalter, T_...    placeholder of lists, navigation captions
//               Locale                the language of Qt's own texts ("de"; by the file
//                                     name for the known languages when missing)
//               DateFormat,           how dates and times are written (QDateTime format
//               TimeFormat            strings; "dd.MM.yyyy" and "HH:mm:ss" when missing),
//                                     whatever the system's locale is
//   [<window>]  t_/c_/i_<control><index>  texts of one window (see translate_window)
//
// A value is read as a profile file reads it: blanks around it are dropped, one pair of
// enclosing double quotes is removed (so "Der Ordner " keeps its blank), and at most
// 1023 characters are kept.
//
// Thread contract: GUI thread only.

// The named captions of section "Interna"; the enumerator names are the keys.
enum class LangCaption {
    T_Encoder,
    T_Vorschau,
    T_Konfiguration,
    T_Statistik,
    T_WebClient,
    T_Konferenz,
    T_Grabber,
    T_Allgemeines,
    T_Administration,
    T_Chat_Server,
    T_Chat_Client,
    T_Netzwerk,
    T_Web_Chat,
    T_Einstellungen,
    T_Profil_Config,
    T_Opti_Config,
    T_Treiber_Config,
    T_Online_Update,
    T_LogConfig,
    T_System_Check,
    T_Router_Check,
};
inline constexpr int kLangCaptionCount = 21;

// What the main window shows in its language menu after a load.
struct LanguageMenu {
    bool folder_missing = false; // no "Lang" folder: hide the menu
    QString current;             // the menu's caption: the current language name
    struct Entry {
        QString name;
        bool checked = false;
    };
    QList<Entry> entries; // at most kMaxEntries, in file-name order
    static constexpr int kMaxEntries = 10;
};

// Result of a switch from the language menu: the new menu and the information message.
struct LanguageSwitch {
    bool switched = false;
    LanguageMenu menu;
    QString message; // T3 + " '" + name + "' " + T4 of the new language
};

class Languages {
public:
    static constexpr int kTextCount = 300;

    // The one instance of the program.
    static Languages& instance();

    // Loads the current language (the stored language setting, by default German):
    // menu entries, text table and captions. A missing "Lang" folder shows the fatal
    // error box (dialogs()) and keeps texts and captions as they were.
    LanguageMenu load_language();
    // Switches to menu entry k of the last load: stores it as the language and loads it.
    // An index outside the menu changes nothing (switched = false).
    LanguageSwitch switch_language(int k);

    QString current_language() const { return current_; }
    // "<program folder>/Lang/<current language>.txt"
    QString language_file() const;
    // Text n of the table, "" when missing or out of range.
    QString text(int n) const;
    QString caption(LangCaption c) const;
    // The placeholder entry used in lists ("Platzhalter" of "Interna").
    QString platzhalter() const { return platzhalter_; }
    // The locale of the current language ("de", "en", "" when unknown). Loading a
    // language also loads Qt's own texts for it, where the system has them.
    QString locale() const { return locale_; }
    static QString caption_key(LangCaption c);

    // Dates and times in the forms of the current language (DateFormat, TimeFormat).
    QString date_format() const { return dateFormat_; }
    QString time_format() const { return timeFormat_; }
    QString date_time_format() const { return dateFormat_ + u' ' + timeFormat_; }
    QString date_text(const QDate& date) const;
    QString date_time_text(const QDateTime& moment) const;

    // Drops everything loaded (tests).
    void reset();

private:
    Languages() = default;

    QString current_;
    QStringList texts_ = QStringList(kTextCount);
    std::array<QString, kLangCaptionCount> captions_;
    QString platzhalter_;
    QString locale_;
    QString dateFormat_ = QStringLiteral("dd.MM.yyyy");
    QString timeFormat_ = QStringLiteral("HH:mm:ss");
    LanguageMenu menu_;
};

inline Languages& languages() {
    return Languages::instance();
}

namespace language_detail {
inline QString value_text(const QString& v) {
    return v;
}
inline QString value_text(const char* v) {
    return QString::fromUtf8(v);
}
inline QString value_text(qint64 v) {
    return QString::number(v);
}
inline QString value_text(int v) {
    return QString::number(v);
}
} // namespace language_detail

// Text n of the current language with its placeholders %1, %2, ... filled in one pass (a
// value holding "%1" stays as it is). A text the language file lacks gives "T<n>" and the
// values, so that a message is never empty.
template <typename... Values> QString language_text(int n, const Values&... values) {
    QString text = languages().text(n);
    if (text.isEmpty()) {
        text = u'T' + QString::number(n);
        for (int k = 1; k <= int(sizeof...(Values)); ++k)
            text += QStringLiteral(" %") + QString::number(k);
    }
    if constexpr (sizeof...(Values) == 0)
        return text;
    else
        return text.arg(language_detail::value_text(values)...);
}

// The value of key in section of a language file, "" when missing or unreadable.
QString read_language_value(const QString& file, const QString& section, const QString& key);

// A language file parsed once, for many look-ups (translate_window). An unreadable file
// gives an empty document.
IniDocument read_language_file(const QString& file);
// A value of a parsed language file under the reading rule above, "" when missing.
QString language_value(const IniDocument& doc, const QString& section, const QString& key);
