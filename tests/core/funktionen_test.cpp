/*
 * Exercises the free helpers: paths and file tests, UTF-8 text files, free space, string cutting
 * and URL decoding, IP address helpers, the HTTP response header, waiting with events, and folder
 * listings. Disk tests work under a TempEnv root. The public-IP test loads a language file first
 * and resets the languages afterwards.
 */
#include "core/funktionen.h"

#include "core/languages.h"
#include "support/temp_env.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Writes one byte. A valid modified becomes the file's modification time; otherwise the time of
// writing stays.
void touch(const QString& path, const QDateTime& modified = {}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    if (modified.isValid()) f.setFileTime(modified, QFileDevice::FileModificationTime);
}

} // namespace

TEST(PathHelpers, JoinWithAndWithoutTrailingSlashGiveTheSamePath) {
    EXPECT_EQ(path_join("/a/b", "c.txt"), "/a/b/c.txt");
    EXPECT_EQ(path_join("/a/b/", "c.txt"), "/a/b/c.txt");
    // An empty name still yields the trailing slash.
    EXPECT_EQ(path_join("/a/b", ""), "/a/b/");
    EXPECT_EQ(file_name_of("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(file_name_of("c.txt"), "c.txt");
    EXPECT_EQ(file_name_of("/a/b/"), "");
}

TEST(PathHelpers, FileAndFolderTestsTellThemApart) {
    TempEnv env;
    const QString file = env.root() + "/f.txt";
    touch(file);
    EXPECT_TRUE(file_exists(file));
    EXPECT_FALSE(file_exists(env.root()));
    EXPECT_FALSE(file_exists(env.root() + "/missing"));
    EXPECT_FALSE(file_exists(""));
    EXPECT_TRUE(folder_exists(env.root()));
    EXPECT_FALSE(folder_exists(file));
    EXPECT_FALSE(folder_exists(""));
}

TEST(PathHelpers, TextFilesRoundTripAsUtf8WithCrLf) {
    TempEnv env;
    const QString file = env.root() + "/t.html";
    write_text_file(file, QString::fromUtf8("Grüße"));
    // Writing adds CRLF and stores UTF-8, so ü and ß take two bytes each.
    EXPECT_EQ(read_all(file), QByteArray("Gr\xC3\xBC\xC3\x9F"
                                         "e\r\n"));
    EXPECT_EQ(read_text_file(file), QString::fromUtf8("Grüße\r\n"));
    EXPECT_EQ(read_text_file(env.root() + "/missing"), "");
    write_text_file(env.root() + "/no/such/folder/x", "x"); // fails quietly
}

TEST(PathHelpers, FreeSpaceIsPositiveAlsoForAFolderNotYetCreated) {
    TempEnv env;
    EXPECT_GT(free_space_kb(env.root()), 0);
    // Same file system; other processes may write in between, so allow 100 MiB of drift.
    EXPECT_NEAR(free_space_kb(env.root() + "/not/yet"), free_space_kb(env.root()), 102400);
    EXPECT_EQ(free_space_kb(""), 0);
}

TEST(TextHelpers, CutAtSplitsAtTheFirstSeparator) {
    QString text = "a;b;c";
    // cut_at returns the text before the first separator and leaves only what follows in text.
    // With no separator, the whole rest is returned and text becomes empty.
    EXPECT_EQ(cut_at(text, ";"), "a");
    EXPECT_EQ(text, "b;c");
    EXPECT_EQ(cut_at(text, "b;"), "");
    EXPECT_EQ(text, "c");
    EXPECT_EQ(cut_at(text, ";"), "c");
    EXPECT_EQ(text, "");
}

TEST(TextHelpers, ProfileNumber) {
    // The leading number is shown with one decimal, so 4.25 becomes 4.3.
    EXPECT_EQ(profile_number("3 Video 320x240"), "3.0");
    EXPECT_EQ(profile_number("4.25 x"), "4.3");
    EXPECT_EQ(profile_number("12"), "12.0");
    EXPECT_EQ(profile_number("Custom profile"), "Custom ");
}

TEST(TextHelpers, UrlDecode) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a+b", "a b"},
        {"%2F", "/"},
        {"x%2fy", "x/y"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz1", "%zz1"},
        {"Gr%C3%BC%C3%9Fe", "Grüße"}, // browsers send UTF-8
        {"%FCber", "\xC3\xBC"
                   "ber"}, // not UTF-8: one character per byte
        {"%%41", "%A"},
        {"", ""},
    };
    // Plus becomes a space, and a % without two hex digits stays as it is, so %%41 keeps the first
    // % and decodes %41 to A. Bytes that are not valid UTF-8 become one character each, so %FC
    // gives ü.
    for (const auto& c : cases)
        EXPECT_EQ(url_decode(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TextHelpers, IsInArray) {
    const QStringList names{"WEBCAM 1", "WEBCAM 2"};
    EXPECT_TRUE(is_in_array(names, QString("WEBCAM 2")));
    EXPECT_FALSE(is_in_array(names, QString("webcam 2")));
    EXPECT_FALSE(is_in_array(QStringList(), QString("x")));
}

TEST(TextHelpers, LongsInMemoryOrder) {
    // The lowest byte comes first: 0x0100007F holds 7F, 00, 00, 01, which reads as 127.0.0.1.
    EXPECT_EQ(ip_from_long(0x0100007Fu), "127.0.0.1");
    EXPECT_EQ(ip_from_long(0xFFFFFFFFu), "255.255.255.255");
    QByteArray bytes(6, '\xAA');
    // The four bytes go low byte first over the start of the array and leave the rest. An empty
    // array grows to four bytes, all FF for -1.
    copy_long_into(bytes, 0x04030201);
    EXPECT_EQ(bytes, QByteArray("\x01\x02\x03\x04\xAA\xAA", 6));
    QByteArray empty;
    copy_long_into(empty, -1);
    EXPECT_EQ(empty, QByteArray(4, '\xFF'));
}

TEST(TextHelpers, ExtractIp) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<html><body>Current IP Address: 84.1.2.3</body></html>", "84.1.2.3"},
        {"Your IP is 192.168.100.200\n", "192.168.100.200"},
        {"84.1.2.3", "84.1.2.3"}, // bare answer of an echo service
        {"1.2.3.4\n", "1.2.3.4"},
        {"v1.2 then 80.90.100.110 end", "80.90.100.110"},
        {"no address here", ""},
        {"1234.5678.9.0", ""}, // four digits between the dots
        {"", ""},
    };
    // Four dot-separated groups of one to three digits are found, so v1.2 is passed over and a
    // four-digit group gives nothing.
    for (const auto& c : cases)
        EXPECT_EQ(extract_ip(c.in), c.out) << c.in;
}

TEST(TextHelpers, IsPublicIp) {
    TempEnv env;
    QDir().mkpath(env.programDir() + "/Lang");
    // Writes a language entry with the same text as the last case, which must also count as not
    // public.
    write_all(env.programDir() + "/Lang/Deutsch.txt", "[Interna]\nPlatzhalter=<keine>\n");
    languages().load_language();
    const struct {
        const char* ip;
        bool pub;
    } cases[] = {
        {"80.1.2.3", true},     {"172.32.0.1", true},  {"172.15.0.1", true},
        {"172.20.1.1", false},  {"172.16.0.1", false}, {"172.31.255.1", false},
        {"192.168.0.1", false}, {"192.0.2.1", false},  {"193.1.1.1", true},
        {"10.0.0.1", false},    {"127.0.0.1", false},  {"0.0.0.0", false},
        {"1.2.3", false},       {"", false},           {"<keine>", false},
    };
    // 172.16 to 172.31 are private, while 172.15 and 172.32 fall just outside that block and count
    // as public.
    for (const auto& c : cases)
        EXPECT_EQ(is_public_ip(c.ip), c.pub) << c.ip;
    languages().reset();
}

TEST(HttpResponse, ContentLengthCountsUtf8Bytes) {
    const QString body = QString::fromUtf8("<b>Grüße €</b>");
    const QByteArray response = http_response(body);
    const QByteArray utf8 = body.toUtf8();
    // ü and ß take two bytes each and € takes three, so 14 characters become 18 bytes.
    ASSERT_EQ(body.size(), 14); // characters
    ASSERT_EQ(utf8.size(), 18); // bytes
    EXPECT_TRUE(response.contains("\r\nContent-Length: 18\r\n"));
    EXPECT_TRUE(response.endsWith("\r\n\r\n" + utf8));
    EXPECT_EQ(response.indexOf("\r\n\r\n") + 4 + utf8.size(), response.size());
}

TEST(HttpResponse, EmptyBodyHeaderLinesInOrder) {
    const QString response = QString::fromLatin1(http_response(""));
    ASSERT_TRUE(response.endsWith("\r\n\r\n"));
    const QStringList lines = response.chopped(4).split("\r\n");
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "HTTP/1.1 200 OK");
    EXPECT_EQ(lines[1], "Content-Length: 0");
    EXPECT_EQ(lines[2], "Connection: keep-alive");
    EXPECT_EQ(lines[3], "Content-Type: Text/HTML");
    EXPECT_TRUE(QRegularExpression("^Last-Modified: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d "
                                   "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} "
                                   "\\d\\d:\\d\\d:\\d\\d GMT$")
                    .match(lines[4])
                    .hasMatch())
        << lines[4].toStdString();
    EXPECT_EQ(lines[5], "Server: Tavicam Tavi");
}

TEST(Timing, WaitWithEventsRunsPendingEventsAndWaits) {
    int argc = 0;
    // The queued call needs an application instance to run on.
    QCoreApplication app(argc, nullptr);
    bool ran = false;
    QMetaObject::invokeMethod(
        &app, [&] { ran = true; }, Qt::QueuedConnection);
    QElapsedTimer timer;
    timer.start();
    wait_with_events(30);
    EXPECT_GE(timer.elapsed(), 30);
    EXPECT_TRUE(ran);
}

TEST(Listings, RecordingsAreFilteredAndSortedOldestFirst) {
    TempEnv env;
    const QString dir = env.root() + "/Files";
    QDir().mkpath(dir);
    for (const char* name :
         {"Tavi_20260102030405.wmv", "TAVI_20251231235959.WMV", "tavi_20260101000000.wmv",
          "Other_20260101000000.wmv", "Tavi_20260101000000.asf", "Tavi_notes.txt"})
        touch(dir + "/" + name);
    QDir().mkpath(dir + "/Tavi_folder.wmv");
    // Only .wmv files starting with tavi_, both in any case, are kept, and not the folder of that
    // name. They sort by code unit, TAVI before Tavi before tavi, so the lowercase name comes last
    // despite its earlier stamp.
    EXPECT_EQ(list_recordings(dir),
              QStringList({"TAVI_20251231235959.WMV", "Tavi_20260102030405.wmv",
                           "tavi_20260101000000.wmv"}));
    EXPECT_TRUE(list_recordings(env.root() + "/missing").isEmpty());
}

TEST(Listings, SnapshotsNewestFirstWithStampDateAndName) {
    TempEnv env;
    const QString dir = env.root() + "/Grabber";
    QDir().mkpath(dir);
    const QDateTime now = QDateTime::currentDateTime();
    touch(dir + "/Schedule_b.jpg", now.addSecs(-100));
    touch(dir + "/Motion_a.JPG", now.addSecs(-50));
    touch(dir + "/notes.txt");
    QDir().mkpath(dir + "/folder.jpg");
    // Only .jpg files in any case are listed, each with a 14-digit stamp and a matching date,
    // newest first.
    const SnapshotTable table = list_snapshots(dir);
    ASSERT_EQ(table.count(), 2);
    EXPECT_EQ(table.stamps.size(), 2);
    EXPECT_EQ(table.dates.size(), 2);
    EXPECT_GE(table.stamps[0], table.stamps[1]);
    EXPECT_TRUE(QRegularExpression("^\\d{14}$").match(table.stamps[0]).hasMatch());
    EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                    .match(table.dates[0])
                    .hasMatch());
    EXPECT_TRUE(table.names.contains("Schedule_b.jpg"));
    EXPECT_TRUE(table.names.contains("Motion_a.JPG"));
    EXPECT_EQ(list_snapshots(env.root() + "/missing").count(), 0);
}

TEST(Listings, SortAscendingSortsTheRangeOnlyByCodeUnits) {
    QStringList list{"z", "b", "B", "a", "A", "0"};
    // The range 1 to 4 is inclusive: b, B, a, A become A, B, a, b, while z and 0 stay put. Bounds
    // past the ends cover the whole list.
    sort_ascending(list, 1, 4);
    EXPECT_EQ(list, QStringList({"z", "A", "B", "a", "b", "0"}));
    sort_ascending(list, -5, 100);
    EXPECT_EQ(list, QStringList({"0", "A", "B", "a", "b", "z"}));
}
