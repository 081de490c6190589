/*
 * Tests Allgemeines_Class with a temporary environment, scripted dialogs and the test logs. It
 * covers the three options read from and stored in the settings, and the autostart desktop entry
 * being written, rewritten and removed under the config folder. It also covers errors when that
 * path is blocked, quoting of the program path in the Exec line, and the start of marked encoders
 * under the busy pointer. Where desktop-file-validate is installed, it checks each written entry
 * independently.
 */
#include "admin/allgemeines_class.h"

#include "admin/autostart_entry.h"
#include "core/busy_pointer.h"
#include "core/dialogs.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "support/log_lines.h"
#include "support/temp_env.h"
#include "webcam/encoder_class.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const QString kSection = QStringLiteral("Allgemeines Class");

class AllgemeinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_dialogs(&answers);
        start_logs_for_test();
    }
    void TearDown() override {
        // Clears the busy-pointer hook, whose lambda in the encoder test refers to a local list,
        // so later code does not append to a list that is gone.
        set_busy_pointer_handler({});
        set_dialogs(nullptr);
    }

    QString entryPath() const { return env.configDir() + "/autostart/tavi.desktop"; }

    TempEnv env;
    ScriptedDialogs answers;
};

// desktop-file-validate (desktop-file-utils) as an independent reader of the entry.
void expect_valid_desktop_entry(const QString& path) {
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    // Without the validator on the PATH the check is skipped, not failed.
    if (validator.isEmpty()) return;
    QProcess p;
    p.start(validator, {path});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    // The streamed message above is built only on failure, so on success the output is still
    // unread here. Empty output means not even a hint.
    EXPECT_TRUE(p.readAll().trimmed().isEmpty()); // not even a hint
}

} // namespace

// Defaults are tooltips on and both autostart options off.
TEST_F(AllgemeinesTest, InitReadsTheOptionsWithTheirDefaultsAndSettersStore) {
    Allgemeines_Class a;
    a.init_Allgemeines();
    EXPECT_TRUE(a.Tooltips());
    EXPECT_FALSE(a.autostart());
    EXPECT_FALSE(a.autostart_min());
    EXPECT_EQ(log_lines(debug_log(), kSection),
              (QStringList{"Start init_Allgemeines Class", "Ende init_Allgemeines Class"}));
    EXPECT_EQ(log_lines(status_log(), kSection),
              QStringList{"Initialisieren Allgemeines Class ..."});

    a.setTooltips(false);
    a.setAutostart(true);
    a.setAutostart_min(true);
    EXPECT_EQ(get_setting(kSection, "mvarTooltips", "?"), "0");
    EXPECT_EQ(get_setting(kSection, "mvarautostart", "?"), "1");
    EXPECT_EQ(get_setting(kSection, "mvarautostart_min", "?"), "1");

    // Any stored value other than 1, here "x", turns an option off on the next init.
    save_setting(kSection, "mvarTooltips", "x"); // not 1: off
    Allgemeines_Class b;
    b.init_Allgemeines();
    EXPECT_FALSE(b.Tooltips());
    EXPECT_TRUE(b.autostart());
    EXPECT_TRUE(b.autostart_min());
}

TEST_F(AllgemeinesTest, AutostartEntryIsWrittenWithMinAndRemovedWhenOff) {
    PanelRecorder panel;
    Allgemeines_Class a;
    a.write_autostart(true, true);
    const QString program = env.programDir() + "/tavi";
    // The entry quotes the program path and appends -min when started minimised.
    EXPECT_EQ(QString::fromUtf8(read_all(entryPath())),
              "[Desktop Entry]\nType=Application\nName=TC Tavi\nExec=\"" + program +
                  "\" -min\nTerminal=false\n");
    expect_valid_desktop_entry(entryPath());
    EXPECT_EQ(log_lines(status_log(), kSection),
              QStringList{"Autostart als Programm eingeschalten..."});
    EXPECT_TRUE(panel.clearedAfter("Autostart als Programm eingeschalten..."));

    a.write_autostart(true, false); // rewritten in place
    // Without -min, the Exec line ends right after the quoted path.
    EXPECT_TRUE(read_all(entryPath()).contains("Exec=\"" + program.toUtf8() + "\"\n"));

    a.write_autostart(false, true);
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_EQ(log_lines(status_log(), kSection).last(), "Autostart als Programm ausgeschalten...");
    // Removing an entry that does not exist logs no error.
    a.write_autostart(false, false); // nothing to remove is no failure
    EXPECT_TRUE(error_log().entries().isEmpty());
    // Four calls give four end lines, so each call finished, the no-op removal included.
    EXPECT_EQ(log_lines(debug_log(), kSection).count("Ende write_autostart"), 4);
}

TEST_F(AllgemeinesTest, AutostartEntryThatCannotBeWrittenOrRemovedIsAnError) {
    Allgemeines_Class a;
    // A file where the autostart folder should be: nothing can be written below it.
    write_all(env.configDir() + "/autostart", "in the way");
    a.write_autostart(true, false);
    // The failure gives exactly one error line, no success status and no end line.
    ASSERT_EQ(log_lines(error_log(), kSection + " / write_autostart").size(), 1);
    EXPECT_TRUE(log_lines(status_log(), kSection).isEmpty()); // no success reported
    EXPECT_FALSE(log_lines(debug_log(), kSection).contains("Ende write_autostart"));

    // A folder with content where the entry should be: it cannot be removed.
    QFile::remove(env.configDir() + "/autostart");
    // A directory with content at the entry's own path cannot be removed, which gives the second
    // error line.
    QDir().mkpath(entryPath() + "/inside");
    a.write_autostart(false, false);
    EXPECT_EQ(log_lines(error_log(), kSection + " / write_autostart").size(), 2);
    EXPECT_TRUE(log_lines(status_log(), kSection).isEmpty());
}

TEST(AutostartExec, ProgramPathIsQuotedForTheExecLine) {
    struct Case {
        QString program;
        bool minimised;
        QString exec;
    };
    // Inside the double quotes, a quote, $, backquote and backslash each get a backslash before
    // them, and % is doubled. Other shell characters such as ; & | stay as they are, so
    // back\slash/100% becomes back\\slash/100%%.
    const Case cases[] = {
        {"/opt/tavi/tavi", false, "\"/opt/tavi/tavi\""},
        {"/opt/tavi/tavi", true, "\"/opt/tavi/tavi\" -min"},
        {"/home/a b/Tavi Cam/tavi", true, "\"/home/a b/Tavi Cam/tavi\" -min"},
        {"/x/\"q\"/$HOME/`id`/tavi", false, "\"/x/\\\"q\\\"/\\$HOME/\\`id\\`/tavi\""},
        {"/x/back\\slash/100%/tavi", false, "\"/x/back\\\\slash/100%%/tavi\""},
        {"/x/it's;&|<>~*?#()/tavi", false, "\"/x/it's;&|<>~*?#()/tavi\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(autostart_exec(c.program, c.minimised), c.exec) << c.program.toStdString();
    // The file's own escaping doubles the quoting's backslash once more.
    EXPECT_TRUE(
        autostart_entry_content("/x/a\\b/tavi", false).contains("Exec=\"/x/a\\\\\\\\b/tavi\"\n"));
}

TEST_F(AllgemeinesTest, EntryForAProgramFolderWithAwkwardCharactersStaysValid) {
    // A program folder with blanks, $, quotes, % and parentheses, handed over through TAVI_HOME,
    // must still give an entry the validator accepts, with no error line.
    const QString folder = env.root() + "/Web Cam $1 \"x\" 100% (a&b)";
    QDir().mkpath(folder);
    qputenv("TAVI_HOME", folder.toUtf8());
    PanelRecorder panel;
    Allgemeines_Class a;
    a.write_autostart(true, true);
    expect_valid_desktop_entry(entryPath());
    EXPECT_TRUE(error_log().entries().isEmpty());
}

TEST_F(AllgemeinesTest, CheckAutostartStartsTheMarkedEncodersInOrder) {
    std::vector<std::unique_ptr<Encoder_Class>> owned;
    QList<Encoder_Class*> encoders;
    // Three encoders are set up, and only the second is not marked for autostart.
    for (auto [name, on] :
         {std::pair{"WEBCAM 1", true}, std::pair{"WEBCAM 2", false}, std::pair{"GARTEN", true}}) {
        owned.push_back(std::make_unique<Encoder_Class>());
        owned.back()->WebcamName = name;
        owned.back()->setAutostart(on);
        encoders << owned.back().get();
    }
    QList<bool> pointer;
    set_busy_pointer_handler([&](bool busy) { pointer << busy; });

    PanelRecorder panel;
    Allgemeines_Class a;
    QStringList started;
    // The start hook is replaced so no encoder really starts. It records each name and checks that
    // the hourglass is on during each start.
    a.encoder_autostart = [&](Encoder_Class* e) {
        started << e->WebcamName;
        EXPECT_EQ(pointer, QList<bool>{true}); // hourglass while it starts
    };
    a.Check_autostart(encoders);
    EXPECT_EQ(started, (QStringList{"WEBCAM 1", "GARTEN"}));
    EXPECT_EQ(log_lines(status_log(), kSection),
              (QStringList{"Autostart Encoder WEBCAM 1", "Autostart Encoder GARTEN"}));
    // The pointer is set busy once before the first start and released once after the last.
    EXPECT_EQ(pointer, (QList<bool>{true, false}));
    EXPECT_TRUE(panel.clearedAfter("Autostart Encoder GARTEN"));
    EXPECT_EQ(log_lines(debug_log(), kSection),
              (QStringList{"Start Check_autostart", "Ende Check_autostart"}));

    // Nothing marked: no hourglass at all.
    pointer.clear();
    // With no marked encoder, the pointer is never touched.
    a.Check_autostart({owned[1].get()});
    EXPECT_TRUE(pointer.isEmpty());
}
