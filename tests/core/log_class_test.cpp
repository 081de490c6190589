/*
 * Tests Log_Class, the named logs whose settings live in the settings store. init_log reads a
 * log's defaults and creates the logs folder. write_line sends a line to the log file, the shared
 * MessagePanel, the in-memory entry list and, where Show_Errors or the Error log asks for it, a
 * message box. A file that grows past its byte limit is archived as a zip. Several tests call
 * reset_settings_stores and build a second log, to prove that setters store at once and that
 * stored values are checked when a log loads.
 */
#include "core/dialogs.h"
#include "core/log_class.h"
#include "core/log_file.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "support/temp_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary environment, and answers records every message box instead of
// showing it.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override { set_dialogs(&answers); }
    // The dialogs pointer is cleared before answers is destroyed with the fixture.
    void TearDown() override { set_dialogs(nullptr); }

    QString logsDir() const { return env.programDir() + "/logs"; }

    TempEnv env;
    ScriptedDialogs answers;
};

} // namespace

// The three names get different defaults: the Debug log is off, the Error log shows errors, and
// the Status log is limited to 1000000 bytes.
TEST_F(LogTest, InitReadsDefaultsAndCreatesTheFolders) {
    Log_Class err, dbg, st;
    err.init_log("Error_Logfile");
    dbg.init_log("Debug_Logfile");
    st.init_log("Status_Logfile");
    EXPECT_EQ(st.Filename(), logsDir() + "/Status_Logfile.log");
    EXPECT_TRUE(QDir(logsDir()).exists());
    EXPECT_TRUE(st.mitloggen());
    EXPECT_TRUE(err.mitloggen());
    EXPECT_FALSE(dbg.mitloggen());
    EXPECT_TRUE(err.Show_Errors());
    EXPECT_FALSE(st.Show_Errors());
    EXPECT_TRUE(st.Begrenzung());
    EXPECT_EQ(st.BegrenzungBytes(), 1000000);
    // mitloggen is written back at init.
    EXPECT_EQ(get_setting("Debug_Logfile", "mvar_mitloggen", "?"), "0");
}

TEST_F(LogTest, LineFormatInTheFileForEachDelimiter) {
    Log_Class log;
    log.init_log("Status_Logfile");
    const QDateTime when(QDate(2026, 12, 12), QTime(23, 59, 59));
    // log_line joins time stamp, source and text with tabs, with the date as dd.MM.yyyy and the
    // time as hh:mm:ss.
    EXPECT_EQ(log_line("Tavi", "Hallo", when), "12.12.2026 23:59:59\tTavi\tHallo");

    struct Case {
        int delimiter;
        QByteArray expected;
    };
    // append_to_file puts the line in quotes, ends it with CRLF and turns its tabs into the
    // delimiter: 0 gives a tab, 1 a comma, 2 a semicolon, and an unknown value such as 7 gives a
    // tab again.
    const Case cases[] = {{0, "\"12.12.2026 23:59:59\tTavi\ta\tb\"\r\n"},
                          {1, "\"12.12.2026 23:59:59,Tavi,a,b\"\r\n"},
                          {2, "\"12.12.2026 23:59:59;Tavi;a;b\"\r\n"},
                          {7, "\"12.12.2026 23:59:59\tTavi\ta\tb\"\r\n"}};
    for (const Case& c : cases) {
        const QString path = env.root() + QStringLiteral("/d%1.log").arg(c.delimiter);
        // The false and 0 arguments write without a byte limit, so only the delimiter changes
        // between the cases.
        append_to_file(path, log_line("Tavi", "a\tb", when), false, 0, c.delimiter);
        EXPECT_EQ(read_all(path), c.expected) << "delimiter " << c.delimiter;
    }
}

TEST_F(LogTest, WriteLineReachesFilePanelAndList) {
    Log_Class log;
    log.init_log("Status_Logfile");
    // The file and the panel keep the whole text, but the list entry is cut at the first tab.
    log.write_line("Tavi", "Zeile mit\tTab und Ümlaut");
    const QByteArray file = read_all(log.Filename());
    EXPECT_TRUE(file.endsWith("\tTavi\tZeile mit\tTab und Ümlaut\"\r\n"));
    EXPECT_EQ(MessagePanel::instance().text(), "Zeile mit\tTab und Ümlaut");
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_EQ(log.entries()[0].source, "Tavi");
    EXPECT_EQ(log.entries()[0].text, "Zeile mit"); // the tab cuts the list entry
    // Only the panel is emptied; the file and the list keep the line.
    log.clear_statuspanel();
    EXPECT_EQ(MessagePanel::instance().text(), "");
}

// With mitloggen off there is no file, no entry and no panel change, yet the Error log still asks
// its box, whose text is the log name, " / ", the source, a blank line and the text.
TEST_F(LogTest, SwitchedOffLogStillShowsItsMessageBox) {
    Log_Class log;
    log.init_log("Error_Logfile");
    log.set_mitloggen(false);
    MessagePanel::instance().setText("unchanged");
    log.write_line("ControllerClass / Build", "kaputt");
    EXPECT_FALSE(QFile::exists(log.Filename()));
    EXPECT_TRUE(log.entries().isEmpty());
    EXPECT_EQ(MessagePanel::instance().text(), "unchanged");
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0].icon, MsgIcon::Error);
    EXPECT_EQ(answers.asked()[0].text, "Error_Logfile / ControllerClass / Build\r\n\r\nkaputt");

    // A Status log with Show_Errors set asks its box with the Information icon instead.
    Log_Class st;
    st.init_log("Status_Logfile");
    st.set_Show_Errors(true);
    st.write_line("Tavi", "info");
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_EQ(answers.asked()[1].icon, MsgIcon::Information);
}

// Before init_log a line is dropped without entry or box.
TEST_F(LogTest, LogBeforeInitDropsLines) {
    Log_Class log;
    log.write_line("Tavi", "lost");
    EXPECT_TRUE(log.entries().isEmpty());
    EXPECT_TRUE(answers.asked().isEmpty());
}

// The 251st line pushes out the first, and firstEntryRemoved is emitted once for it.
TEST_F(LogTest, ListKeepsTheNewest250) {
    Log_Class log;
    log.init_log("Status_Logfile");
    int removed = 0;
    QObject::connect(&log, &Log_Class::firstEntryRemoved, [&] { ++removed; });
    for (int i = 1; i <= 251; ++i)
        log.write_line("Tavi", QString::number(i));
    EXPECT_EQ(log.entries().size(), 250);
    EXPECT_EQ(log.entries().first().text, "2");
    EXPECT_EQ(log.entries().last().text, "251");
    EXPECT_EQ(removed, 1);
}

TEST_F(LogTest, FileOverItsLimitBecomesAZipArchive) {
    Log_Class log;
    log.init_log("Status_Logfile");
    log.set_BegrenzungBytes(150);
    for (int i = 0; i < 5; ++i)
        log.write_line("Tavi", QStringLiteral("Zeile %1").arg(i));
    // Each line has 36 bytes: the fifth takes the file past 150 bytes and is still in it.
    EXPECT_FALSE(QFile::exists(log.Filename()));
    // The archive is named by a time stamp followed by "_Status_Logfile.log.zip".
    const QStringList zips = QDir(logsDir()).entryList({"*_Status_Logfile.log.zip"});
    ASSERT_EQ(zips.size(), 1);
    EXPECT_TRUE(QDir(logsDir()).entryList({"*_Status_Logfile.log"}).isEmpty()); // copy zipped away

    // The zip holds the archived copy with all five lines (checked with a real unzip).
    QProcess unzip;
    // Python's zipfile module reads the archive independently and prints the member count, the
    // first member name and that member's text.
    unzip.start("python3",
                {"-c",
                 "import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                 "n=z.namelist(); print(len(n), n[0]); sys.stdout.write(z.read(n[0]).decode())",
                 logsDir() + "/" + zips[0]});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString out = QString::fromUtf8(unzip.readAllStandardOutput());
    // chopped(4) drops ".zip", so the single member carries the archive's name without it.
    EXPECT_TRUE(out.startsWith("1 " + zips[0].chopped(4))) << out.toStdString();
    EXPECT_EQ(out.count("Zeile"), 5);

    log.write_line("Tavi", "neu");
    // After the archive the log file is gone, so the next line starts a fresh file with one CRLF.
    EXPECT_EQ(read_all(log.Filename()).count("\r\n"), 1); // the next line starts a new file
}

// With Begrenzung off even a 10-byte limit is ignored and every line stays in one file.
TEST_F(LogTest, UnlimitedFileGrows) {
    Log_Class log;
    log.init_log("Status_Logfile");
    log.set_Begrenzung(false);
    log.set_BegrenzungBytes(10);
    for (int i = 0; i < 3; ++i)
        log.write_line("Tavi", "x");
    EXPECT_EQ(read_all(log.Filename()).count("\r\n"), 3);
}

// The path cannot be created, yet write_line neither fails nor asks a box, and only the file write
// is lost.
TEST_F(LogTest, UnwritableFileLosesTheLineQuietly) {
    Log_Class log;
    log.init_log("Status_Logfile");
    log.set_Filename("/proc/tavi-no-such-place/x/Status.log");
    log.write_line("Tavi", "verloren");
    EXPECT_EQ(log.entries().size(), 1); // the window and panel still get it
    EXPECT_EQ(MessagePanel::instance().text(), "verloren");
}

// The archive name is the time as yyyyMMddhhmmss, "_" and the file name, with ".zip" appended, so
// 2008-11-03 14:25:01 gives 20081103142501, and the original file is removed.
TEST_F(LogTest, ArchiveNameFollowsTheTimeStamp) {
    const QString path = env.root() + "/Status_Logfile.log";
    write_all(path, "\"x\"\r\n");
    archive_file(path, QDateTime(QDate(2008, 11, 3), QTime(14, 25, 1)));
    EXPECT_TRUE(QFile::exists(env.root() + "/20081103142501_Status_Logfile.log.zip"));
    EXPECT_FALSE(QFile::exists(path));
}

// Each setter writes its value to the settings store straight away, so a new log reads it after
// the stores are reloaded from disk.
TEST_F(LogTest, PropertiesAreStoredAtOnce) {
    Log_Class log;
    log.init_log("Status_Logfile");
    log.set_Delimiter(2);
    log.set_Show_Errors(true);
    log.set_BegrenzungBytes(5000);
    reset_settings_stores();
    Log_Class again;
    again.init_log("Status_Logfile");
    EXPECT_EQ(again.Delimiter(), 2);
    EXPECT_TRUE(again.Show_Errors());
    EXPECT_EQ(again.BegrenzungBytes(), 5000);
}

// The delimiter is stored in 16 bits: a wider value comes back as the nearest bound (as its
// decimal text always did), never wrapped round.
TEST_F(LogTest, DelimiterBeyondTheStoredWidthReloadsAsTheNearestBound) {
    const struct {
        int set;
        int reloaded;
    } cases[] = {{40000, 32767}, {-40000, -32768}, {32767, 32767}, {7, 7}};
    for (const auto& c : cases) {
        Log_Class log;
        log.init_log("Status_Logfile");
        log.set_Delimiter(c.set);
        // In memory the full int is kept, and the bound applies only when the stored value is read
        // back.
        EXPECT_EQ(log.Delimiter(), c.set);
        reset_settings_stores();
        Log_Class again;
        again.init_log("Status_Logfile");
        EXPECT_EQ(again.Delimiter(), c.reloaded) << c.set;
    }
}

TEST_F(LogTest, StoredByteLimitBelowTheMinimumIsRaisedAtLoad) {
    // The cases place the minimum above 255 and no higher than 256: anything lower, non-numeric or
    // empty is replaced by it.
    const qint32 min = Log_Class::kMinBegrenzungBytes;
    const struct {
        const char* stored;
        qint32 used; // min with a load problem, else taken as stored
    } cases[] = {
        {"0", min}, {"-1", min},  {"-2147483648", min}, {"255", min},         {"abc", min},
        {"", min},  {"256", 256}, {"300", 300},         {"1000000", 1000000},
    };
    for (const auto& c : cases) {
        save_setting("Status_Logfile", "mvar_BegrenzungBytes", c.stored);
        Log_Class log;
        log.init_log("Status_Logfile");
        EXPECT_EQ(log.BegrenzungBytes(), c.used) << c.stored;
        // A load problem is expected exactly when the used value differs from the stored text, and
        // it quotes that text.
        if (QByteArray(c.stored) != QByteArray::number(c.used)) {
            EXPECT_TRUE(log.loadProblem().contains(QStringLiteral("\"%1\"").arg(c.stored)))
                << c.stored << ": " << log.loadProblem().toStdString();
        } else {
            EXPECT_EQ(log.loadProblem(), "") << c.stored;
        }
        // The stored text stays as the operator left it.
        EXPECT_EQ(get_setting("Status_Logfile", "mvar_BegrenzungBytes", "?"), c.stored);
    }
}

TEST_F(LogTest, RaisedByteLimitIsReportedOnceTheLogsAreUp) {
    save_setting("Error_Logfile", "mvar_BegrenzungBytes", "0");
    save_setting("Status_Logfile", "mvar_BegrenzungBytes", "-5");
    // Every log's list is emptied so that only the lines of this init_logs call are counted.
    for (Log_Class* log : all_logs())
        log->clear_entries();
    init_logs();
    QStringList sources;
    for (const LogEntry& e : error_log().entries())
        sources << e.source;
    // Each raised limit is reported in error_log with the source "<name> / init_log", the Status
    // log's report coming first.
    EXPECT_EQ(sources, (QStringList{"Status_Logfile / init_log", "Error_Logfile / init_log"}));
    EXPECT_EQ(error_log().BegrenzungBytes(), Log_Class::kMinBegrenzungBytes);
    // The Error log, limit raised, holds its own line.
    EXPECT_TRUE(read_all(error_log().Filename()).contains("Error_Logfile / init_log"));

    // A fixed setting is quiet at the next load.
    save_setting("Error_Logfile", "mvar_BegrenzungBytes", "300");
    save_setting("Status_Logfile", "mvar_BegrenzungBytes", "1000000");
    // With both stored limits valid, the second init_logs writes nothing to the Error log.
    error_log().clear_entries();
    init_logs();
    EXPECT_TRUE(error_log().entries().isEmpty());
    EXPECT_EQ(error_log().BegrenzungBytes(), 300);
}

TEST_F(LogTest, WriteLineNeverRunsPendingEvents) {
    // A handler that logs (a socket handler, the heartbeat) must never be entered again
    // through its own line: what is pending runs when control is back in the event loop,
    // and its lines come after this one.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    // The queued call below needs an application object with an event queue, which processEvents
    // then drains.
    QCoreApplication app(argc, argv);
    Log_Class log;
    log.init_log("Status_Logfile");
    int nested = 0;
    QObject::connect(&log, &Log_Class::entryAdded, [&](const LogEntry& e) {
        // The handler only queues the nested writes, so if write_line processed pending events,
        // nested would already be 1 at the next check.
        if (e.text == "aussen")
            QMetaObject::invokeMethod(
                &app,
                [&] {
                    ++nested;
                    log.write_line("Timer", "innen 1");
                    log.write_line("Timer", "innen 2");
                },
                Qt::QueuedConnection);
    });
    log.write_line("Tavi", "aussen");
    EXPECT_EQ(nested, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(nested, 1);
    ASSERT_EQ(log.entries().size(), 3);
    EXPECT_EQ(log.entries()[0].text, "aussen");
    EXPECT_EQ(log.entries()[1].text, "innen 1");
    EXPECT_EQ(log.entries()[2].text, "innen 2");
    const QList<QByteArray> lines = read_all(log.Filename()).split('\n');
    ASSERT_EQ(lines.size(), 4); // three lines and the empty rest
    EXPECT_TRUE(lines[0].endsWith("\tTavi\taussen\"\r"));
    EXPECT_TRUE(lines[1].endsWith("\tTimer\tinnen 1\"\r"));
    EXPECT_TRUE(lines[2].endsWith("\tTimer\tinnen 2\"\r"));
}
