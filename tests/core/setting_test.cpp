/*
 * Checks Setting<T> and Stored<T> against the settings store. A Setting is declared with a key, an
 * optional fixed section and an optional default. It reads a stored text by the rule of its type,
 * or yields a default when the key is missing, and writes the type's stored form. Stored<T> keeps
 * a Setting's value in memory, loads it, writes it on set(), and can pass each value through a fit
 * function. Each test or case makes its own TempEnv, so stored keys start out missing.
 */
#include "core/setting.h"
#include "core/setting_values.h"
#include "core/settings_store.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

const QString kSection = QStringLiteral("Test Class");
// Passed as the default to get_setting, so a missing key can be told apart from any stored text,
// the empty text included.
const QString kMissing = QStringLiteral("<missing>");

// Each stored text read through the setting; nullptr stands for a key that is not stored.
template <typename T>
void expect_reads(const Setting<T>& setting, const std::vector<std::pair<const char*, T>>& cases) {
    for (const auto& [text, expected] : cases) {
        // A fresh environment for each case, so a key stored by one case is missing in the next.
        TempEnv env;
        if (text) save_setting(kSection, setting.key(), QString::fromUtf8(text));
        EXPECT_EQ(setting.read(kSection), expected)
            << setting.key().toStdString() << " stored as '" << (text ? text : "(missing)") << "'";
    }
}

// Gives the stored text as it is, without any type's reading rule.
QString raw(const QString& key) {
    return get_setting(kSection, key, kMissing);
}

} // namespace

TEST(Setting, EachTypeReadsByItsRule) {
    // Only a text that reads as the number 1 is true ("1", " 1.0"). Other numbers, words and the
    // empty text are false. Only a missing key gives the default.
    expect_reads(Setting<bool>{"flag", true}, {{nullptr, true},
                                               {"1", true},
                                               {" 1.0", true},
                                               {"0", false},
                                               {"-1", false},
                                               {"2", false},
                                               {"wahr", false},
                                               {"", false}});
    // The leading number is taken and the rest ignored ("12abc" gives 12). A text with no number
    // gives 0, "&H" marks hex ("&H10" gives 16), and values beyond the 16-bit range are clamped to
    // its ends.
    expect_reads(Setting<qint16>{"int16", -1}, {{nullptr, -1},
                                                {"42", 42},
                                                {" 7 ", 7},
                                                {"12abc", 12},
                                                {"abc", 0},
                                                {"", 0},
                                                {"&H10", 16},
                                                {"99999", 32767},
                                                {"-40000", -32768}});
    expect_reads(Setting<qint32>{"int32", 1000000},
                 {{nullptr, 1000000}, {"abc", 0}, {"2147483648", 2147483647}, {"-3", -3}});
    expect_reads(Setting<qint64>{"int64", 1},
                 {{nullptr, 1}, {"5000000000", 5000000000LL}, {"x", 0}});
    // The unsigned colour type clamps a negative number to 0.
    expect_reads(Setting<quint32>{"colour", 0xFFFFFFu},
                 {{nullptr, 0xFFFFFFu}, {"&HC00000", 0xC00000u}, {"255", 255u}, {"-5", 0u}});
    expect_reads(Setting<QString>{"text", QStringLiteral("dflt")},
                 {{nullptr, QStringLiteral("dflt")},
                  {"", QString()}, // stored empty is not missing
                  {" a b ", QStringLiteral(" a b ")},
                  {"Übertragung", QStringLiteral("Übertragung")}});
}

TEST(Setting, WritesTheStoredFormOfEachType) {
    TempEnv env;
    const Setting<bool> flag{"flag", false};
    const Setting<qint16> int16{"int16", 0};
    const Setting<qint64> int64{"int64", 0};
    const Setting<quint32> colour{"colour", 0};
    const Setting<QString> text{"text", QString()};

    flag.write(kSection, true);
    EXPECT_EQ(raw("flag"), "1");
    flag.write(kSection, false);
    EXPECT_EQ(raw("flag"), "0");
    int16.write(kSection, -5);
    EXPECT_EQ(raw("int16"), "-5");
    int64.write(kSection, 5000000000LL);
    EXPECT_EQ(raw("int64"), "5000000000");
    colour.write(kSection, 0xC00000u);
    // Colours are written in decimal (0xC00000 is 12582912), not in the "&H" form they can be read
    // from.
    EXPECT_EQ(raw("colour"), "12582912");
    text.write(kSection, QStringLiteral(" two\nlines "));
    EXPECT_EQ(raw("text"), " two\nlines ");

    // What was written reads back the same, also from the file.
    reset_settings_stores();
    // Read after the stores were reset, so the values come from the file rather than from memory.
    EXPECT_FALSE(flag.read(kSection));
    EXPECT_EQ(int16.read(kSection), -5);
    EXPECT_EQ(int64.read(kSection), 5000000000LL);
    EXPECT_EQ(colour.read(kSection), 0xC00000u);
    EXPECT_EQ(text.read(kSection), " two\nlines ");
}

TEST(Setting, ReadingAMissingKeyGivesTheDefaultAndWritesNothing) {
    TempEnv env;
    const Setting<bool> declared{"declared", true};
    // Declared without a default, so each use gives its own default.
    const Setting<qint32> computed{"computed"};
    // The section is fixed at declaration, so read() takes no section.
    const Setting<QString> fixed{kSection, "fixed", QStringLiteral("x")};

    EXPECT_TRUE(declared.read(kSection));
    EXPECT_FALSE(declared.read(kSection, false)); // a default given at use wins
    EXPECT_EQ(computed.read(kSection, 77), 77);
    EXPECT_EQ(fixed.read(), "x");
    // text() of a missing key is the default written as the type would store it: true gives "1".
    EXPECT_EQ(declared.text(kSection), "1"); // the default's stored form
    EXPECT_EQ(computed.text(kSection, 77), "77");

    for (const char* key : {"declared", "computed", "fixed"})
        EXPECT_EQ(raw(QString::fromLatin1(key)), kMissing) << key;
    // Reading alone never creates the settings file.
    EXPECT_FALSE(QFile::exists(env.settingsDir() + "/Tavi_Settings.ini"));

    // A stored value is taken over any default; text() gives it unread.
    save_setting(kSection, "computed", " 12abc");
    // read() applies the integer rule to " 12abc" and gets 12, while text() returns the stored
    // text as it is.
    EXPECT_EQ(computed.read(kSection, 77), 12);
    EXPECT_EQ(computed.text(kSection, 77), " 12abc");
}

TEST(Setting, SectionsNumberedKeysAndOptions) {
    TempEnv env;
    // The same declaration serves every instance's section.
    const Setting<qint16> perInstance{"mvarTVInput", -1};
    // The section is given at each call, so one declaration can stand for many sections.
    perInstance.write("Encoder_Class WEBCAM 1", 3);
    EXPECT_EQ(perInstance.read("Encoder_Class WEBCAM 1"), 3);
    EXPECT_EQ(perInstance.read("Encoder_Class WEBCAM 2"), -1);
    EXPECT_EQ(get_setting("Encoder_Class WEBCAM 1", "mvarTVInput", kMissing), "3");

    // A numbered family: stem + n, in the declared section, with the declared default.
    const Setting<QString> name{kSection, "Name", QStringLiteral("none")};
    // numbered(n) appends n to the stem: "Name" and 2 give "Name2". "Name12" is not stored, so the
    // declared default "none" comes back.
    name.numbered(2).write(QStringLiteral("WEBCAM 2"));
    EXPECT_EQ(raw("Name2"), "WEBCAM 2");
    EXPECT_EQ(name.numbered(2).read(), "WEBCAM 2");
    EXPECT_EQ(name.numbered(12).read(), "none");
    EXPECT_EQ(name.numbered(2).key(), "Name2");
    EXPECT_EQ(name.key(), "Name"); // the stem stays as declared
    EXPECT_EQ(raw("Name"), kMissing);

    // "Options" live in the executable's own file, not in the settings file.
    const Setting<bool> option{kOptions, "Show Tips at Startup", true};
    EXPECT_TRUE(option.read());
    option.write(false);
    EXPECT_EQ(get_option("Show Tips at Startup", kMissing), "0");
    EXPECT_EQ(get_setting("Options", "Show Tips at Startup", kMissing), kMissing);
    EXPECT_EQ(option.text(), "0");
    EXPECT_FALSE(option.read());
}

// The strict readers accept only a text that is a whole number, blanks around it allowed. Halves
// round away from zero: 1.5 gives 2 and -2.5 gives -3. Unlike read_int16 they give no value for
// anything out of range, for hex, for trailing text, or for nan and infinities, where the other
// readers would clamp or cut.
TEST(SettingValues, StrictReadingRuleOfTheOptions) {
    struct Case {
        const char* text;
        std::optional<qint16> value;
    };
    const Case cases[] = {
        {"1", 1},
        {" 0 ", 0},
        {"-1", -1},
        {"1.5", 2},
        {"-2.5", -3},
        {"1e3", 1000},
        {"32767", 32767},
        {"-32768", -32768},
        {"32768", std::nullopt},
        {"-32769", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1abc", std::nullopt},
        {"&H1", std::nullopt},
        {"1 0", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_int16_strict(QString::fromUtf8(c.text)), c.value)
            << "text: '" << c.text << "'";
    // The 32-bit form: the same rule over the wider range.
    EXPECT_EQ(read_int32_strict("8081"), 8081);
    EXPECT_EQ(read_int32_strict("2147483647"), 2147483647);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int, so
    // -2147483648 would not be an int expression.
    EXPECT_EQ(read_int32_strict("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(read_int32_strict("2147483648"), std::nullopt);
    // The fraction .4 rounds down to 86400.
    EXPECT_EQ(read_int32_strict("86400.4"), 86400);
    EXPECT_EQ(read_int32_strict("80x"), std::nullopt);
    EXPECT_EQ(read_int32_strict(""), std::nullopt);
}

TEST(Stored, SetKeepsTheValueAndWritesItsStoredForm) {
    TempEnv env;
    const Setting<bool> flag{"flag", true};
    const Setting<qint16> number{"number", 7};
    const Setting<QString> text{"text"};
    const Setting<quint32> colour{kSection, "colour", 0};
    Stored<bool> storedFlag{flag};
    // The second argument is the value held until load() is called.
    Stored<qint16> storedNumber{number, 3};
    Stored<QString> storedText{text};
    Stored<quint32> storedColour{colour};

    // Until loaded the value is the one it was made with; a missing key loads the default.
    EXPECT_EQ(storedNumber.get(), 3);
    storedFlag.load(kSection);
    storedNumber.load(kSection);
    storedText.load(kSection, QStringLiteral("given"));
    // The colour setting has its own section, so load() takes none.
    storedColour.load();
    EXPECT_TRUE(storedFlag);
    EXPECT_EQ(storedNumber.get(), 7);
    EXPECT_EQ(storedText.get(), "given");
    EXPECT_EQ(storedColour.get(), 0u);
    // Loading a missing key takes the default without writing it.
    EXPECT_FALSE(QFile::exists(env.settingsDir() + "/Tavi_Settings.ini")); // loading wrote nothing

    storedFlag.set(kSection, false);
    storedNumber.set(kSection, -5);
    storedText.set(kSection, QStringLiteral(" a b "));
    storedColour.set(0xC00000u);
    EXPECT_FALSE(storedFlag);
    EXPECT_EQ(storedNumber.get(), -5);
    EXPECT_EQ(storedText.get(), " a b ");
    EXPECT_EQ(storedColour.get(), 0xC00000u);
    EXPECT_EQ(raw("flag"), "0");
    EXPECT_EQ(raw("number"), "-5");
    EXPECT_EQ(raw("text"), " a b ");
    EXPECT_EQ(raw("colour"), "12582912");

    // keep changes the value in memory only.
    storedNumber.keep(100);
    EXPECT_EQ(storedNumber.get(), 100);
    EXPECT_EQ(raw("number"), "-5");
    reset_settings_stores();
    storedNumber.load(kSection);
    EXPECT_EQ(storedNumber.get(), -5);
}

TEST(Stored, OwnerWithoutSectionKeepsTheValueInMemoryOnly) {
    TempEnv env;
    const Setting<qint32> limit{"limit", 1};
    Stored<qint32> stored{limit};
    // An empty section stores nothing: the value lives only in the object.
    stored.set(QString(), 42);
    EXPECT_EQ(stored.get(), 42);
    EXPECT_EQ(get_setting(QString(), "limit", kMissing), kMissing);
    EXPECT_FALSE(QFile::exists(env.settingsDir() + "/Tavi_Settings.ini"));
}

TEST(Stored, TheValueIsAssignedBeforeItIsWritten) {
    // A write that fails reports at once (to the Error log in the program); what the report
    // reads of the owner is already the new value.
    TempEnv env;
    // A plain file takes the place of the settings folder, so every write below it fails.
    QDir(env.settingsDir()).removeRecursively();
    QFile blocker(env.settingsDir()); // a file where the settings folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    reset_settings_stores();
    const Setting<qint16> number{"number", 0};
    Stored<qint16> stored{number, 1};
    std::vector<qint16> seen;
    // The reporter captures locals by reference. It is cleared right after the set, so no later
    // report can reach them once the test has ended.
    set_settings_problem_reporter([&](const QString&) { seen.push_back(stored.get()); });
    stored.set(kSection, 2);
    set_settings_problem_reporter({});
    ASSERT_EQ(seen.size(), 1u);
    // The reporter saw 2, so set() assigns the new value before it writes.
    EXPECT_EQ(seen[0], 2);
    EXPECT_EQ(stored.get(), 2);
}

TEST(Stored, AFitNarrowsEveryValueSetOrLoadedButNotTheFile) {
    const Setting<qint32> rate{"rate", 5};
    // The fit raises every negative value to 0.
    const auto not_negative = [](qint32 v) { return std::max<qint32>(0, v); };
    struct Case {
        const char* stored; // nullptr: the key is missing
        qint32 loaded;
        qint32 set;
        qint32 kept;
        const char* written;
    };
    // Traced through the fit: a missing key loads the default 5 and setting 7 keeps and writes 7.
    // A stored "-3" loads as 0 and setting -1 keeps 0. A stored "x" reads as 0, and setting the
    // int32 minimum keeps and writes "0".
    for (const Case& c : std::vector<Case>{{nullptr, 5, 7, 7, "7"},
                                           {"-3", 0, -1, 0, "0"},
                                           {"12", 12, 0, 0, "0"},
                                           {"x", 0, -2147483647 - 1, 0, "0"}}) {
        TempEnv env;
        if (c.stored) save_setting(kSection, "rate", QString::fromUtf8(c.stored));
        // The initial -9 is fitted to 0 at once.
        Stored<qint32> stored{rate, -9, not_negative};
        EXPECT_EQ(stored.get(), 0) << "the initial value is fitted too";
        stored.load(kSection);
        EXPECT_EQ(stored.get(), c.loaded) << (c.stored ? c.stored : "(missing)");
        // Loading leaves the stored text as it was, even where the fit changed the value.
        EXPECT_EQ(raw("rate"), c.stored ? QString::fromUtf8(c.stored) : kMissing);
        stored.set(kSection, c.set);
        EXPECT_EQ(stored.get(), c.kept) << c.set;
        // What is written is the fitted value, not the one passed to set().
        EXPECT_EQ(raw("rate"), QString::fromUtf8(c.written)) << c.set;
    }
}
