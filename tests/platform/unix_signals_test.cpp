/*
 * Checks the UnixSignals relay, which turns SIGTERM into the terminationRequested signal through a
 * pipe. Building the relay must open two descriptors that are non-blocking and close-on-exec, and
 * destroying it must close both and give SIGTERM back its default handler. A burst of SIGTERM
 * raised in a forked child must neither hang that child's handler on a full pipe nor stop the
 * parent's event loop from hearing about it.
 */
#include "platform/unix_signals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSet>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The open descriptors of this process (without the one that lists them).
QSet<int> open_fds() {
    QSet<int> fds;
    // The listing has a descriptor of its own, left out below so that two calls give equal sets.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return fds;
    while (const dirent* e = readdir(dir)) {
        bool ok = false;
        // Entries such as "." and ".." are not numbers, so toInt reports failure and they are
        // skipped.
        const int fd = QByteArray(e->d_name).toInt(&ok);
        if (ok && fd != dirfd(dir)) fds.insert(fd);
    }
    closedir(dir);
    return fds;
}

class UnixSignalsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "unix_signals_test";
        static char* argv[] = {name, nullptr};
        // A single application object, kept for the whole suite, because the relay's signals need
        // an event loop and a process can hold only one QCoreApplication.
        static QCoreApplication app(argc, argv);
    }
};

} // namespace

TEST_F(UnixSignalsTest, PipeEndsAreNonBlockingAndClosedOnDestruction) {
    const QSet<int> before = open_fds();
    QSet<int> pipe;
    {
        UnixSignals relay;
        // The set difference is exactly what the relay opened, which must be the two ends of its
        // pipe.
        pipe = open_fds() - before;
        ASSERT_EQ(pipe.size(), 2);
        for (int fd : pipe) {
            const int flags = fcntl(fd, F_GETFL);
            ASSERT_GE(flags, 0);
            EXPECT_TRUE(flags & O_NONBLOCK) << "fd " << fd;
            EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "fd " << fd;
        }
    }
    for (int fd : pipe) {
        errno = 0;
        // A closed descriptor makes fcntl fail with EBADF, so both ends must be gone once the
        // relay is out of scope.
        EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "fd " << fd << " still open";
        EXPECT_EQ(errno, EBADF);
    }
    // Nothing else was left open either.
    EXPECT_EQ(open_fds(), before);
    struct sigaction now = {};
    sigaction(SIGTERM, nullptr, &now);
    // After destruction the process must be back to the default action for SIGTERM.
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(UnixSignalsTest, ABurstOfSignalsNeverBlocksTheHandler) {
    UnixSignals relay;
    int received = 0;
    QObject::connect(&relay, &UnixSignals::terminationRequested, [&](int sig) {
        EXPECT_EQ(sig, SIGTERM);
        ++received;
    });
    // Far more signals than the pipe holds, with nobody reading: a blocking write end would
    // hang the handler (and so the child) for good.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0; i < 100000; ++i)
            raise(SIGTERM);
        _exit(0);
    }
    int status = -1;
    QDeadlineTimer deadline(20000);
    pid_t done = 0;
    // Polls every 20 ms for up to 20 s; waitpid returns 0 while the child still runs.
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && !deadline.hasExpired())
        usleep(20000);
    // A child still alive at the deadline is killed and reaped, so it does not outlive the test,
    // before the failure is reported.
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the signal handler blocked on a full pipe";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The pipe still works: the bursts reach the event loop.
    deadline = QDeadlineTimer(10000);
    // Events are run in 50 ms slices for up to 10 s until at least one terminationRequested has
    // arrived.
    while (received == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_GT(received, 0);
}
