// The program as a whole: started as a process on the offscreen platform with its own
// program folder and settings folder.
#include "admin/admin_class.h"
#include "support/foreign_listener.h"
#include "support/media_support.h"
#include "support/raw_peer.h"
#include "support/temp_env.h"
#include "support/zip_reader.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 30000;

class TaviProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // A program folder with the shipped data the start looks for.
        for (const char* dir : {"Lang", "Templates", "Profile", "Icons", "Tip"})
            env.install_shipped(dir);
    }

    void TearDown() override {
        QList<QProcess*> all{&first, &second};
        for (auto& p : more)
            all << p.get();
        for (QProcess* p : all) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    QString program(const QString& rel) const { return env.programDir() + "/" + rel; }
    QString statusLog() const { return program("logs/Status_Logfile.log"); }
    QString errorLog() const { return program("logs/Error_Logfile.log"); }

    // The program's environment; XDG_RUNTIME_DIR is a private temporary folder.
    QProcessEnvironment environment() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("TAVI_HOME", env.programDir());
        e.insert("XDG_CONFIG_HOME", env.configDir());
        e.insert("XDG_RUNTIME_DIR", env.root());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        return e;
    }

    void start(QProcess& p, const QStringList& extraArgs = {}) {
        start(p, environment(), extraArgs);
    }
    void start(QProcess& p, const QProcessEnvironment& e, const QStringList& extraArgs = {}) {
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(TAVI_BUILD_DIR "/tavi"), extraArgs);
        ASSERT_TRUE(p.waitForStarted(kWaitMs));
    }

    // Waits until the file contains text `times` times (or the process ended).
    bool waitForText(const QString& path, const QByteArray& text, QProcess& p, int times = 1) {
        QDeadlineTimer deadline(kWaitMs);
        while (!deadline.hasExpired()) {
            if (read_all(path).count(text) >= times) return true;
            if (p.state() == QProcess::NotRunning) break;
            QThread::msleep(50);
        }
        return read_all(path).count(text) >= times;
    }

    TempEnv env;
    QProcess first;
    QProcess second;
    std::vector<std::unique_ptr<QProcess>> more;
};

const QByteArray kAlreadyRunning =
    "Tavi is already running. Please close the old Instance first or cancel in Taskmanager!";

int mode_of(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// How often a folder is named in a log (its subfolders not counted).
qsizetype count_path(const QByteArray& log, const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    qsizetype n = 0;
    for (qsizetype at = log.indexOf(path); at >= 0; at = log.indexOf(path, at + 1))
        if (at + path.size() >= log.size() || log.at(at + path.size()) != '/') ++n;
    return n;
}

} // namespace

TEST_F(TaviProcess, FreshStartSecondInstanceAndSigterm) {
    start(first);
    ASSERT_TRUE(waitForText(statusLog(), "Willkommen zu Tavicam Tavi", first))
        << first.readAllStandardError().toStdString();

    const QByteArray status = read_all(statusLog());
    for (const char* folder : {"Files", "Grabber", "Temp", "Update", "Web"}) {
        EXPECT_TRUE(QDir(program(folder)).exists()) << folder;
        EXPECT_EQ(count_path(status, program(folder)), 1) << folder;
    }
    // The start trace goes right after the welcome line.
    QDeadlineTimer gone(kWaitMs);
    while (QFile::exists(program("start.log")) && !gone.hasExpired())
        QThread::msleep(20);
    EXPECT_FALSE(QFile::exists(program("start.log")));

    // A second start is refused and leaves the first one running.
    start(second);
    ASSERT_TRUE(second.waitForFinished(kWaitMs));
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains(kAlreadyRunning));
    EXPECT_FALSE(first.waitForFinished(300)); // still running
    // Its refusal leaves no start trace behind that would look like a start that hung.
    EXPECT_FALSE(QFile::exists(program("start.log")));

    // SIGTERM ends it the way "Beenden" does, without asking a password.
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(read_all(statusLog()).trimmed().endsWith("\tTavi\tProgramm wird beendet...\""));

    // A second start after that is a normal start: the folders exist, no new lines for them.
    start(first);
    ASSERT_TRUE(waitForText(statusLog(), "Willkommen zu Tavicam Tavi", first, 2));
    ::kill(pid_t(first.processId()), SIGINT);
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_EQ(read_all(statusLog()).count(QFile::encodeName(program("Web"))), 1);
}

TEST_F(TaviProcess, MissingTemplatesIsAnErrorAndNotCreated) {
    QDir(program("Templates")).removeRecursively();
    start(first);
    ASSERT_TRUE(waitForText(statusLog(), "Willkommen zu Tavicam Tavi", first));
    EXPECT_TRUE(read_all(errorLog()).contains(QFile::encodeName(program("Templates"))));
    EXPECT_FALSE(QDir(program("Templates")).exists());
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
}

TEST_F(TaviProcess, CorruptSettingsAreKeptAsideWithOneErrorLine) {
    QDir().mkpath(env.settingsDir());
    write_all(env.settingsDir() + "/Tavi_Settings.ini", "[Controller_Class]\nkaputt\n");
    write_all(env.settingsDir() + "/tavi.ini", "[Options]\nShow Tips at Startup=abc\n");
    start(first);
    ASSERT_TRUE(waitForText(statusLog(), "Willkommen zu Tavicam Tavi", first));
    EXPECT_EQ(read_all(errorLog()).count("cannot be read"), 1);
    EXPECT_EQ(QDir(env.settingsDir()).entryList({"Tavi_Settings.ini.broken-*"}).size(), 1);
    // A stored non-number under "Show Tips at Startup" is reported and start-up goes on.
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_TRUE(
        first.readAllStandardError().contains("Error: Type mismatch (Show Tips at Startup)"));
}

TEST_F(TaviProcess, LeftoverStartTraceKeepsItsMarkersUntilACompleteStart) {
    // A trace left by a start that hung: the next complete start deletes it.
    write_all(program("start.log"),
              "\"01.01.2026 10:00:00: 5\"\r\n\"01.01.2026 10:00:00: 10\"\r\n");
    start(first);
    ASSERT_TRUE(waitForText(statusLog(), "Willkommen zu Tavicam Tavi", first));
    QDeadlineTimer deadline(kWaitMs);
    while (QFile::exists(program("start.log")) && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_FALSE(QFile::exists(program("start.log")));
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
}

TEST_F(TaviProcess, StartPasswordDecidesWhetherTheProgramStarts) {
    const QByteArray hash = hash_admin_password("Geheim").toUtf8();
    ASSERT_FALSE(hash.isEmpty());
    QDir().mkpath(env.settingsDir());
    write_all(env.settingsDir() + "/Tavi_Settings.ini",
              "[Admin Class]\nmvarProtected0=1\nmvarAdminPasswort=" + hash + "\n");

    // A wrong answer (the password is case-sensitive) ends start-up at marker 290.
    qputenv("TAVI_DIALOG_ANSWERS", "geheim");
    start(first);
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_TRUE(read_all(program("start.log")).trimmed().endsWith(": 290\""));
    EXPECT_FALSE(read_all(statusLog()).contains("Willkommen zu Tavicam Tavi"));
    EXPECT_TRUE(read_all(statusLog()).contains("Zugang nicht authorisiert."));

    // The right one starts it.
    qputenv("TAVI_DIALOG_ANSWERS", "Geheim");
    start(second);
    qunsetenv("TAVI_DIALOG_ANSWERS");
    ASSERT_TRUE(waitForText(statusLog(), "Willkommen zu Tavicam Tavi", second));
    EXPECT_TRUE(read_all(statusLog()).contains("Zugang authorisiert."));
    ::kill(pid_t(second.processId()), SIGTERM);
    ASSERT_TRUE(second.waitForFinished(kWaitMs));

    // The settings hold the hash only, never the password itself.
    const QByteArray settings = read_all(env.settingsDir() + "/Tavi_Settings.ini");
    EXPECT_FALSE(settings.contains("Geheim"));
    EXPECT_TRUE(settings.contains("$argon2id$"));
}

namespace {

struct LogCase {
    const char* label;
    QByteArray settings;
};
void PrintTo(const LogCase& c, std::ostream* os) {
    *os << c.label;
}

class TaviProcessWithLogs : public TaviProcess, public ::testing::WithParamInterface<LogCase> {};

} // namespace

// With every log on and a small byte limit (archives made during start-up) the program must
// still start completely and end cleanly.
TEST_P(TaviProcessWithLogs, StartsCompletelyAndEndsOnSigterm) {
    QDir().mkpath(env.settingsDir());
    write_all(env.settingsDir() + "/Tavi_Settings.ini",
              GetParam().settings +
                  // a second webcam: two progress bars in the status bar
                  "[Controller_Class]\nCount=2\nName2=HOF\n");
    QDir(program("Templates")).removeRecursively(); // one Error line during start-up
    start(first);
    QDeadlineTimer deadline(kWaitMs);
    while (QFile::exists(program("start.log")) && first.state() == QProcess::Running &&
           !deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_EQ(first.state(), QProcess::Running)
        << "start.log: " << read_all(program("start.log")).toStdString();
    ASSERT_FALSE(QFile::exists(program("start.log")));
    QThread::msleep(1500); // a heartbeat or two, layout events after the start

    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    const QByteArray status = log_with_archives(statusLog());
    EXPECT_TRUE(status.contains("Willkommen zu Tavicam Tavi"));
    EXPECT_TRUE(status.contains("Programm wird beendet..."));
    if (GetParam().settings.contains("[Debug_Logfile]")) {
        const QByteArray debug = log_with_archives(program("logs/Debug_Logfile.log"));
        EXPECT_TRUE(debug.contains("Ende Build"));
        EXPECT_TRUE(debug.contains("Ende set_Progress_to_Panel"));
    }
    if (GetParam().settings.contains("[Error_Logfile]")) {
        EXPECT_TRUE(
            log_with_archives(errorLog()).contains(QFile::encodeName(program("Templates"))));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachLog, TaviProcessWithLogs,
    ::testing::Values(
        LogCase{"Status", "[Status_Logfile]\nmvar_mitloggen=1\nmvar_BegrenzungBytes=300\n"},
        LogCase{"Error", "[Error_Logfile]\nmvar_mitloggen=1\nmvar_BegrenzungBytes=300\n"
                         "mvar_Show_Errors=0\n"},
        LogCase{"Debug", "[Debug_Logfile]\nmvar_mitloggen=1\nmvar_BegrenzungBytes=300\n"},
        LogCase{"All", "[Status_Logfile]\nmvar_BegrenzungBytes=300\n"
                       "[Error_Logfile]\nmvar_BegrenzungBytes=300\n"
                       "[Debug_Logfile]\nmvar_mitloggen=1\nmvar_BegrenzungBytes=300\n"}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.label); });
TEST_F(TaviProcess, TenSimultaneousStartsLeaveExactlyOneRunning) {
    constexpr int kStarts = 10;
    for (int i = 0; i < kStarts; ++i) {
        more.push_back(std::make_unique<QProcess>());
        more.back()->setProcessEnvironment(environment());
    }
    for (auto& p : more)
        p->start(QStringLiteral(TAVI_BUILD_DIR "/tavi"), {});
    for (auto& p : more)
        ASSERT_TRUE(p->waitForStarted(kWaitMs));

    // All but one give up with the refusal; the one left completes its start.
    auto running = [&] {
        QList<QProcess*> left;
        for (auto& p : more)
            if (p->state() != QProcess::NotRunning) left << p.get();
        return left;
    };
    QDeadlineTimer deadline(kWaitMs);
    while (running().size() > 1 && !deadline.hasExpired())
        for (QProcess* p : running())
            p->waitForFinished(20); // a process's end is only noticed while waiting for it
    ASSERT_EQ(running().size(), 1);
    QProcess* survivor = running().front();
    ASSERT_TRUE(waitForText(statusLog(), "Willkommen zu Tavicam Tavi", *survivor))
        << survivor->readAllStandardError().toStdString();
    for (auto& p : more) {
        if (p.get() == survivor) continue;
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 1);
        EXPECT_TRUE(p->readAllStandardError().contains(kAlreadyRunning));
    }
    EXPECT_FALSE(survivor->waitForFinished(300)); // still running
    EXPECT_EQ(read_all(statusLog()).count("Willkommen zu Tavicam Tavi"), 1);

    ::kill(pid_t(survivor->processId()), SIGTERM);
    ASSERT_TRUE(survivor->waitForFinished(kWaitMs));
    EXPECT_EQ(survivor->exitCode(), 0);

    // The settings folder and everything in it are the owner's alone.
    EXPECT_EQ(mode_of(env.settingsDir()), 0700);
    const QStringList files = QDir(env.settingsDir()).entryList(QDir::Files);
    EXPECT_TRUE(files.contains("Tavi_Settings.ini")) << files.join(' ').toStdString();
    for (const QString& f : files)
        EXPECT_EQ(mode_of(env.settingsDir() + "/" + f), 0600) << f.toStdString();
}

// Another local user owns everything in the shared temporary folder: a listener under the
// name older versions used there, and the folder name a private runtime folder of ours
// would get when XDG_RUNTIME_DIR is unset. Neither stops a start, nor the refusal of a
// second one.
TEST_F(TaviProcess, AnotherUsersSocketsInTheTemporaryFolderDoNotStopAStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's listener needs root";
    const QString shared = env.root() + "/tmp";
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    const QByteArray hash =
        QCryptographicHash::hash(env.settingsDir().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    ForeignListener oldName(shared + QStringLiteral("/tavi-%1-%2").arg(::geteuid()).arg(hash));
    ASSERT_TRUE(oldName.ok());
    const QString squatted = shared + QStringLiteral("/tavi-%1").arg(::geteuid());
    QDir().mkpath(squatted);
    ::chown(QFile::encodeName(squatted).constData(), ForeignListener::kNobody,
            ForeignListener::kNobody);

    QProcessEnvironment e = environment();
    e.remove("XDG_RUNTIME_DIR");
    e.insert("TMPDIR", shared);
    start(first, e);
    ASSERT_TRUE(waitForText(statusLog(), "Willkommen zu Tavicam Tavi", first))
        << first.readAllStandardError().toStdString();
    // Nothing of ours went into the other user's folder.
    EXPECT_TRUE(QDir(squatted).isEmpty());

    start(second, e);
    ASSERT_TRUE(second.waitForFinished(kWaitMs));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains(kAlreadyRunning));
    EXPECT_FALSE(first.waitForFinished(300)); // still running
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
}

// A crash leaves the socket file behind; the lock dies with the process, so the next start
// is a normal one and takes the socket over.
TEST_F(TaviProcess, StartAfterACrashIsNotRefused) {
    start(first);
    ASSERT_TRUE(waitForText(statusLog(), "Willkommen zu Tavicam Tavi", first));
    first.kill();
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_FALSE(QDir(env.root()).entryList({"tavi-*.sock"}, QDir::System).isEmpty());

    start(first);
    ASSERT_TRUE(waitForText(statusLog(), "Willkommen zu Tavicam Tavi", first, 2))
        << first.readAllStandardError().toStdString();
    start(second);
    ASSERT_TRUE(second.waitForFinished(kWaitMs));
    EXPECT_TRUE(second.readAllStandardError().contains(kAlreadyRunning));
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(TaviProcess, TinyLogLimitsArchiveDuringStartUpAndLoseNoLine) {
    // A limit of 0 (raised to the minimum, with an Error line) and one of a few hundred
    // bytes: the logs are archived again and again during start-up, several times within
    // one second.
    QDir().mkpath(env.settingsDir());
    write_all(env.settingsDir() + "/Tavi_Settings.ini",
              "[Status_Logfile]\nmvar_BegrenzungBytes=0\n\n"
              "[Error_Logfile]\nmvar_BegrenzungBytes=300\n");
    start(first);
    QDeadlineTimer deadline(kWaitMs);
    while (!log_with_archives(statusLog()).contains("Willkommen zu Tavicam Tavi") &&
           first.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_TRUE(log_with_archives(statusLog()).contains("Willkommen zu Tavicam Tavi"))
        << first.readAllStandardError().toStdString();
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_EQ(first.exitCode(), 0);

    const QByteArray status = log_with_archives(statusLog());
    EXPECT_TRUE(status.endsWith("\tTavi\tProgramm wird beendet...\"\r\n"));
    // Every folder line of the first start is there once: no archive replaced another.
    for (const char* folder : {"Files", "Grabber", "Temp", "Update", "Web"})
        EXPECT_EQ(count_path(status, program(folder)), 1) << folder;
    const QDir logs(program("logs"));
    EXPECT_GT(logs.entryList({"*_Status_Logfile.log.zip"}).size(), 3);
    EXPECT_TRUE(logs.entryList({"*_Status_Logfile.log", "*_Error_Logfile.log"}).isEmpty());

    const QByteArray errors = log_with_archives(errorLog());
    EXPECT_EQ(errors.count("Status_Logfile / init_log"), 1);
    EXPECT_EQ(errors.count("Error_Logfile / init_log"), 0); // 300 is a limit that works
}

// A webcam marked for automatic start with the sample video as its source: once the program
// has started, viewers can watch it.
TEST_F(TaviProcess, AnAutostartWebcamStreamsSoonAfterTheStart) {
    const int port = media_test::freePort();
    QDir().mkpath(env.settingsDir());
    write_all(env.settingsDir() + "/Tavi_Settings.ini",
              "[Encoder_Class WEBCAM 1]\nmvarAutostart=1\nmvarEncode_Datei=1\n"
              "mvarEncode_Datei_Schleife=1\nmvarDateiDriver=" +
                  QFile::encodeName(program("Templates/Sample.wmv")) +
                  "\nmvarPull_Port=" + QByteArray::number(port) + "\n");
    QElapsedTimer clock;
    clock.start();
    start(first);
    ASSERT_TRUE(waitForText(statusLog(), "Willkommen zu Tavicam Tavi", first))
        << first.readAllStandardError().toStdString();
    // Streaming within 5 s of the start: a player decodes it.
    QTcpSocket probe;
    while (clock.elapsed() < 5000) {
        probe.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (probe.waitForConnected(200)) break;
        QThread::msleep(100);
    }
    probe.abort();
    EXPECT_LT(clock.elapsed(), 5000);
    const media_test::Decoded d =
        media_test::decode(QStringLiteral("http://127.0.0.1:%1/").arg(port), 1.5);
    EXPECT_GE(d.videoFrames, 5) << d.errors.toStdString();
    EXPECT_TRUE(read_all(statusLog()).contains("Autostart Encoder WEBCAM 1"));
    EXPECT_TRUE(read_all(statusLog()).contains("Encoder started."));
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    // Ending with a running webcam is a clean end (the engines go with the registry).
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

// Any client that reaches the chat port (which an operator opens to the Internet) floods the
// chat with short connections carrying pipelined requests, with the default settings and
// every log on: the program keeps running and answering and ends cleanly.
TEST_F(TaviProcess, ChatFloodLeavesTheProgramRunningAndAnswering) {
    const int port = media_test::freePort();
    QDir().mkpath(env.settingsDir());
    write_all(env.settingsDir() + "/Tavi_Settings.ini",
              "[ChatServer_Class]\nmvarServerPort=" + QByteArray::number(port) +
                  "\n[Debug_Logfile]\nmvar_mitloggen=1\n[Error_Logfile]\nmvar_Show_Errors=0\n");
    start(first);
    ASSERT_TRUE(waitForText(statusLog(), "Chat Server active...1", first));

    const int total = peer_test::flood_size(10000);
    constexpr int kThreads = 8;
    std::vector<std::unique_ptr<peer_test::ChatFlooder>> flooders;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        flooders.push_back(std::make_unique<peer_test::ChatFlooder>());
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t] { flooders[t]->run(port, total / kThreads, t * (total / kThreads)); });
    for (std::thread& t : threads)
        t.join();
    int made = 0;
    for (const auto& f : flooders)
        made += f->made;
    EXPECT_GE(made, total * 9 / 10);
    ASSERT_FALSE(first.waitForFinished(500))
        << "ended with " << first.exitCode() << (first.exitStatus() ? " (crashed)" : "") << ": "
        << first.readAllStandardError().right(600).toStdString();

    // Still answering, with the flood's lines.
    QTcpSocket browser;
    browser.bind(QHostAddress(QStringLiteral("127.0.0.99")), 0);
    browser.connectToHost(QHostAddress::LocalHost, quint16(port));
    ASSERT_TRUE(browser.waitForConnected(kWaitMs));
    browser.write("GET /LINKS.HTML HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray answer;
    QDeadlineTimer deadline(kWaitMs);
    // It may still be working off the flood's last requests.
    while (!answer.contains("</html>") && !deadline.hasExpired() &&
           browser.state() == QAbstractSocket::ConnectedState) {
        browser.waitForReadyRead(200);
        answer += browser.readAll();
    }
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.left(200).toStdString();
    EXPECT_TRUE(answer.contains("<b>Flut")) << answer.right(400).toStdString();

    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}
