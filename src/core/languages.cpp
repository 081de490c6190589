/*
 * Loads the current language's file from the Lang folder into a table of numbered texts, the
 * navigation captions, the placeholder, the locale and the date and time formats, and builds the
 * language menu from the folder's files. load_language reads the stored language name, lists the
 * files sorted by name, parses the current file once through read_language_file and reads every
 * value through language_value. switch_language depends on the menu kept by the last load: it
 * stores the chosen name and loads again. Each load replaces the one Qt translator installed by
 * the previous load.
 */
#include "core/languages.h"

#include "core/dialogs.h"
#include "core/setting.h"
#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// language_value cuts longer values here; a 1500-character value keeps its first 1023 characters.
constexpr int kMaxValueLength = 1023;

// Indexed by the LangCaption enumerator's value (caption_key, load_language), so the order must
// follow the enum's.
const char* const kCaptionKeys[kLangCaptionCount] = {
    "T_Encoder",      "T_Vorschau",       "T_Konfiguration", "T_Statistik",      "T_WebClient",
    "T_Konferenz",    "T_Grabber",        "T_Allgemeines",   "T_Administration", "T_Chat_Server",
    "T_Chat_Client",  "T_Netzwerk",       "T_Web_Chat",      "T_Einstellungen",  "T_Profil_Config",
    "T_Opti_Config",  "T_Treiber_Config", "T_Online_Update", "T_LogConfig",      "T_System_Check",
    "T_Router_Check",
};

// Used when the language file has no DateFormat or TimeFormat, and by reset.
const QString kDefaultDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kDefaultTimeFormat = QStringLiteral("HH:mm:ss");

const Setting<QString> kLanguage{QStringLiteral("Languages"), "Sprache", QStringLiteral("Deutsch")};

QString lang_folder() {
    return shipped_path(QStringLiteral("Lang"));
}

// A profile file skips lines that are neither a section nor an entry; the document parser
// stops at them, so they are left out before parsing.
QString profile_lines_only(const QString& text) {
    // A line is kept when it is blank, a ';' or '#' comment, a "[...]" section header or holds
    // '='; "Hallo" alone is dropped, "T5=Hallo" is kept. The untrimmed line is kept.
    QStringList kept;
    for (const QString& line : text.split(u'\n')) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#') ||
            (t.startsWith(u'[') && t.endsWith(u']')) || line.contains(u'='))
            kept << line;
    }
    return kept.join(u'\n');
}

// The locale of Qt's own texts for a language without a "Locale" entry.
QString default_locale(const QString& language) {
    // Compared without case, so "english" also gives "en"; an unknown name gives "" and no Qt
    // translation is installed.
    static const QList<std::pair<QString, QString>> known = {
        {QStringLiteral("Deutsch"), QStringLiteral("de")},
        {QStringLiteral("English"), QStringLiteral("en")},
        {QStringLiteral("Français"), QStringLiteral("fr")},
        {QStringLiteral("Español"), QStringLiteral("es")},
        {QStringLiteral("Italiano"), QStringLiteral("it")},
        {QStringLiteral("Nederlands"), QStringLiteral("nl")},
        {QStringLiteral("Polski"), QStringLiteral("pl")},
        {QStringLiteral("Português"), QStringLiteral("pt")},
    };
    for (const auto& [name, locale] : known)
        if (name.compare(language, Qt::CaseInsensitive) == 0) return locale;
    return QString();
}

// Qt's own texts (the buttons of message and input boxes, the file dialog) in the language
// of the program, from the translations the system installed for Qt. English needs none.
void install_qt_translation(const QString& locale) {
    // The one translator this function installed; it is removed before the next, so switching
    // languages never stacks translators.
    static QTranslator* installed = nullptr;
    if (!QCoreApplication::instance()) return;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    // The old translator is already gone here, so an English or unknown locale leaves Qt's
    // built-in texts.
    if (locale.isEmpty() || locale.startsWith(QStringLiteral("en"))) return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Looks for a file such as "qt_de.qm" in Qt's translation folder; a failed load deletes the
    // translator and installs nothing.
    if (translator->load(QLocale(locale), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        installed = translator;
    } else {
        delete translator;
    }
}

} // namespace

IniDocument read_language_file(const QString& file) {
    IniDocument doc;
    QFile f(file);
    // An unreadable file gives an empty document, so every value read from it is "".
    if (!f.open(QIODevice::ReadOnly)) return doc;
    QString text = QString::fromUtf8(f.readAll());
    // A UTF-8 byte order mark would otherwise stick to the first line and spoil its section
    // header.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    doc.parse(profile_lines_only(text), IniDocument::Mode::Raw);
    return doc;
}

QString language_value(const IniDocument& doc, const QString& section, const QString& key) {
    QString value = doc.value(section, key).value_or(QString()).trimmed();
    // "\"Der Ordner \"" becomes "Der Ordner " with its blank; a lone '"' (size 1) stays as it is.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value.left(kMaxValueLength);
}

QString read_language_value(const QString& file, const QString& section, const QString& key) {
    return language_value(read_language_file(file), section, key);
}

Languages& Languages::instance() {
    static Languages the;
    return the;
}

QString Languages::caption_key(LangCaption c) {
    // No range check: c must be one of the enumerators.
    return QString::fromLatin1(kCaptionKeys[static_cast<int>(c)]);
}

QString Languages::language_file() const {
    // With no language loaded yet, current_ is empty and the path ends in "/.txt".
    return lang_folder() + u'/' + current_ + QStringLiteral(".txt");
}

QString Languages::text(int n) const {
    return n >= 0 && n < kTextCount ? texts_[n] : QString();
}

QString Languages::caption(LangCaption c) const {
    return captions_[static_cast<int>(c)];
}

// QDate's and QDateTime's own toString(format) write names of months and days in English
// whatever the locale; the forms of the language files use numbers.
QString Languages::date_text(const QDate& date) const {
    return date.toString(dateFormat_);
}

QString Languages::date_time_text(const QDateTime& moment) const {
    return moment.toString(date_time_format());
}

void Languages::reset() {
    current_.clear();
    texts_ = QStringList(kTextCount);
    captions_ = {};
    platzhalter_.clear();
    locale_.clear();
    dateFormat_ = kDefaultDateFormat;
    timeFormat_ = kDefaultTimeFormat;
    menu_ = LanguageMenu();
}

LanguageMenu Languages::load_language() {
    LanguageMenu menu;
    const QDir folder(lang_folder());
    // menu_ is stored with no entries, so every later switch_language index is rejected; texts,
    // captions and formats stay as they were.
    if (!folder.exists()) {
        menu.folder_missing = true;
        menu_ = menu;
        dialogs().message(
            QStringLiteral("Fatal Error !!!!\r\nNo Language Files in Folder 'Lang' !"),
            QStringLiteral("Tavi"), MsgIcon::Error);
        return menu;
    }

    // Read before the listing so that the current file's entry can be checked.
    current_ = kLanguage.read();
    menu.current = current_;

    // Sorted by name so that the menu does not depend on the file system's order.
    const QStringList files =
        folder.entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& file : files) {
        // Files after the tenth in name order are left out of the menu.
        if (menu.entries.size() >= LanguageMenu::kMaxEntries) break;
        const QString name = file.left(file.size() - 4);
        // Exact, case-sensitive comparison with the stored name.
        menu.entries.append({name, name == current_});
    }
    menu_ = menu;

    // A stored name without a file gives an empty document: every text and caption becomes "" and
    // the formats fall back to their defaults.
    const IniDocument doc = read_language_file(language_file());
    for (int n = 0; n < kTextCount; ++n)
        texts_[n] = language_value(doc, QStringLiteral("Text"), u'T' + QString::number(n));
    const QString interna = QStringLiteral("Interna");
    for (int c = 0; c < kLangCaptionCount; ++c)
        captions_[c] = language_value(doc, interna, QString::fromLatin1(kCaptionKeys[c]));
    platzhalter_ = language_value(doc, interna, QStringLiteral("Platzhalter"));
    locale_ = language_value(doc, interna, QStringLiteral("Locale"));
    // For example a file named "English.txt" without a Locale entry gets "en".
    if (locale_.isEmpty()) locale_ = default_locale(current_);
    dateFormat_ = language_value(doc, interna, QStringLiteral("DateFormat"));
    if (dateFormat_.isEmpty()) dateFormat_ = kDefaultDateFormat;
    timeFormat_ = language_value(doc, interna, QStringLiteral("TimeFormat"));
    if (timeFormat_.isEmpty()) timeFormat_ = kDefaultTimeFormat;
    install_qt_translation(locale_);
    return menu;
}

// k indexes the menu of the last load; before any load the menu is empty and every k is rejected.
LanguageSwitch Languages::switch_language(int k) {
    LanguageSwitch result;
    if (k < 0 || k >= menu_.entries.size()) {
        result.menu = menu_;
        return result;
    }
    const QString name = menu_.entries[k].name;
    // Written before load_language, which reads the language from this setting.
    kLanguage.write(name);
    result.menu = load_language();
    result.switched = true;
    // Built after the reload, so T3 and T4 come from the new language.
    result.message = text(3) + QStringLiteral(" '") + name + QStringLiteral("' ") + text(4);
    return result;
}
