/*
 * Tests SingleInstance. The first start claims a lock file and listens on a local socket. A later
 * start with the same settings folder fails to claim, and the running one emits raiseRequested.
 * The fixture points XDG_RUNTIME_DIR and TMPDIR at private folders inside a TempEnv and keeps a
 * QCoreApplication, so wait_for can process the socket events. Further tests cover a lock held
 * before anyone listens, stale socket files, how the socket's folder is chosen and tightened, and
 * the helpers that read a socket peer's user.
 */
#include "platform/single_instance.h"
#include "platform/socket_peer.h"
#include "support/foreign_listener.h"
#include "support/temp_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Permission bits, including setuid, setgid and sticky, of the path itself (lstat does not follow
// a link), or -1 when the path cannot be examined.
int mode_of(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Pumps the event loop for up to 5 s so queued socket signals get delivered; done is asked once
// more after the loop, so a condition met right at the deadline still counts.
bool wait_for(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Sets an environment variable for the lifetime of the object; an empty value unsets it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value) : name_(name), old_(qgetenv(name)) {
        if (value.isEmpty())
            qunsetenv(name_);
        else
            qputenv(name_, QFile::encodeName(value));
    }
    // qgetenv gives a null array for a variable that was unset, so the destructor can tell unset
    // from set-to-empty and restore exactly that.
    ~ScopedEnv() {
        if (old_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, old_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals passed
    // here do.
    const char* name_;
    QByteArray old_;
};

// A runtime folder (0700) and a shared temporary folder (1777, like /tmp) of the test's own.
class SingleInstanceTest : public ::testing::Test {
protected:
    // One application object for the whole suite, made only if none exists yet; argc and argv are
    // static because QCoreApplication needs them valid for its whole lifetime.
    static void SetUpTestSuite() {
        if (QCoreApplication::instance()) return;
        static int argc = 1;
        static char name[] = "single_instance_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    // The body runs after the members are built, so the environment already points at these
    // folders; 01777 gives the shared folder /tmp's world-writable sticky mode.
    SingleInstanceTest() {
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(shared());
        ::chmod(QFile::encodeName(shared()).constData(), 01777);
    }

    QString runtime() const { return env.root() + "/run"; }
    QString shared() const { return env.root() + "/tmp"; }
    // The per-user folder expected under TMPDIR when the runtime folder cannot be used, e.g.
    // tavi-1000 for user id 1000.
    QString ownTemp() const { return shared() + QStringLiteral("/tavi-%1").arg(::geteuid()); }

    // Members are built in declaration order, so env's root exists before runtimeVar and tmpVar
    // are built from it; in reverse order the variables are restored before the TempEnv goes away.
    TempEnv env;
    ScopedEnv runtimeVar{"XDG_RUNTIME_DIR", runtime()};
    ScopedEnv tmpVar{"TMPDIR", shared()};
};

// At most sizeof sun_path - 1 bytes are copied, so a longer path is cut short but the zeroed
// struct keeps a terminating NUL.
sockaddr_un address_of(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, native.constData(),
                std::min(size_t(native.size()), sizeof addr.sun_path - 1));
    return addr;
}

// A socket file nobody listens on, as a killed instance leaves it.
void leave_dead_socket(const QString& path) {
    const sockaddr_un addr = address_of(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind creates the socket file; closing without listen or unlink leaves a file on which every
    // connect is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

// A connected socket, or -1.
int connect_to(const QString& path) {
    const sockaddr_un addr = address_of(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // On failure the descriptor is closed here, so the caller owns only descriptors of 0 or more.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
    ::close(fd);
    return -1;
}

} // namespace

TEST_F(SingleInstanceTest, OneRunsAndALaterStartBringsItToTheFront) {
    const QString settings = env.settingsDir();
    auto first = std::make_unique<SingleInstance>(settings);
    ASSERT_TRUE(first->claim());
    int raised = 0;
    QObject::connect(first.get(), &SingleInstance::raiseRequested, [&] { ++raised; });

    EXPECT_EQ(QFileInfo(first->socketPath()).absolutePath(), runtime());
    // A successful claim leaves the settings folder at 0700 and the lock file at 0600.
    EXPECT_EQ(mode_of(settings), 0700);
    EXPECT_EQ(mode_of(first->lockPath()), 0600);

    SingleInstance second(settings);
    EXPECT_FALSE(second.claim());
    // The second start's refused claim is what makes the first emit raiseRequested, counted by the
    // lambda above.
    EXPECT_TRUE(wait_for([&] { return raised == 1; }));

    // Once the first has ended, the next start runs, and its socket survives the end of the
    // first one (a late close must not remove the successor's socket file).
    first.reset();
    SingleInstance third(settings);
    ASSERT_TRUE(third.claim());
    int thirdRaised = 0;
    QObject::connect(&third, &SingleInstance::raiseRequested, [&] { ++thirdRaised; });
    SingleInstance fourth(settings);
    EXPECT_FALSE(fourth.claim());
    EXPECT_TRUE(wait_for([&] { return thirdRaised == 1; }));
}

// Two simultaneous starts: the other one has taken the lock but is not listening yet. The
// lock alone decides; no socket is needed to be refused.
TEST_F(SingleInstanceTest, AStartHoldingTheLockCountsBeforeItListens) {
    SingleInstance late(env.settingsDir());
    QDir().mkpath(env.settingsDir());
    // The other start is played by flock on the same lock path; O_CREAT because the lock file need
    // not exist yet.
    const int other =
        ::open(QFile::encodeName(late.lockPath()).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(late.claim());
    // Refused with no socket file made: the lock is checked before anything is bound.
    EXPECT_FALSE(QFileInfo::exists(late.socketPath()));

    ::close(other); // the other start ended: the lock is free again
    EXPECT_TRUE(late.claim());
}

TEST_F(SingleInstanceTest, EachSettingsFolderHasItsOwnInstance) {
    // Different settings folders give different socket paths, so both claims succeed side by side.
    SingleInstance a(env.root() + "/one/tavi");
    SingleInstance b(env.root() + "/two/tavi");
    EXPECT_NE(a.socketPath(), b.socketPath());
    EXPECT_TRUE(a.claim());
    EXPECT_TRUE(b.claim());
}

TEST_F(SingleInstanceTest, SocketLeftByAKilledInstanceIsTakenOver) {
    SingleInstance first(env.settingsDir());
    // A socket file is bound and closed at the very path first will use, before first claims.
    leave_dead_socket(first.socketPath());
    ASSERT_TRUE(first.claim());
    int raised = 0;
    QObject::connect(&first, &SingleInstance::raiseRequested, [&] { ++raised; });
    SingleInstance second(env.settingsDir());
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(wait_for([&] { return raised == 1; }));
}

TEST_F(SingleInstanceTest, SocketFolderIsOneOnlyWeCanEnter) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString runtimeVar;
        QString expected;
        bool needsRoot;
    };
    const QString loose = env.root() + "/loose";
    const QString mine = env.root() + "/mine";
    // From the cases: the runtime folder is used only when its path is absolute and only we can
    // enter it. Otherwise the socket goes to the per-user folder in TMPDIR, which is tightened to
    // 0700 when it is ours. If that name is a link or belongs to another user, the settings folder
    // holds the socket. Handing the folder to another user needs root, so that case is skipped
    // without it.
    const Case cases[] = {
        {"private runtime folder", [] {}, runtime(), runtime(), false},
        {"runtime folder unset", [] {}, QString(), ownTemp(), false},
        {"relative runtime folder", [] {}, QStringLiteral("run"), ownTemp(), false},
        {"runtime folder others can enter",
         [&] {
             QDir().mkpath(loose);
             ::chmod(QFile::encodeName(loose).constData(), 0755);
         },
         loose, ownTemp(), false},
        {"own temporary folder left open by us is tightened",
         [&] {
             QDir().mkpath(ownTemp());
             ::chmod(QFile::encodeName(ownTemp()).constData(), 0755);
         },
         QString(), ownTemp(), false},
        {"own temporary folder name is a link",
         [&] {
             QDir().mkpath(mine);
             ::chmod(QFile::encodeName(mine).constData(), 0700);
             QFile::link(mine, ownTemp());
         },
         QString(), env.settingsDir(), false},
        {"own temporary folder name taken by another user",
         [&] {
             QDir().mkpath(ownTemp());
             ::chown(QFile::encodeName(ownTemp()).constData(), ForeignListener::kNobody,
                     ForeignListener::kNobody);
         },
         QString(), env.settingsDir(), true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !root) continue;
        // Each case starts without the per-user folder: removeRecursively clears a folder, and
        // remove clears a link or file of that name.
        QDir(ownTemp()).removeRecursively();
        QFile::remove(ownTemp());
        c.prepare();
        // Scoped inside the loop body, so each case's XDG_RUNTIME_DIR is undone before the next;
        // an empty value unsets it.
        ScopedEnv var("XDG_RUNTIME_DIR", c.runtimeVar);
        SingleInstance instance(env.settingsDir());
        const QString folder = QFileInfo(instance.socketPath()).absolutePath();
        EXPECT_EQ(folder, c.expected) << c.what;
        ASSERT_TRUE(instance.claim()) << c.what;
        // Whichever folder was chosen ends at mode 0700 once the claim has succeeded.
        EXPECT_EQ(mode_of(folder), 0700) << c.what;
        EXPECT_TRUE(QFileInfo(instance.socketPath()).exists()) << c.what;
        QFile::remove(ownTemp()); // the link, if any
    }
}

// Without a lock (here: its name is taken by a folder) the socket alone decides, and only
// a peer of our own user counts.
TEST_F(SingleInstanceTest, WithoutTheLockOnlyOurUsersPeerCountsAsRunning) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's listener needs root";
    SingleInstance first(env.settingsDir());
    // A folder at the lock path makes the lock unusable, so the claim falls back to testing the
    // socket.
    ASSERT_TRUE(QDir().mkpath(first.lockPath()));
    ForeignListener foreign(first.socketPath());
    ASSERT_TRUE(foreign.ok());
    EXPECT_TRUE(first.claim());

    // The listener of another user was replaced: we listen there now.
    QLocalSocket probe;
    probe.connectToServer(first.socketPath());
    ASSERT_TRUE(probe.waitForConnected(1000));
    // The listener now at that path belongs to our user, so the other user's one was not taken for
    // a running instance.
    EXPECT_TRUE(socket_peer_is_us(probe.socketDescriptor()));
    SingleInstance second(env.settingsDir());
    EXPECT_FALSE(second.claim());
}

TEST(SocketPeer, TellsOurUserFromAnother) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(socket_peer_uid(pair[0]), ::geteuid());
    EXPECT_TRUE(socket_peer_is_us(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    // For an invalid descriptor both calls give a false result rather than a user id.
    EXPECT_FALSE(socket_peer_uid(-1));
    EXPECT_FALSE(socket_peer_is_us(-1));

    // The checks below need root to listen as another user; the skip comes after the checks above,
    // so their results still count.
    if (::geteuid() != 0) GTEST_SKIP() << "another user's listener needs root";
    TempEnv env;
    const QString path = env.root() + "/foreign.sock";
    ForeignListener foreign(path);
    ASSERT_TRUE(foreign.ok());
    const int fd = connect_to(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(socket_peer_uid(fd), ForeignListener::kNobody);
    EXPECT_FALSE(socket_peer_is_us(fd));
    ::close(fd);
}
