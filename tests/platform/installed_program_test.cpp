// The installed program: "cmake --install" of this build into a temporary prefix, then the
// installed tavi started for a user whose home and XDG folders lie in a temporary folder.
// It reads its shipped data from <prefix>/share/tavi, works in $XDG_DATA_HOME/tavi and the
// videos folder, and writes nothing below the prefix.
#include "support/media_support.h"
#include "support/temp_env.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 30000;

// The cmake that made this build folder.
QString cmake_command() {
    const QByteArray cache = read_all(QStringLiteral(TAVI_BUILD_DIR "/CMakeCache.txt"));
    for (const QByteArray& line : cache.split('\n'))
        if (line.startsWith("CMAKE_COMMAND:"))
            return QString::fromLocal8Bit(line.mid(line.indexOf('=') + 1).trimmed());
    return QStandardPaths::findExecutable(QStringLiteral("cmake"));
}

// Every file and folder below root with its size and modification time.
QMap<QString, QString> tree(const QString& root) {
    QMap<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        out.insert(info.filePath().mid(root.size()),
                   QString::number(info.size()) + u' ' +
                       QString::number(info.lastModified().toMSecsSinceEpoch()));
    }
    return out;
}

// Sets or clears the write permission of everything below root (root included).
void set_writable(const QString& root, bool writable) {
    const QFileDevice::Permissions w =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    QStringList paths{root};
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    for (const QString& p : paths) {
        if (QFileInfo(p).isSymLink()) continue;
        QFile f(p);
        f.setPermissions(writable ? (f.permissions() | QFileDevice::WriteOwner)
                                  : (f.permissions() & ~w));
    }
}

class InstalledProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { media_test::ensureApp(); }

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const media_test::RunResult r = media_test::run(
            cmake_command(), {"--install", TAVI_BUILD_DIR, "--prefix", prefix()}, 60000);
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        for (const QString& d : {home(), dataHome(), configHome(), runtimeDir()})
            ASSERT_TRUE(QDir().mkpath(d));
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The user's videos folder under its German name, as xdg-user-dirs writes it.
        write_all(configHome() + "/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    }

    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
        set_writable(prefix(), true); // so that the temporary folder can go
    }

    QString prefix() const { return dir_.path() + "/prefix"; }
    QString home() const { return dir_.path() + "/home"; }
    QString dataHome() const { return home() + "/.local/share"; }
    QString configHome() const { return home() + "/.config"; }
    QString runtimeDir() const { return dir_.path() + "/run"; }
    QString working(const QString& rel) const { return dataHome() + "/tavi/" + rel; }

    // A user's environment as a desktop session gives it: no TAVI_HOME.
    QProcessEnvironment environment() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove("TAVI_HOME");
        e.remove("XDG_DATA_HOME");
        e.remove("XDG_CONFIG_HOME");
        e.insert("HOME", home());
        e.insert("XDG_CONFIG_HOME", configHome());
        e.insert("XDG_RUNTIME_DIR", runtimeDir());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        return e;
    }

    bool waitForText(const QString& path, const QByteArray& text) {
        QDeadlineTimer deadline(kWaitMs);
        while (!deadline.hasExpired()) {
            if (read_all(path).contains(text)) return true;
            if (program_.state() == QProcess::NotRunning) break;
            QThread::msleep(50);
        }
        return read_all(path).contains(text);
    }

    QTemporaryDir dir_;
    QProcess program_;
};

} // namespace

TEST_F(InstalledProgram, StartsForAUserAndWritesOnlyToTheUsersFolders) {
    // The prefix is read-only for the run; its content is compared afterwards as well, since
    // root may write anyway.
    const QMap<QString, QString> before = tree(prefix());
    ASSERT_TRUE(before.contains("/share/tavi/Lang/Deutsch.txt"));
    set_writable(prefix(), false);

    program_.setProcessEnvironment(environment());
    program_.setWorkingDirectory(home());
    program_.start(prefix() + "/bin/tavi", {});
    ASSERT_TRUE(program_.waitForStarted(kWaitMs));
    const QString status = working("logs/Status_Logfile.log");
    ASSERT_TRUE(waitForText(status, "Willkommen zu Tavicam Tavi"))
        << program_.readAllStandardError().toStdString();

    // The working folders in the XDG data folder, the recordings in the videos folder, each
    // reported once as created; the shipped Templates and Profile found (no Error line).
    const QByteArray log = read_all(status);
    for (const QString& folder : {working("Grabber"), working("Temp"), working("Update"),
                                  working("Web"), home() + "/Filme/Tavi"}) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_TRUE(log.contains(QFile::encodeName(folder))) << folder.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(working("Files")));
    const QByteArray errors = read_all(working("logs/Error_Logfile.log"));
    EXPECT_FALSE(errors.contains("Templates")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("Profile")) << errors.toStdString();
    // The working folder is the user's alone.
    EXPECT_EQ(QFileInfo(dataHome() + "/tavi").permissions() &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // A clean end on SIGTERM, and its start trace is gone.
    ::kill(pid_t(program_.processId()), SIGTERM);
    ASSERT_TRUE(program_.waitForFinished(kWaitMs));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_TRUE(read_all(status).trimmed().endsWith("\tTavi\tProgramm wird beendet...\""));
    EXPECT_FALSE(QFileInfo::exists(working("start.log")));

    // Nothing below the prefix changed.
    EXPECT_EQ(tree(prefix()), before);
}

TEST_F(InstalledProgram, CastListsTheInstalledProfiles) {
    QProcess cast;
    cast.setProcessEnvironment(environment());
    cast.start(prefix() + "/bin/tavi-cast", {"--list"});
    ASSERT_TRUE(cast.waitForFinished(kWaitMs));
    EXPECT_EQ(cast.exitCode(), 0);
    const QByteArray out = cast.readAllStandardOutput();
    EXPECT_TRUE(out.contains("profile Profile: \"Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)\""))
        << out.toStdString();
    EXPECT_TRUE(
        out.contains("profile Profile/VideoOnly: \"Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)\""))
        << out.toStdString();
}

TEST_F(InstalledProgram, DesktopFilesAreInPlaceAndValid) {
    const char* files[] = {
        "bin/tavi",
        "bin/tavi-cast",
        "share/tavi/Templates/Sample.wmv",
        "share/tavi/Templates/offline.wmv",
        "share/tavi/Templates/WebClient_Template.html",
        "share/tavi/Lang/English.txt",
        "share/tavi/Lang/Info/English_router.txt",
        "share/tavi/Tip/Tips_Deutsch.txt",
        "share/tavi/Help/TaviDoc_English.html",
        "share/tavi/Icons/outbar_0.svg",
        "share/tavi/beep.wav",
        "share/applications/tavi.desktop",
        "share/metainfo/de.tavicam.Tavi.metainfo.xml",
        "share/icons/hicolor/scalable/apps/tavi.svg",
        "share/icons/hicolor/16x16/apps/tavi.png",
        "share/icons/hicolor/48x48/apps/tavi.png",
        "share/icons/hicolor/256x256/apps/tavi.png",
        "share/man/man1/tavi.1",
        "share/man/man1/tavi-cast.1",
        "lib/systemd/user/tavi-cast@.service",
    };
    for (const char* f : files)
        EXPECT_TRUE(QFileInfo(prefix() + "/" + f).isFile()) << f;
    EXPECT_TRUE(QFileInfo(prefix() + "/share/tavi/Profile/VideoOnly").isDir());
    EXPECT_TRUE(QFileInfo(prefix() + "/bin/tavi").isExecutable());
    // The man pages carry the version.
    EXPECT_TRUE(read_all(prefix() + "/share/man/man1/tavi.1").contains("\"Tavi 1."));

    struct Check {
        const char* tool;
        QStringList arguments;
    };
    const Check checks[] = {
        {"desktop-file-validate", {prefix() + "/share/applications/tavi.desktop"}},
        {"appstreamcli",
         {"validate", "--no-net", prefix() + "/share/metainfo/de.tavicam.Tavi.metainfo.xml"}},
    };
    for (const Check& c : checks) {
        const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(c.tool));
        if (tool.isEmpty()) GTEST_SKIP() << c.tool << " is missing (scripts/deps.sh test)";
        const media_test::RunResult r = media_test::run(tool, c.arguments, kWaitMs);
        EXPECT_EQ(r.exitCode, 0) << c.tool << ": " << r.out.toStdString() << r.err.toStdString();
        // desktop-file-validate prints hints too; nothing above a hint may come.
        EXPECT_FALSE(r.out.contains("error:") || r.out.contains("warning:")) << r.out.toStdString();
    }
}
