/*
 * Tests the free functions behind log files. log_line builds a time-stamped line, and
 * append_to_file escapes, quotes and writes it in one delimiter form, archiving the file once it
 * passes a limit. archive_file zips a file under a time-stamp name, and log_with_archives gathers
 * a log and its archives. Python's csv module and a zip reader check the written bytes
 * independently of the code under test.
 */
#include "core/log_file.h"

#include "support/temp_env.h"
#include "support/zip_reader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// kWhen stamps the lines and kArchived names the archives, so expected text and file names are
// fixed.
const QDateTime kWhen(QDate(2026, 12, 12), QTime(23, 59, 59));
const QDateTime kArchived(QDate(2008, 11, 3), QTime(14, 25, 1));

// The rows of a delimited file as Python's csv module reads them (quote character '"').
QJsonArray csv_rows(const QString& path, char delimiter) {
    QProcess py;
    py.start("python3", {"-c",
                         "import csv,json,sys; f=open(sys.argv[1],newline='',encoding='utf-8'); "
                         "print(json.dumps(list(csv.reader(f,delimiter=sys.argv[2]))))",
                         path, QString(QChar(delimiter))});
    // On a timeout the result is empty, so the row-count assertion fails instead of the test
    // waiting on.
    if (!py.waitForFinished(30000)) return {};
    return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
}

} // namespace

TEST(LogFile, EveryCallWritesExactlyOneLineInEveryDelimiterForm) {
    TempEnv env;
    // Source and text as handed in, and how they stand between the quotes (tab form).
    const struct {
        QString source;
        QString text;
        QString written;
    } cases[] = {
        {"Tavi", "eins\r\nzwei\rdrei\nvier", "Tavi\teins\\r\\nzwei\\rdrei\\nvier"},
        {"Tavi", "sagt \"hallo\"", "Tavi\tsagt \"\"hallo\"\""},
        {"Tavi", "\"", "Tavi\t\"\""},
        {"Tavi", "Spalte\tmit \"Tab\"", "Tavi\tSpalte\tmit \"\"Tab\"\""},
        // A text that tries to forge a line of its own.
        {"nmcli", "x\"\r\n\"12.12.2026 00:00:00\tTavi\tgefälscht",
         "nmcli\tx\"\"\\r\\n\"\"12.12.2026 00:00:00\tTavi\tgefälscht"},
        {"Netz\nwerk", QString::fromUtf16(u"\x01\x1b[0m\x7f\x85\u2028\u2029\v\f Ende"),
         "Netz\\nwerk\t\\x01\\x1b[0m\\x7f\\x85\\u2028\\u2029\\x0b\\x0c Ende"},
        // Backslashes stand as they are; the escapes are for control characters only.
        {"Tavi", "C:\\temp\\neu", "Tavi\tC:\\temp\\neu"},
        {"Tavi", "Ümlaut, Komma; Semikolon", "Tavi\tÜmlaut, Komma; Semikolon"},
    };
    const struct {
        int delimiter;
        char separator;
    } forms[] = {{0, '\t'}, {1, ','}, {2, ';'}};

    for (const auto& form : forms) {
        const QString path = env.root() + QStringLiteral("/d%1.log").arg(form.delimiter);
        QByteArray expected;
        for (const auto& c : cases) {
            append_to_file(path, log_line(c.source, c.text, kWhen), false, 0, form.delimiter);
            // Tabs in the text are turned into the separator as well, just like the tab between
            // time stamp and source.
            QString inner = "12.12.2026 23:59:59\t" + c.written;
            inner.replace(u'\t', QChar(form.separator));
            expected += ('"' + inner + "\"\r\n").toUtf8();
        }
        const QByteArray file = read_all(path);
        EXPECT_EQ(file, expected) << "delimiter " << form.delimiter;
        EXPECT_EQ(file.count('\n'), qsizetype(std::size(cases)));
        EXPECT_EQ(file.count('\r'), qsizetype(std::size(cases)));

        // A CSV reader finds one row of one field per call, holding the whole line.
        const QJsonArray rows = csv_rows(path, form.separator);
        ASSERT_EQ(rows.size(), qsizetype(std::size(cases))) << "delimiter " << form.delimiter;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QString field = "12.12.2026 23:59:59\t" + cases[i].written;
            // The CSV reader undoes the doubled quotes, so the expected field holds single quotes.
            field.replace(QStringLiteral("\"\""), QStringLiteral("\""));
            field.replace(u'\t', QChar(form.separator));
            EXPECT_EQ(rows[i].toArray(), QJsonArray{field})
                << "delimiter " << form.delimiter << " case " << i;
        }
    }
}

// Three archives made within the same second get "_2" and "_3" after the time stamp, so none
// replaces another.
TEST(LogFile, ArchivesWithinOneSecondAreAllKept) {
    TempEnv env;
    const QString path = env.root() + "/Status_Logfile.log";
    const QStringList contents = {"\"eins\"\r\n", "\"zwei\"\r\n", "\"drei\"\r\n"};
    for (const QString& content : contents) {
        write_all(path, content.toUtf8());
        archive_file(path, kArchived);
        EXPECT_FALSE(QFile::exists(path));
    }
    const QStringList names = {"20081103142501_Status_Logfile.log",
                               "20081103142501_2_Status_Logfile.log",
                               "20081103142501_3_Status_Logfile.log"};
    for (int i = 0; i < 3; ++i) {
        const QList<ZipEntry> entries = zip_entries(env.root() + "/" + names[i] + ".zip");
        ASSERT_EQ(entries.size(), 1) << names[i].toStdString();
        EXPECT_EQ(entries[0].name, names[i]);
        EXPECT_EQ(entries[0].data, contents[i].toUtf8());
    }
    // Only the three archives: no uncompressed copies stay behind.
    EXPECT_EQ(QDir(env.root()).entryList(QDir::Files).size(), 3);
}

// An existing uncompressed file under the plain name makes the archive take the "_2" name and
// leaves that file as it was.
TEST(LogFile, AnUncompressedCopyLeftByAFailedZipIsNotOverwritten) {
    TempEnv env;
    const QString path = env.root() + "/Error_Logfile.log";
    const QString leftover = env.root() + "/20081103142501_Error_Logfile.log";
    write_all(leftover, "\"alt\"\r\n");
    write_all(path, "\"neu\"\r\n");
    archive_file(path, kArchived);
    EXPECT_EQ(read_all(leftover), "\"alt\"\r\n");
    const QList<ZipEntry> entries =
        zip_entries(env.root() + "/20081103142501_2_Error_Logfile.log.zip");
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].data, "\"neu\"\r\n");
}

// Each 600-character line alone passes every limit in the list, so the file is archived and
// removed after each append.
TEST(LogFile, LinesLongerThanTheLimitAreArchivedWholeOneByOne) {
    // Limits that a line outgrows on its own, down to the nonsensical: every line is
    // archived once, whole, and none is lost (several archives share a second here).
    for (const qint64 limit : {qint64(-1), qint64(0), qint64(256)}) {
        TempEnv env;
        const QString path = env.root() + "/Status_Logfile.log";
        QByteArray written;
        for (int i = 0; i < 4; ++i) {
            const QString line = log_line("Tavi", QString(600, QChar(u'a' + i)), kWhen);
            append_to_file(path, line, true, limit, 0);
            // file_line with delimiter 0 gives the bytes exactly as append_to_file writes them.
            written += file_line(line, 0).toUtf8();
            EXPECT_FALSE(QFile::exists(path)) << "limit " << limit;
        }
        const QStringList zips = QDir(env.root()).entryList({"*_Status_Logfile.log.zip"});
        EXPECT_EQ(zips.size(), 4) << "limit " << limit;
        // Each line is found exactly once and the total size matches, so no line was duplicated or
        // dropped across the four archives.
        QByteArray kept = log_with_archives(path);
        for (int i = 0; i < 4; ++i) {
            const QByteArray line =
                file_line(log_line("Tavi", QString(600, QChar(u'a' + i)), kWhen), 0).toUtf8();
            EXPECT_EQ(kept.count(line), 1) << "limit " << limit << " line " << i;
        }
        EXPECT_EQ(kept.size(), written.size()) << "limit " << limit;
    }
}
