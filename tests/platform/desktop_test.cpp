/*
 * Tests for shell_open, shell_open_checked and play_beep, each of which starts an external
 * program. A small shell script stands in for that program and writes the arguments it received,
 * one per line, to a file, so a test can read back exactly what was passed. set_shell_opener swaps
 * in the opener for a test, and the tests that change it set it back to "" at the end. play_beep
 * finds paplay through PATH, so the last test points PATH at a folder holding the script.
 */
#include "platform/desktop.h"

#include "support/temp_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A stand-in program that writes its arguments, one a line, to out.
QString fake_program(const QString& path, const QString& out) {
    // The script writes to out.part first and then moves it, so the output file only appears once
    // it is complete. wait_for_file relies on this and treats existence as done.
    write_all(path,
              QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1.part' && "
                             "/bin/mv '%1.part' '%1'\n")
                  .arg(out)
                  .toUtf8());
    // Owner read, write and execute, so the script can be started directly.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Polls every 20 ms for up to 20 s. After a timeout it still returns read_all, so a missing file
// fails the comparison instead of hanging the test.
QByteArray wait_for_file(const QString& path) {
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QThread::msleep(20);
    return read_all(path);
}

} // namespace

TEST(Desktop, ShellOpenHandsThePathAsOneArgumentToTheOpener) {
    TempEnv env;
    const QString out = env.root() + "/opened";
    set_shell_opener(fake_program(env.root() + "/opener", out));
    // Shell characters stay part of the one argument.
    const QString path = env.root() + "/a b; touch hacked.html";
    EXPECT_TRUE(shell_open(path));
    EXPECT_EQ(wait_for_file(out), path.toUtf8() + "\n");
    // If the path had passed through a shell, the part after the semicolon would have run as its
    // own command.
    EXPECT_FALSE(QFile::exists(env.root() + "/hacked.html"));

    set_shell_opener(env.root() + "/no-such-opener");
    // A missing opener and an empty path both make shell_open return false.
    EXPECT_FALSE(shell_open(path));
    EXPECT_FALSE(shell_open(""));
    set_shell_opener("");
}

TEST(Desktop, CheckedOpenReportsAnOpenerThatFindsNoProgramOrCannotStart) {
    int argc = 1;
    char name[] = "desktop_test";
    char* argv[] = {name, nullptr};
    // The checked open reports its result through events, so an event loop has to exist and be
    // processed below.
    QCoreApplication app(argc, argv);
    TempEnv env;
    // As xdg-open without a handler: a message on stderr and exit code 3.
    const QString refusing = env.root() + "/refusing";
    write_all(refusing, "#!/bin/sh\necho 'xdg-open: no method available' >&2\nexit 3\n");
    QFile::setPermissions(refusing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString out = env.root() + "/opened";
    const QString working = fake_program(env.root() + "/opener", out);

    struct Case {
        QString opener;
        bool fails;
        const char* cause;
    };
    // Cases: an opener that exits with 3 and a message on stderr, a path that cannot be started,
    // and a working opener.
    const Case cases[] = {{refusing, true, "exit code 3"},
                          {env.root() + "/no-such-opener", true, "cannot be started"},
                          {working, false, ""}};
    for (const Case& c : cases) {
        set_shell_opener(c.opener);
        QStringList causes;
        bool ended = false;
        shell_open_checked(env.root() + "/doc.html",
                           [&](const QString& cause) { causes << cause; });
        // Wait until the opener has ended (or could not start) and its events are through.
        QDeadlineTimer deadline(20000);
        // Stops as soon as a cause arrives or, for the working opener, once its output file
        // appears.
        while (!deadline.hasExpired() && !ended) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            ended = !causes.isEmpty() || (!c.fails && QFile::exists(out));
        }
        // Extra rounds let any late second report arrive, so the check for exactly one cause below
        // really counts them all.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (c.fails) {
            ASSERT_EQ(causes.size(), 1) << c.opener.toStdString();
            EXPECT_TRUE(causes[0].contains(c.cause)) << causes[0].toStdString();
        } else {
            EXPECT_TRUE(causes.isEmpty());
            EXPECT_EQ(read_all(out), (env.root() + "/doc.html\n").toUtf8());
        }
    }
    set_shell_opener("");
}

TEST(Desktop, BeepPlaysBeepWavThroughTheSoundPlayerOnlyWhenAskedAndPresent) {
    TempEnv env;
    const QString bin = env.root() + "/bin";
    QDir().mkpath(bin);
    const QString out = env.root() + "/played";
    fake_program(bin + "/paplay", out);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8());

    // Neither this call (no beep.wav) nor play_beep(0) may start the player; the 300 ms pause
    // gives a wrongly started player time to write its file.
    play_beep(1); // no beep.wav yet
    write_all(env.programDir() + "/beep.wav", "RIFF");
    play_beep(0);
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(out));

    play_beep(1);
    EXPECT_EQ(wait_for_file(out), (env.programDir() + "/beep.wav\n").toUtf8());

    // Restores PATH so later tests in the program find their tools.
    qputenv("PATH", oldPath);
}
