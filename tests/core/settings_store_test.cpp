/*
 * Checks the text reading rules for flags, numbers and colours, and SettingsStore, which keeps
 * ini-style settings files in the settings folder. It covers defaults and empty values, a round
 * trip of awkward text, removal of keys, and options kept in a file named after the executable. It
 * also covers saves that reach the disk at once, corrupt files moved aside, and write failures
 * reported once. Finally it covers a save cut short by a full disk, which leaves the old file
 * whole, and owner-only permissions. reset_settings_stores() drops the stores kept in memory so
 * the next read comes from disk.
 */
#include "core/setting_values.h"
#include "core/settings_store.h"
#include "support/file_size_limit.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

TEST(SettingValues, FlagReadingRule) {
    struct Case {
        const char* text;
        bool flag;
    };
    // A flag is true when the leading number after blanks equals 1, whatever follows: "1abc" is
    // true and "0.5" false. "&H1" is hex 1 and so true.
    const Case cases[] = {{"1", true},     {" 1", true}, {"1.0", true},  {"  1.00", true},
                          {"1abc", true},  {"2", false}, {"-1", false},  {"", false},
                          {"wahr", false}, {"0", false}, {"0.5", false}, {"&H1", true}};
    for (const Case& c : cases)
        EXPECT_EQ(read_flag(QString::fromUtf8(c.text)), c.flag) << "text: '" << c.text << "'";
}

TEST(SettingValues, NumbersAndColours) {
    EXPECT_EQ(read_int32(QStringLiteral("8079")), 8079);
    EXPECT_EQ(read_int32(QStringLiteral(" 1000000 ")), 1000000);
    EXPECT_EQ(read_int32(QStringLiteral("12abc")), 12);
    EXPECT_EQ(read_int32(QStringLiteral("abc")), 0);
    EXPECT_EQ(read_int32(QStringLiteral("-42")), -42);
    // Exponents count ("1e3" is 1000), "&O" marks octal ("&O17" is 15), and "&H"/"&h" mark hex in
    // either case.
    EXPECT_EQ(read_int32(QStringLiteral("1e3")), 1000);
    EXPECT_EQ(read_int16(QStringLiteral("99999")), 32767); // clamped to the width
    EXPECT_EQ(read_int64(QStringLiteral("5000000000")), 5000000000LL);
    EXPECT_EQ(read_colour(QStringLiteral("&HFFFFFF")), 16777215u);
    EXPECT_EQ(read_colour(QStringLiteral("&hc00000")), 0xC00000u);
    EXPECT_EQ(read_colour(QStringLiteral("16777215")), 16777215u);
    EXPECT_EQ(read_int32(QStringLiteral("&O17")), 15);
}

TEST(SettingsStore, DefaultsAndEmptyValues) {
    TempEnv env;
    EXPECT_EQ(get_setting("Nowhere", "mvarX", "dflt"), "dflt");
    save_setting("Controller_Class", "Name1", "WEBCAM 1");
    EXPECT_EQ(get_setting("Controller_Class", "Name2", "none"), "none");
    save_setting("Controller_Class", "Name1", "");
    // An empty stored value is returned as stored, not replaced by the default.
    EXPECT_EQ(get_setting("Controller_Class", "Name1", "default"), "");
}

TEST(SettingsStore, RoundTripThroughTheFile) {
    TempEnv env;
    // The values hold leading and trailing blanks, line breaks of both kinds, backslashes, ini
    // delimiters (=, ;, #, brackets), non-ASCII letters and a tab. Each must come back from the
    // file unchanged.
    const QString tricky[] = {
        QStringLiteral(" 1"),
        QStringLiteral("trailing blank "),
        QStringLiteral("line one\nline two\r\nline three"),
        QStringLiteral("back\\slash \\n not a break"),
        QStringLiteral("a=b=c ; # [x]"),
        QStringLiteral("Übertragung – ISDN 64 Kbit"),
        QStringLiteral("tab\there"),
    };
    int n = 0;
    for (const QString& v : tricky)
        save_setting("Encoder_Class WEBCAM 1", QStringLiteral("mvarKey%1").arg(n++), v);
    // Section and key names with brackets, an equals sign or a leading semicolon must also
    // survive.
    save_setting("[odd] section", "key = with equals", "v");
    save_setting("Controller_Class", "; not a comment", "w");
    save_option("Show Tips at Startup", "0");

    reset_settings_stores(); // read everything back from disk
    n = 0;
    for (const QString& v : tricky)
        EXPECT_EQ(get_setting("Encoder_Class WEBCAM 1", QStringLiteral("mvarKey%1").arg(n++), "?"),
                  v);
    EXPECT_EQ(get_setting("[odd] section", "key = with equals", "?"), "v");
    EXPECT_EQ(get_setting("Controller_Class", "; not a comment", "?"), "w");
    EXPECT_EQ(get_option("Show Tips at Startup", "1"), "0");

    // Sections and keys stand verbatim in the file, blanks included.
    const QByteArray file = read_all(env.settingsDir() + "/Tavi_Settings.ini");
    EXPECT_TRUE(file.contains("[Encoder_Class WEBCAM 1]\n"));
    // A leading blank is written directly after '=' with no quoting.
    EXPECT_TRUE(file.contains("\nmvarKey0= 1\n"));
}

TEST(SettingsStore, RemovingAKeyTakesItOffTheDisk) {
    TempEnv env;
    save_setting("WebClient_Class WEBCAM 1", "mvarFTPpass", "geheim");
    save_setting("WebClient_Class WEBCAM 1", "mvarFTPuser", "anna");
    remove_setting("WebClient_Class WEBCAM 1", "mvarFTPpass");
    // Removing a key or section that is not there changes nothing.
    remove_setting("WebClient_Class WEBCAM 1", "mvarMissing"); // nothing there: no harm
    remove_setting("No Section", "mvarFTPpass");

    EXPECT_EQ(get_setting("WebClient_Class WEBCAM 1", "mvarFTPpass", "none"), "none");
    const QByteArray file = read_all(env.settingsDir() + "/Tavi_Settings.ini");
    // The removed value is gone from the file itself, not only from memory.
    EXPECT_FALSE(file.contains("geheim"));
    EXPECT_TRUE(file.contains("mvarFTPuser=anna"));
    reset_settings_stores();
    EXPECT_EQ(get_setting("WebClient_Class WEBCAM 1", "mvarFTPpass", "none"), "none");
    EXPECT_EQ(get_setting("WebClient_Class WEBCAM 1", "mvarFTPuser", "none"), "anna");
}

TEST(SettingsStore, OptionsLiveUnderTheExecutableName) {
    TempEnv env;
    save_option("Beeper", "0");
    save_setting("Languages", "Sprache", "English");
    EXPECT_EQ(get_setting("Options", "Beeper", "none"), "none");
    // Settings and options each go to their own file: the options file holds no "Languages"
    // section.
    EXPECT_EQ(settings_store(executable_app_name()).get_setting("Languages", "Sprache", "none"),
              "none");
    EXPECT_TRUE(QFile::exists(env.settingsDir() + "/" + executable_app_name() + ".ini"));
    EXPECT_TRUE(QFile::exists(env.settingsDir() + "/Tavi_Settings.ini"));
}

TEST(SettingsStore, EverySaveReachesTheDisk) {
    TempEnv env;
    save_setting("Allgemeines Class", "mvarTooltips", "1");
    // A second store opened on the same folder reads the saved value at once, so the save did not
    // wait in memory.
    SettingsStore other(env.settingsDir(), "Tavi_Settings"); // a second reader sees it at once
    EXPECT_EQ(other.get_setting("Allgemeines Class", "mvarTooltips", ""), "1");
    // No temporary files are left behind.
    EXPECT_EQ(QDir(env.settingsDir()).entryList(QDir::Files).size(), 1);
}

TEST(SettingsStore, CorruptFileIsKeptAsideAndDefaultsUsed) {
    TempEnv env;
    QDir().mkpath(env.settingsDir());
    const QByteArray garbage("[Controller_Class]\nCount=2\nthis line is no setting\n");
    write_all(env.settingsDir() + "/Tavi_Settings.ini", garbage);

    SettingsStore& store = settings_store();
    EXPECT_EQ(store.get_setting("Controller_Class", "Count", "0"), "0");
    // takeProblems() hands over the problems kept for this store; one names the bad line.
    const QStringList problems = store.takeProblems();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("line 3"));

    // The corrupt file is renamed with a ".broken-" suffix, and its bytes are kept unchanged.
    const QStringList aside = QDir(env.settingsDir()).entryList({"Tavi_Settings.ini.broken-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(read_all(env.settingsDir() + "/" + aside[0]), garbage);

    // The store works on: a new file is written, the broken one stays untouched.
    store.save_setting("Controller_Class", "Count", "1");
    EXPECT_EQ(read_all(env.settingsDir() + "/" + aside[0]), garbage);
    EXPECT_TRUE(read_all(env.settingsDir() + "/Tavi_Settings.ini").contains("Count=1"));
}

TEST(SettingsStore, BinaryFileCountsAsCorrupt) {
    TempEnv env;
    QDir().mkpath(env.settingsDir());
    // Bytes that are not valid UTF-8 make the file count as corrupt, like a malformed line.
    write_all(env.settingsDir() + "/Tavi_Settings.ini", QByteArray("[a]\nb=\xff\xfe\x00", 8));
    EXPECT_EQ(get_setting("a", "b", "dflt"), "dflt");
    EXPECT_EQ(settings_store().takeProblems().size(), 1);
}

TEST(SettingsStore, WriteFailuresAreReportedOnceAndTheValueIsKept) {
    TempEnv env;
    // The settings "folder" is a file: nothing can be written below it.
    const QString blocked = env.root() + "/blocked";
    write_all(blocked, "not a folder");
    QStringList reported;
    set_settings_problem_reporter([&](const QString& p) { reported << p; });
    // The store's folder lies below a regular file, so it cannot be created.
    SettingsStore store(blocked + "/tavi", "Tavi_Settings");
    store.save_setting("Allgemeines Class", "mvarTooltips", "1");
    store.save_setting("Allgemeines Class", "mvarautostart", "0");
    set_settings_problem_reporter({});
    // Two saves hit the same failure, yet it is reported only once.
    ASSERT_EQ(reported.size(), 1); // the same failure is not repeated at every save
    EXPECT_TRUE(reported[0].contains("cannot be created"));
    // The program goes on with the value it set.
    EXPECT_EQ(store.get_setting("Allgemeines Class", "mvarTooltips", ""), "1");
    // A problem given to the reporter is not also kept for takeProblems().
    EXPECT_TRUE(store.takeProblems().isEmpty()); // reported, not kept
}

// A full disk in the middle of a save: the settings file keeps its whole earlier content (a
// cut file would lose every setting after the cut at the next start).
TEST(SettingsStore, ASaveThatTheDiskCutsShortLeavesTheOldFileWhole) {
    TempEnv env;
    QStringList reported;
    set_settings_problem_reporter([&](const QString& p) { reported << p; });
    SettingsStore store(env.settingsDir(), "Tavi_Settings");
    // Forty long entries push the file past 1200 bytes, beyond the 1024-byte limit applied below,
    // so the rewrite cannot be completed.
    for (int i = 0; i < 40; ++i)
        store.save_setting("Controller_Class", QStringLiteral("Name%1").arg(i),
                           QStringLiteral("WEBCAM WITH A LONG NAME %1").arg(i));
    const QString file = env.settingsDir() + "/Tavi_Settings.ini";
    const QByteArray before = read_all(file);
    ASSERT_GT(before.size(), 1200);
    {
        // The block confines the 1024-byte limit to this one save.
        FileSizeLimit full(1024);
        store.save_setting("Controller_Class", "Count", "4");
    }
    set_settings_problem_reporter({});
    EXPECT_EQ(read_all(file), before);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains("cannot be written")) << reported[0].toStdString();
    // Hidden files are listed too, so a dot-named temporary file would also show up here.
    EXPECT_EQ(QDir(env.settingsDir()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Tavi_Settings.ini"}); // no temporary file left behind
    // The value stays in effect and reaches the disk with the next save that fits.
    EXPECT_EQ(store.get_setting("Controller_Class", "Count", ""), "4");
    // Each save rewrites the whole file from memory, so it also carries the earlier Count=4.
    store.save_setting("Controller_Class", "Name1", "HOF");
    EXPECT_TRUE(read_all(file).contains("Count=4"));
}

namespace {
int mode_of(const QString& path) {
    struct stat st {};
    // Returns the permission bits, or -1 when stat fails.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The usual umask, under which files come out readable by everyone unless made private.
class OpenUmask {
public:
    // With umask 022, new files come out as 0644 and folders as 0755 unless the store sets their
    // modes itself. The destructor restores the earlier mask.
    OpenUmask() : old_(::umask(022)) {}
    ~OpenUmask() { ::umask(old_); }

private:
    mode_t old_;
};
} // namespace

// The settings hold the administration password's hash: nobody but the owner may read them.
TEST(SettingsStore, FolderAndFilesAreTheOwnersAlone) {
    OpenUmask umask;
    TempEnv env;
    save_setting("Admin Class", "mvarAdminPasswort", "$argon2id$...");
    save_option("Beeper", "0");
    // The folder is 0700 and both files are 0600.
    EXPECT_EQ(mode_of(env.settingsDir()), 0700);
    EXPECT_EQ(mode_of(env.settingsDir() + "/Tavi_Settings.ini"), 0600);
    EXPECT_EQ(mode_of(env.settingsDir() + "/" + executable_app_name() + ".ini"), 0600);

    // A rewrite does not take over the looser mode of the file it replaces.
    const QString file = env.settingsDir() + "/Tavi_Settings.ini";
    ::chmod(QFile::encodeName(file).constData(), 0644);
    // The file was loosened to 0644. This save rewrites it as 0600 again.
    save_setting("Admin Class", "mvarProtected0", "1");
    EXPECT_EQ(mode_of(file), 0600);
    EXPECT_TRUE(read_all(file).contains("mvarProtected0=1"));
}

TEST(SettingsStore, FilesLeftReadableByOthersAreTightenedWhenOpened) {
    OpenUmask umask;
    TempEnv env;
    const QString folder = env.settingsDir();
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    write_all(folder + "/Tavi_Settings.ini", "[Admin Class]\nmvarAdminPasswort=x\n");
    write_all(folder + "/tavi.ini", "[Options]\nkaputt\n");
    ::chmod(QFile::encodeName(folder + "/Tavi_Settings.ini").constData(), 0644);
    ::chmod(QFile::encodeName(folder + "/tavi.ini").constData(), 0644);

    SettingsStore good(folder, "Tavi_Settings");
    EXPECT_EQ(good.get_setting("Admin Class", "mvarAdminPasswort", ""), "x");
    // Opening a store tightens an existing folder from 0755 to 0700 and its file from 0644 to
    // 0600.
    EXPECT_EQ(mode_of(folder), 0700);
    EXPECT_EQ(mode_of(folder + "/Tavi_Settings.ini"), 0600);

    // A broken file kept aside may hold secrets as well.
    SettingsStore broken(folder, "tavi");
    const QStringList aside = QDir(folder).entryList({"tavi.ini.broken-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(mode_of(folder + "/" + aside[0]), 0600);
}
