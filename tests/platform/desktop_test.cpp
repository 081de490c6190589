#include "platform/desktop.h"

#include "support/temp_env.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A stand-in program that writes its arguments, one a line, to out.
QString fake_program(const QString& path, const QString& out) {
    write_all(path,
              QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1.part' && "
                             "/bin/mv '%1.part' '%1'\n")
                  .arg(out)
                  .toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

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
    EXPECT_FALSE(QFile::exists(env.root() + "/hacked.html"));

    set_shell_opener(env.root() + "/no-such-opener");
    EXPECT_FALSE(shell_open(path));
    EXPECT_FALSE(shell_open(""));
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

    play_beep(1); // no beep.wav yet
    write_all(env.programDir() + "/beep.wav", "RIFF");
    play_beep(0);
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(out));

    play_beep(1);
    EXPECT_EQ(wait_for_file(out), (env.programDir() + "/beep.wav\n").toUtf8());

    qputenv("PATH", oldPath);
}
