/*
 * Tests the language loader, which reads text files from a "Lang" folder under the program
 * directory. The loader lists those files as a menu and keeps numbered texts, captions, a
 * placeholder and date and time forms. It switches languages through a stored setting. The fixture
 * resets the shared languages() object and installs scripted dialogs around each test, so loaded
 * texts and asked boxes from one test never reach the next. The last two tests read the shipped
 * files from the source tree and check that both languages hold every used text with the same
 * placeholders.
 */
#include "core/languages.h"

#include "core/dialogs.h"
#include "core/settings_store.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The temporary environment supplies the program directory that holds the Lang folder, and
// dialogs_ records every message box the loader asks, so tests can compare its text and icon.
class LanguagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // languages() is one shared object, so without this reset a previous test's texts and
        // current language would answer the calls made here.
        languages().reset();
        // Only the address of dialogs_ is handed over, so TearDown clears it before the fixture
        // member is destroyed.
        set_dialogs(&dialogs_);
        lang_ = env_.programDir() + "/Lang";
        QDir().mkpath(lang_);
    }
    void TearDown() override {
        set_dialogs(nullptr);
        languages().reset();
    }
    // Raw bytes are written, so each test controls line ends, quoting and junk lines exactly as
    // the reader will meet them.
    void write_lang(const QString& name, const QByteArray& content) {
        write_all(lang_ + "/" + name, content);
    }

    TempEnv env_;
    ScriptedDialogs dialogs_;
    QString lang_;
};

// It has a leading comment line, quoted values whose edge blanks must survive, a value holding
// "=", entries at the last slot (T299) and past it (T300), and a line without "=" that the reader
// must skip.
const QByteArray kDeutsch = "\xEF\xBB\xBF; comment line\n"
                            "[Text]\n"
                            "T0=Tavi\n"
                            "T3=Die Sprache wurde auf\n"
                            "T4=umgestellt.\n"
                            "T53=\"Der Ordner \"\n"
                            "T54 = \" wurde angelegt.\"  \n"
                            "T99=Grüße = Gruß\n"
                            "T299=Das letzte\n"
                            "T300=zu weit\n"
                            "this line is no entry\n"
                            "[Interna]\n"
                            "Platzhalter=<keine>\n"
                            "T_Encoder=Encoder\n"
                            "T_Router_Check=Router Check\n";

// It lacks T53, which lets the switch test show that a reload replaces the old texts instead of
// merging with them.
const QByteArray kEnglish = "[Text]\nT3=Language switched to\nT4=.\n"
                            "[Interna]\nPlatzhalter=<none>\nT_Encoder=Encoder (en)\n";

} // namespace

// With no stored choice the loader picks Deutsch, and readme.md is not listed, so only the two
// .txt files become entries, named without their extension.
TEST_F(LanguagesTest, LoadsTextsCaptionsAndMenuOfTheDefaultLanguage) {
    write_lang("Deutsch.txt", kDeutsch);
    write_lang("English.txt", kEnglish);
    write_lang("readme.md", "not a language");
    const LanguageMenu menu = languages().load_language();

    EXPECT_FALSE(menu.folder_missing);
    EXPECT_EQ(menu.current, "Deutsch");
    ASSERT_EQ(menu.entries.size(), 2);
    EXPECT_EQ(menu.entries[0].name, "Deutsch");
    EXPECT_TRUE(menu.entries[0].checked);
    EXPECT_EQ(menu.entries[1].name, "English");
    EXPECT_FALSE(menu.entries[1].checked);

    EXPECT_EQ(languages().text(0), "Tavi");
    // T54 has blanks around "=" and after its closing quote, and all of these are dropped while
    // the quoted inner blank stays.
    EXPECT_EQ(languages().text(53), "Der Ordner "); // quotes keep the blank
    EXPECT_EQ(languages().text(54), " wurde angelegt.");
    EXPECT_EQ(languages().text(99), QString::fromUtf8("Grüße = Gruß"));
    // Numbers with no entry, such as 1 and 100, give an empty string, and so does any number
    // outside the table.
    EXPECT_EQ(languages().text(1), "");
    EXPECT_EQ(languages().text(100), "");
    EXPECT_EQ(languages().text(299), "Das letzte");
    EXPECT_EQ(languages().text(300), ""); // past the table
    EXPECT_EQ(languages().text(-1), "");
    EXPECT_EQ(languages().platzhalter(), "<keine>");
    EXPECT_EQ(languages().caption(LangCaption::T_Encoder), "Encoder");
    EXPECT_EQ(languages().caption(LangCaption::T_Router_Check), "Router Check");
    // A caption missing from [Interna] is empty rather than its key.
    EXPECT_EQ(languages().caption(LangCaption::T_Grabber), "");
    EXPECT_TRUE(dialogs_.asked().isEmpty());
}

// Of a 1500-character value only the first 1023 characters are kept.
TEST_F(LanguagesTest, ValuesAreCutAt1023Characters) {
    write_lang("Deutsch.txt", "[Text]\nT1=" + QByteArray(1500, 'x') + "\n");
    languages().load_language();
    EXPECT_EQ(languages().text(1), QString(1023, 'x'));
}

// Keys are matched with case, so "platzhalter" misses, and a missing section or a missing file
// gives an empty string instead of an error.
TEST_F(LanguagesTest, ReadLanguageValueIsEmptyWhenAnythingIsMissing) {
    write_lang("Deutsch.txt", kDeutsch);
    const QString file = lang_ + "/Deutsch.txt";
    EXPECT_EQ(read_language_value(file, "Interna", "Platzhalter"), "<keine>");
    EXPECT_EQ(read_language_value(file, "Interna", "platzhalter"), "");
    EXPECT_EQ(read_language_value(file, "Nope", "Platzhalter"), "");
    EXPECT_EQ(read_language_value(lang_ + "/Missing.txt", "Interna", "Platzhalter"), "");
}

// Eleven files, Lang00 to Lang10, are written, and the menu stops after ten, so Lang10 is left
// out.
TEST_F(LanguagesTest, OnlyTheFirstTenLanguageFilesAreListed) {
    for (int i = 0; i < 11; ++i)
        write_lang(QStringLiteral("Lang%1.txt").arg(i, 2, 10, QLatin1Char('0')), kEnglish);
    const LanguageMenu menu = languages().load_language();
    ASSERT_EQ(menu.entries.size(), 10);
    EXPECT_EQ(menu.entries.first().name, "Lang00");
    EXPECT_EQ(menu.entries.last().name, "Lang09");
    for (const auto& e : menu.entries)
        EXPECT_FALSE(e.checked); // "Deutsch" has no file
    // No text is loaded because the default language has no file, even though every listed file
    // defines T3.
    EXPECT_EQ(languages().text(3), "");
}

// Without the folder the load reports folder_missing and asks exactly one error box with this
// fixed text, and every text slot stays empty.
TEST_F(LanguagesTest, MissingLangFolderShowsTheFatalErrorAndKeepsTextsEmpty) {
    QDir(lang_).removeRecursively();
    const LanguageMenu menu = languages().load_language();
    EXPECT_TRUE(menu.folder_missing);
    EXPECT_TRUE(menu.entries.isEmpty());
    ASSERT_EQ(dialogs_.asked().size(), 1);
    EXPECT_EQ(dialogs_.asked()[0].text, "Fatal Error !!!!\r\nNo Language Files in Folder 'Lang' !");
    EXPECT_EQ(dialogs_.asked()[0].icon, MsgIcon::Error);
    for (int n = 0; n < Languages::kTextCount; ++n)
        EXPECT_EQ(languages().text(n), "");
}

// A later load that finds no folder leaves the texts from the earlier load in place.
TEST_F(LanguagesTest, MissingFolderLaterKeepsTheLoadedTexts) {
    write_lang("Deutsch.txt", kDeutsch);
    languages().load_language();
    QDir(lang_).removeRecursively();
    languages().load_language();
    EXPECT_EQ(languages().text(0), "Tavi");
}

// Index 1 is the second menu entry, English. The switch stores it under Languages/Sprache,
// reloads, and builds the message from the new T3, the name in quotes and T4: "Language switched
// to" + " 'English' " + "." gives "Language switched to 'English' .".
TEST_F(LanguagesTest, SwitchStoresTheLanguageReloadsAndBuildsTheMessage) {
    write_lang("Deutsch.txt", kDeutsch);
    write_lang("English.txt", kEnglish);
    languages().load_language();

    const LanguageSwitch result = languages().switch_language(1);
    EXPECT_TRUE(result.switched);
    EXPECT_EQ(get_setting("Languages", "Sprache", ""), "English");
    EXPECT_EQ(languages().current_language(), "English");
    EXPECT_EQ(result.menu.current, "English");
    EXPECT_FALSE(result.menu.entries[0].checked);
    EXPECT_TRUE(result.menu.entries[1].checked);
    EXPECT_EQ(result.message, "Language switched to 'English' .");
    EXPECT_EQ(languages().platzhalter(), "<none>");
    EXPECT_EQ(languages().text(53), ""); // English has no T53: replaced, not kept

    // No menu entry has index 5, so nothing is switched and the current language stays.
    const LanguageSwitch none = languages().switch_language(5);
    EXPECT_FALSE(none.switched);
    EXPECT_EQ(languages().current_language(), "English");

    // The stored choice survives a restart.
    reset_settings_stores();
    // Settings are reread from disk and the loader is cleared, so the next load must take its
    // choice from the stored setting.
    languages().reset();
    EXPECT_EQ(languages().load_language().current, "English");
}

// Slots from 100 up to kTextCount - 1 are filled from the file like the others.
TEST_F(LanguagesTest, TextsOfOurOwnGoBeyondT99AndFillTheirPlaceholders) {
    write_lang("Deutsch.txt", "[Text]\nT100=Port %1 ist belegt, %2 wird genommen.\n"
                              "T299=letzter\nT300=zu weit\n");
    languages().load_language();
    EXPECT_EQ(languages().text(299), "letzter");
    EXPECT_EQ(languages().text(Languages::kTextCount), "");
    // language_text puts its arguments in for %1 and %2 in order and takes numbers as well as
    // strings, so 8079 and "8078" give the sentence shown.
    EXPECT_EQ(language_text(100, 8079, QStringLiteral("8078")),
              "Port 8079 ist belegt, 8078 wird genommen.");
    // A value that holds a placeholder itself is put in as it is.
    EXPECT_EQ(language_text(100, QStringLiteral("%2"), QStringLiteral("x")),
              "Port %2 ist belegt, x wird genommen.");
    // A missing text still says something: its number and the values.
    EXPECT_EQ(language_text(101, QStringLiteral("a"), 7), "T101 a 7");
    // With no arguments a missing text gives only its key.
    EXPECT_EQ(language_text(102), "T102");
}

TEST_F(LanguagesTest, DatesAndTimesInTheFormOfTheLanguage) {
    const QDateTime moment(QDate(2026, 12, 13), QTime(9, 5, 7));
    // Without a form in the file: the German one, the language of the design.
    write_lang("Deutsch.txt", kDeutsch);
    // Only English sets its own date and time forms, so Deutsch falls back to the German form.
    write_lang("English.txt", "[Interna]\nDateFormat=dd/MM/yyyy\nTimeFormat=h:mm:ss ap\n");
    languages().load_language();
    EXPECT_EQ(languages().date_text(moment.date()), "13.12.2026");
    EXPECT_EQ(languages().date_time_text(moment), "13.12.2026 09:05:07");
    languages().switch_language(1);
    // The date and time forms are joined with a blank: "dd/MM/yyyy h:mm:ss ap" gives the hour 9
    // without a leading zero and "am".
    EXPECT_EQ(languages().date_time_text(moment), "13/12/2026 9:05:07 am");
    EXPECT_EQ(languages().date_time_format(), "dd/MM/yyyy h:mm:ss ap");
}

// The shipped files carry every text the program uses and every caption, in both languages.
TEST(ShippedLanguageFiles, HoldEveryUsedTextAndCaption) {
    // Each of these numbers must have a non-empty text in both shipped files.
    const int used[] = {0,  3,  4,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                        20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
                        38, 39, 40, 41, 42, 43, 44, 45, 46, 49, 50, 51, 52, 53, 54, 55, 56,
                        57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73,
                        75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 99, 136};
    for (const char* language : {"Deutsch", "English"}) {
        // The shipped files are read from the source tree, not from the temporary program
        // directory of the fixture tests.
        const QString file = QStringLiteral(TAVI_SOURCE_DIR "/data/Lang/%1.txt").arg(language);
        ASSERT_TRUE(QFile::exists(file)) << language;
        const IniDocument doc = read_language_file(file);
        for (int n : used)
            EXPECT_FALSE(language_value(doc, "Text", QStringLiteral("T%1").arg(n)).isEmpty())
                << language << " T" << n;
        // Every caption is checked by walking LangCaption by number from 0 up to kLangCaptionCount
        // - 1.
        for (int c = 0; c < kLangCaptionCount; ++c) {
            const QString key = Languages::caption_key(static_cast<LangCaption>(c));
            EXPECT_FALSE(language_value(doc, "Interna", key).isEmpty())
                << language << " " << key.toStdString();
        }
        EXPECT_FALSE(language_value(doc, "Interna", "Platzhalter").isEmpty()) << language;
        EXPECT_FALSE(language_value(doc, "Interna", "DateFormat").isEmpty()) << language;
        EXPECT_FALSE(language_value(doc, "Interna", "TimeFormat").isEmpty()) << language;
    }
}

// A text added to one language is added to the other: both files number the same texts,
// and a text's placeholders are the same in both.
TEST(ShippedLanguageFiles, NumberTheSameTextsWithTheSamePlaceholders) {
    const IniDocument de =
        read_language_file(QStringLiteral(TAVI_SOURCE_DIR "/data/Lang/Deutsch.txt"));
    const IniDocument en =
        read_language_file(QStringLiteral(TAVI_SOURCE_DIR "/data/Lang/English.txt"));
    // Both key lists are sorted, so the order of lines in a file does not matter, but a key
    // present in only one file fails the test.
    QStringList deKeys = de.keys("Text");
    QStringList enKeys = en.keys("Text");
    deKeys.sort();
    enKeys.sort();
    EXPECT_EQ(deKeys, enKeys);
    // The pattern matches a percent sign followed by one digit from 1 to 9, the placeholders that
    // language_text fills.
    const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    for (const QString& key : deKeys) {
        // The placeholders are collected and sorted, so their order may differ between languages,
        // while a missing or extra one (duplicates count) makes the lists differ.
        const auto found = [&](const IniDocument& doc) {
            QStringList all;
            auto it = placeholder.globalMatch(language_value(doc, "Text", key));
            while (it.hasNext())
                all << it.next().captured();
            all.sort();
            return all;
        };
        EXPECT_EQ(found(de), found(en)) << key.toStdString();
        // mid(1) strips the "T", and the number must stay below kTextCount, because text() gives
        // nothing for any slot past the table.
        EXPECT_LT(key.mid(1).toInt(), Languages::kTextCount) << key.toStdString();
    }
}
