/*
 * Tests for the tips support: which language's tips file is picked, how a file's bytes become a
 * list of tips, how a number in [0, 1) picks a tip counted from one, how the show-at-startup
 * choice is stored, and whether the shipped German and English files agree. Each test that touches
 * files or settings first creates a TempEnv, and builds its paths from that environment's root or
 * program folder.
 */
#include "admin/tips.h"

#include "core/languages.h"
#include "core/dialogs.h"
#include "core/settings_store.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <gtest/gtest.h>

TEST(Tips, FileOfTheCurrentLanguageInTheTipFolder) {
    TempEnv env;
    EXPECT_EQ(tips_file("English"), env.programDir() + "/Tip/Tips_English.txt");
    // An empty language name falls back to the German file.
    EXPECT_EQ(tips_file(""), env.programDir() + "/Tip/Tips_Deutsch.txt");

    // Scripted dialogs are installed before any language is loaded, and set_dialogs(nullptr) at
    // the end removes them again.
    ScriptedDialogs answers;
    set_dialogs(&answers);
    QDir().mkpath(env.programDir() + "/Lang");
    write_all(env.programDir() + "/Lang/Deutsch.txt", "[Text]\nT0=Tavi\n");
    write_all(env.programDir() + "/Lang/English.txt", "[Text]\nT0=Tavi\n");
    // With no language loaded, current_tips_file gives the German file, the same one the empty
    // name gives.
    languages().reset();
    EXPECT_EQ(current_tips_file(), env.programDir() + "/Tip/Tips_Deutsch.txt"); // none loaded
    // load_language reads the language from the "Sprache" key of the "Languages" section, so the
    // key must be stored first.
    save_setting("Languages", "Sprache", "English");
    languages().load_language();
    EXPECT_EQ(current_tips_file(), env.programDir() + "/Tip/Tips_English.txt");
    // The reset keeps the loaded English from reaching later tests.
    languages().reset();
    set_dialogs(nullptr);
}

TEST(Tips, ReadsEveryLineAsOneTip) {
    TempEnv env;
    const QString file = env.root() + "/tips.txt";
    struct Case {
        QByteArray content;
        QStringList tips;
    };
    // A final newline is optional, CRLF endings are removed and the empty middle line is kept, a
    // leading UTF-8 byte order mark is dropped, and an empty file still counts as Loaded, with no
    // tips.
    const Case cases[] = {
        {"erster\nzweiter\n", {"erster", "zweiter"}}, {"erster\nzweiter", {"erster", "zweiter"}},
        {"a\r\n\r\nc\r\n", {"a", "", "c"}}, // an empty line is an empty tip
        {"\xEF\xBB\xBFGrüße\n", {"Grüße"}},           {"", {}},
    };
    for (const Case& c : cases) {
        write_all(file, c.content);
        const TipsFileContent read = read_tips_file(file);
        EXPECT_EQ(read.result, TipsFileContent::Result::Loaded) << c.content.constData();
        EXPECT_EQ(read.tips, c.tips) << c.content.constData();
    }

    // An empty path and a path that does not exist both give Missing. A folder exists but cannot
    // be read as a file, so it gives Unreadable together with an error text.
    EXPECT_EQ(read_tips_file("").result, TipsFileContent::Result::Missing);
    EXPECT_EQ(read_tips_file(env.root() + "/none.txt").result, TipsFileContent::Result::Missing);
    const TipsFileContent folder = read_tips_file(env.root());
    EXPECT_EQ(folder.result, TipsFileContent::Result::Unreadable);
    EXPECT_FALSE(folder.error.isEmpty());
}

TEST(Tips, RandomIndexCoversEveryTipFromOne) {
    struct Case {
        int count;
        double r;
        int index;
    };
    // The cases fit index = floor(r × count) + 1: 3 × 0.3333 = 0.9999 gives 1, 3 × 0.34 = 1.02
    // gives 2, 3 × 0.6667 = 2.0001 gives 3, and 20 × 0.05 = 1.0 gives 2. A count of 0 gives 0.
    const Case cases[] = {
        {3, 0.0, 1}, {3, 0.3333, 1},   {3, 0.34, 2}, {3, 0.6667, 3}, {3, 0.999999, 3},
        {1, 0.0, 1}, {1, 0.999999, 1}, {0, 0.5, 0},  {20, 0.05, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(random_tip_index(c.count, c.r), c.index) << c.count << " " << c.r;

    TipList list;
    list.show_random(0.5); // empty: nothing happens
    EXPECT_EQ(list.current(), 0);
    EXPECT_EQ(list.current_text(), QString());
    list.set_tips({"a", "b", "c", "d"});
    // Four tips with r = 0.6 give floor(2.4) + 1 = 3. current() counts from one, so tip 3 is "c".
    list.show_random(0.6);
    EXPECT_EQ(list.current(), 3);
    EXPECT_EQ(list.current_text(), "c");
}

TEST(Tips, ShowAtStartupIsStoredAsTheCheckBoxValueInOptions) {
    TempEnv env;
    // The check box value is stored as "0" or "1". The default "x" of get_option would show if the
    // key were never written.
    store_show_tips_at_startup(false);
    EXPECT_EQ(get_option("Show Tips at Startup", "x"), "0");
    store_show_tips_at_startup(true);
    EXPECT_EQ(get_option("Show Tips at Startup", "x"), "1");
    // The option is not written to the Options section that get_setting reads, so that key keeps
    // its default.
    EXPECT_EQ(get_setting("Options", "Show Tips at Startup", "none"), "none");
}

// The shipped tips: the same tips in German and English, one per line, none empty.
TEST(Tips, ShippedFilesMatchLineForLine) {
    // TAVI_SOURCE_DIR points the test at the data files in the source tree instead of a TempEnv.
    const QString folder = QStringLiteral(TAVI_SOURCE_DIR) + "/data/Tip/";
    QList<QStringList> files;
    for (const char* language : {"Deutsch", "English"}) {
        const QString path = folder + "Tips_" + language + ".txt";
        const QByteArray bytes = read_all(path);
        // Decoding with a fresh UTF-8 decoder catches invalid bytes, and the CR check requires
        // plain LF line ends.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(bytes);
        EXPECT_FALSE(utf8.hasError()) << language;
        EXPECT_FALSE(bytes.contains('\r')) << language;
        const TipsFileContent read = read_tips_file(path);
        ASSERT_EQ(read.result, TipsFileContent::Result::Loaded) << language;
        for (const QString& tip : read.tips) {
            EXPECT_FALSE(tip.trimmed().isEmpty()) << language;
            EXPECT_LE(tip.size(), 320) << tip.toStdString(); // fits the tip label
        }
        files << read.tips;
    }
    // Each language must have 15 to 25 tips, and the two languages must have the same count.
    EXPECT_GE(files[0].size(), 15);
    EXPECT_LE(files[0].size(), 25);
    EXPECT_EQ(files[0].size(), files[1].size());
}
