/*
 * Tests where the program keeps its shipped data, its working files and its recordings.
 * folders_for is checked as a pure function of hand-built FolderFacts. The other tests run the
 * functions that read the real environment inside a TempEnv.
 */
#include "platform/program_folder.h"

#include "support/temp_env.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Fixed executable, installed-data and XDG data paths; only the home value, whether the executable
// folder holds data and is writable, and the videos folder vary. An empty home stands for
// TAVI_HOME being unset.
FolderFacts facts(const QString& home, bool hasData, bool writable, const QString& videos) {
    FolderFacts f;
    f.home = home;
    f.exeFolder = QStringLiteral("/opt/x/bin");
    f.exeFolderHasData = hasData;
    f.exeFolderWritable = writable;
    f.installedData = QStringLiteral("/opt/x/share/tavi");
    f.dataHome = QStringLiteral("/home/u/.local/share");
    f.videos = videos;
    return f;
}

} // namespace

// From the cases: a non-empty home puts all three folders under it. Otherwise the layout counts as
// not installed only when the executable folder holds data and is writable. Shipped data stays in
// the executable folder whenever it holds data. An installed layout works in dataHome/tavi and
// records to videos/Tavi, or to the working folder's Files when there is no videos folder.
TEST(ProgramFolder, LayoutFollowsTaviHomeDataAndWritableFolder) {
    struct Case {
        const char* name;
        FolderFacts facts;
        bool installed;
        const char* shipped;
        const char* working;
        const char* recordings;
    };
    const QString videos = QStringLiteral("/home/u/Videos");
    const Case cases[] = {
        // A build folder: data beside the executable, writable.
        {"build folder", facts("", true, true, videos), false, "/opt/x/bin", "/opt/x/bin",
         "/opt/x/bin/Files"},
        // $TAVI_HOME wins whatever the executable's folder holds.
        {"TAVI_HOME", facts("/srv/cam", false, false, videos), false, "/srv/cam", "/srv/cam",
         "/srv/cam/Files"},
        {"TAVI_HOME beside data", facts("/srv/cam", true, true, videos), false, "/srv/cam",
         "/srv/cam", "/srv/cam/Files"},
        // Installed below a prefix: data in share/tavi, work in the XDG folders.
        {"installed", facts("", false, true, videos), true, "/opt/x/share/tavi",
         "/home/u/.local/share/tavi", "/home/u/Videos/Tavi"},
        {"installed read-only", facts("", false, false, videos), true, "/opt/x/share/tavi",
         "/home/u/.local/share/tavi", "/home/u/Videos/Tavi"},
        // A program folder the user may not write: its data, the user's working folders.
        {"read-only program folder", facts("", true, false, videos), true, "/opt/x/bin",
         "/home/u/.local/share/tavi", "/home/u/Videos/Tavi"},
        // Without a videos folder the recordings stay in the working folder.
        {"no videos folder", facts("", false, false, ""), true, "/opt/x/share/tavi",
         "/home/u/.local/share/tavi", "/home/u/.local/share/tavi/Files"},
    };
    for (const Case& c : cases) {
        const Folders f = folders_for(c.facts);
        EXPECT_EQ(f.installed, c.installed) << c.name;
        EXPECT_EQ(f.shipped, QString::fromLatin1(c.shipped)) << c.name;
        EXPECT_EQ(f.working, QString::fromLatin1(c.working)) << c.name;
        EXPECT_EQ(f.recordings, QString::fromLatin1(c.recordings)) << c.name;
    }
}

// Under TempEnv's program folder the layout is not installed, and every path function resolves
// below that folder, compared in absolute form.
TEST(ProgramFolder, TaviHomeIsTheProgramFolderForEverything) {
    TempEnv env;
    const QString folder = QDir(env.programDir()).absolutePath();
    EXPECT_FALSE(installed_layout());
    EXPECT_EQ(program_folder(), folder);
    EXPECT_EQ(shipped_path("Lang"), folder + "/Lang");
    EXPECT_EQ(working_path("logs"), folder + "/logs");
    EXPECT_EQ(recordings_folder(), folder + "/Files");
}

// With TAVI_HOME unset the home fact is empty and the data home comes straight from XDG_DATA_HOME,
// which is set here by hand and restored below.
TEST(ProgramFolder, InstalledFactsComeFromTheEnvironment) {
    TempEnv env;
    qunsetenv("TAVI_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", (env.root() + "/data").toUtf8());
    const FolderFacts f = current_folder_facts();
    EXPECT_TRUE(f.home.isEmpty());
    EXPECT_EQ(f.dataHome, env.root() + "/data");
    // The shipped data of an installation lies beside bin in share/tavi.
    EXPECT_EQ(f.installedData, QDir::cleanPath(f.exeFolder + "/../share/tavi"));
    // EXPECT failures do not return early, so this restore always runs; a null old value means the
    // variable was unset before.
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
}
