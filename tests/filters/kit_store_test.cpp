// The kit store: values as texts under their keys in kit.ini, read back as numbers, and the
// running filters bound to their keys.

#include "filter_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The filter key the tests store under. Subkeys are formed by appending "\\name".
const QString kRoot = QStringLiteral("SOFTWARE\\MontiVision\\TextOverlayWME1\\Settings");

class KitStoreTest : public FilterFixture {};

} // namespace

// write_kit_value returns 0 on success. Each case gets its own name (V0, V1, …) so the cases
// cannot overwrite one another.
TEST_F(KitStoreTest, ValuesAreStoredAsTextsByTheirType) {
    const struct {
        QVariant value;
        const char* stored;
    } cases[] = {
        {QVariant::fromValue(qint16(15)), "15"},
        {QVariant::fromValue(qint16(-3)), "-3"},
        {QVariant(300), "300"},
        {QVariant(QStringLiteral("Arial")), "Arial"},
        {QVariant(QStringLiteral("")), ""},
        {QVariant(true), "1"},
        {QVariant(false), "0"},
    };
    int i = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("V%1").arg(i++);
        EXPECT_EQ(write_kit_value(kRoot, name, c.value), 0);
        // Booleans are stored as "1"/"0" and qint16 as its decimal text. An empty string is stored
        // as an empty text, which differs from a missing value.
        EXPECT_EQ(kit(kRoot, name), QString::fromUtf8(c.stored)) << name.toStdString();
    }
    // Other types are not stored.
    EXPECT_NE(write_kit_value(kRoot, "D", 1.5), 0);
    EXPECT_NE(write_kit_value(kRoot, "L", QVariant::fromValue(qint64(5))), 0);
    EXPECT_EQ(kit(kRoot, "D"), "<none>");
    EXPECT_EQ(kit(kRoot, "L"), "<none>");
}

TEST_F(KitStoreTest, ReadingGivesTheNumberOrTheDefault) {
    write_kit_value(kRoot, "One", QStringLiteral("1"));
    write_kit_value(kRoot, "Text", QStringLiteral("Tavicam"));
    write_kit_value(kRoot, "Decimal", QStringLiteral("0.02"));
    write_kit_value(kRoot, "Big", 123456);
    EXPECT_EQ(read_kit_value(kRoot, "One", 0), 1);
    // Stored text that is not a whole number reads as 0, not as the default. Only a missing value
    // or a missing key falls back to the default.
    EXPECT_EQ(read_kit_value(kRoot, "Text", 7), 0);
    EXPECT_EQ(read_kit_value(kRoot, "Decimal", 7), 0);
    EXPECT_EQ(read_kit_value(kRoot, "Big", 7), 123456);
    // A text default is converted like stored text, so "12" gives 12.
    EXPECT_EQ(read_kit_value(kRoot, "Missing", QStringLiteral("0")), 0);
    EXPECT_EQ(read_kit_value(kRoot, "Missing", QStringLiteral("12")), 12);
    EXPECT_EQ(read_kit_value(kRoot, "Missing", 7), 7);
    EXPECT_EQ(read_kit_value(QStringLiteral("SOFTWARE\\Nowhere"), "One", 5), 5);
}

TEST_F(KitStoreTest, TheFileIsPrivateHoldsOneSectionPerKeyAndIsReadBack) {
    write_kit_value(kRoot, "Text", QStringLiteral("Tavicam Tavi"));
    write_kit_value(kRoot + "\\BackgroundColor", "Blue", 255);
    const QString path = kit_store_path();
    EXPECT_EQ(path, env_.settingsDir() + "/kit.ini");
    // 0x0077 masks Qt's group and other permission bits, so only the owner may have access to the
    // file.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0) << "group or others may read it";
    // The pattern with QDir::Hidden also catches hidden leftovers that start with the file's name.
    EXPECT_EQ(QDir(env_.settingsDir()).entryList({"kit.ini*"}, QDir::Files | QDir::Hidden),
              QStringList{"kit.ini"}); // no temporary file left behind

    reset_kit_store(); // as at the next start
    // After the reset, these values can only come from the file on disk, which proves both
    // sections were written.
    EXPECT_EQ(kit(kRoot, "Text"), "Tavicam Tavi");
    EXPECT_EQ(read_kit_value(kRoot + "\\BackgroundColor", "Blue", 0), 255);
}

TEST_F(KitStoreTest, ABoundFilterGetsItsValuesAtOnceAndEveryValueWrittenLater) {
    write_kit_value(kRoot, "Text", QStringLiteral("Tavi"));
    write_kit_value(kRoot + "\\BackgroundColor", "Blue", 255);
    write_kit_value(kRoot + "\\Regions\\0", "Percent", QStringLiteral("0.5"));
    // "…SettingsX" shares the filter key's text prefix. It is not delivered, so keys are matched
    // on whole backslash-separated parts.
    write_kit_value(kRoot + "X", "Other", 1); // a neighbour key, not below the filter's
    write_kit_value(QStringLiteral("SOFTWARE\\MontiVision\\GrabberWME1\\Settings"), "Path",
                    QStringLiteral("/tmp"));

    auto filter = std::make_shared<RecordingFilter>();
    // Binding delivers one map of every value below the key. Names are relative to the key, with
    // subkey parts joined by backslashes.
    bind_kit_filter(kRoot, filter);
    ASSERT_EQ(filter->configured.size(), 1);
    EXPECT_EQ(filter->configured[0], (QVariantMap{{"Text", "Tavi"},
                                                  {"BackgroundColor\\Blue", "255"},
                                                  {"Regions\\0\\Percent", "0.5"}}));

    write_kit_value(kRoot + "\\ForegroundColor", "Red", 12);
    write_kit_value(kRoot, "Text", QStringLiteral("Tavi")); // unchanged, still passed on
    write_kit_value(kRoot + "X", "Other", 2);
    // Each later write below the key is delivered as its own one-entry map, and the neighbour key
    // is skipped. That gives 1 initial map + 2 updates = 3.
    ASSERT_EQ(filter->configured.size(), 3);
    EXPECT_EQ(filter->configured[1], (QVariantMap{{"ForegroundColor\\Red", "12"}}));
    EXPECT_EQ(filter->configured[2], (QVariantMap{{"Text", "Tavi"}}));
    EXPECT_EQ(kit_filter(kRoot), filter);

    // After unbinding, writes are no longer delivered and kit_filter finds no filter for the key.
    unbind_kit_filter(kRoot);
    write_kit_value(kRoot, "Text", QStringLiteral("weg"));
    EXPECT_EQ(filter->configured.size(), 3);
    EXPECT_EQ(kit_filter(kRoot), nullptr);
}

TEST_F(KitStoreTest, WhatAFilterSetsItselfIsWhatReadingAnswers) {
    write_kit_value(kRoot, "Record", QStringLiteral("0"));
    auto filter = std::make_shared<RecordingFilter>();
    bind_kit_filter(kRoot, filter);
    // Values the bound filter sets itself (outs) take precedence over the stored "0" when read,
    // and reach subkeys as well.
    filter->outs = {{"Record", "1"}, {"Regions\\0\\Seen", "3"}};
    EXPECT_EQ(read_kit_value(kRoot, "Record", 0), 1);
    EXPECT_EQ(kit(kRoot + "\\Regions\\0", "Seen"), "3");
    reset_kit_store(); // it reached the file
    EXPECT_EQ(kit(kRoot, "Record"), "1");

    bind_kit_filter(kRoot, filter);
    filter->outs = {{"Record", "0"}};
    // The default 5 is not used because the filter's own "0" answers the read.
    EXPECT_EQ(read_kit_value(kRoot, "Record", 5), 0);
}

TEST_F(KitStoreTest, AFileThatCannotBeWrittenIsADebugLineAndTheFilterStillGetsTheValue) {
    auto filter = std::make_shared<RecordingFilter>();
    bind_kit_filter(kRoot, filter);
    // The settings folder cannot be made: a file stands in its place.
    QDir().mkpath(env_.configDir());
    // Replacing the settings folder with a plain file makes creating the folder fail, so the store
    // cannot be written.
    QDir(env_.settingsDir()).removeRecursively();
    QFile blocker(env_.settingsDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_NE(write_kit_value(kRoot, "Text", QStringLiteral("live")), 0);
    EXPECT_TRUE(has_line(debug_log(), "Filter kit", "Can't write to registry."));
    // Delivery to the bound filter does not depend on the file write succeeding.
    EXPECT_EQ(filter->merged().value("Text").toString(), "live");
    EXPECT_EQ(read_kit_value(kRoot, "FontSize", 15), 15); // reading never fails
}
