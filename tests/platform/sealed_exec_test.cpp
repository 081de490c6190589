// Starting a program from bytes in memory: it runs as given, with its arguments as they
// are, detached, and with none of the caller's other descriptors or signal settings.

#include "platform/sealed_exec.h"

#include "support/media_support.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Waits for a file the started program writes last, and gives its content.
QByteArray wait_for_file(const QString& path) {
    media_test::waitFor([&] { return QFile::exists(path + ".done"); }, 10000);
    return read_all(path);
}

} // namespace

TEST(SealedExec, ScriptGetsItsArgumentsAsTheyAre) {
    QTemporaryDir dir;
    const QByteArray script =
        "#!/bin/sh\nout=\"$1\"; shift\nprintf '[%s]\\n' \"$@\" > \"$out/args\"\n"
        "touch \"$out/args.done\"\n";
    const QStringList arguments{dir.path(), "two words", "$(touch nope)", "'\";|&", ""};
    ASSERT_EQ(start_sealed_program(script, dir.path() + "/update.sh", arguments), "");
    EXPECT_EQ(wait_for_file(dir.path() + "/args"), "[two words]\n[$(touch nope)]\n['\";|&]\n[]\n");
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/nope"));
}

TEST(SealedExec, MachineCodeRuns) {
    QTemporaryDir dir;
    const QByteArray touch = read_all("/usr/bin/touch");
    ASSERT_FALSE(touch.isEmpty());
    const QString made = dir.path() + "/made";
    ASSERT_EQ(start_sealed_program(touch, "touch", {made, made + ".done"}), "");
    wait_for_file(made);
    EXPECT_TRUE(QFile::exists(made));
}

TEST(SealedExec, BytesThatAreNoProgramAreReported) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"text", "just some text\n"},
        {"nothing", ""},
        {"missing interpreter", "#!/nonexistent/interpreter\n"},
    };
    for (const Case& c : cases) {
        const QString problem = start_sealed_program(c.bytes, "update", {});
        EXPECT_TRUE(problem.startsWith("fexecve: ")) << c.name << ": " << problem.toStdString();
    }
}

TEST(SealedExec, ProgramRunsOnItsOwnWithNothingOfTheCallers) {
    QTemporaryDir dir;
    // A descriptor of ours that any child would inherit, at a number the script looks for.
    const int inheritable = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inheritable, 0);
    ASSERT_EQ(::dup2(inheritable, 77), 77);
    ::close(inheritable);
    // A blocked and an ignored signal of ours.
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &before), 0);
    const auto oldUsr2 = std::signal(SIGUSR2, SIG_IGN);

    const QByteArray script =
        "#!/bin/sh\nout=\"$1\"\n"
        "if [ -e /proc/$$/fd/77 ]; then echo inherited; else echo own; fi > \"$out/fd\"\n"
        "readlink /proc/$$/fd/0 > \"$out/stdin\"\n"
        "cut -d' ' -f4,6 /proc/$$/stat > \"$out/parent-session\"\n"
        "echo $$ > \"$out/pid\"\n"
        // Read by the shell itself: around a fork of its own it blocks every signal.
        "while IFS= read -r line; do case \"$line\" in Sig[BI][lg][kn]:*) echo \"$line\";; esac; "
        "done < /proc/$$/status > \"$out/signals\"\n"
        "touch \"$out/fd.done\"\n";
    const QString problem = start_sealed_program(script, "update", {dir.path()});

    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    std::signal(SIGUSR2, oldUsr2);
    ::close(77);
    ASSERT_EQ(problem, "");
    EXPECT_EQ(wait_for_file(dir.path() + "/fd"), "own\n");
    EXPECT_EQ(read_all(dir.path() + "/stdin"), "/dev/null\n");
    // Its own session, and not our child: it goes on when we end.
    const QList<QByteArray> parentSession =
        read_all(dir.path() + "/parent-session").trimmed().split(' ');
    ASSERT_EQ(parentSession.size(), 2);
    EXPECT_NE(parentSession[0].toLongLong(), qint64(::getpid()));
    EXPECT_EQ(parentSession[1], read_all(dir.path() + "/pid").trimmed());
    EXPECT_EQ(read_all(dir.path() + "/signals"),
              "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}
