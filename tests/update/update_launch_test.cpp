// The update program that starts is the one whose signature was verified, also while
// somebody else keeps replacing the file in the folder "Update".

#include "update/update_launch.h"

#include "platform/program_folder.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "update/signing_key.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Each program leaves its own mark, one line per start.
const QByteArray kSigned = "#!/bin/sh\necho signed >> \"$1/marks\"\n";
const QByteArray kUnsigned = "#!/bin/sh\necho unsigned >> \"$1/marks\"\n";

void write_file(const QByteArray& path, const QByteArray& data, int flags) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0755);
    if (fd < 0) return; // the file is being started: the next round writes it
    [[maybe_unused]] const ssize_t n = ::write(fd, data.constData(), size_t(data.size()));
    ::close(fd);
}

// Replaces the program over and over, between the signed and the unsigned one: by a new
// file renamed over it, and by rewriting it in place.
class SwappingWriter {
public:
    explicit SwappingWriter(const QString& program)
        : path_(QFile::encodeName(program)), thread_([this] { run(); }) {}
    ~SwappingWriter() {
        stop_ = true;
        thread_.join();
    }
    int rounds() const { return rounds_; }

private:
    void run() {
        const QByteArray spare = path_ + ".new";
        while (!stop_) {
            for (const QByteArray* program : {&kUnsigned, &kSigned}) {
                write_file(spare, *program, O_TRUNC);
                ::rename(spare.constData(), path_.constData());
            }
            for (const QByteArray* program : {&kUnsigned, &kSigned})
                write_file(path_, *program, O_TRUNC);
            ++rounds_;
        }
    }

    QByteArray path_;
    std::atomic<bool> stop_{false};
    std::atomic<int> rounds_{0};
    std::thread thread_;
};

} // namespace

TEST(UpdateLaunch, OnlyTheVerifiedBytesRunWhileTheFileIsSwapped) {
    media_test::ensureApp();
    TempEnv env;
    SigningKey key;
    ASSERT_TRUE(QDir().mkpath(working_path("Update")));
    const QString program = working_path("Update") + "/tavi_Update.exe";
    const QString signature = program + ".sig";
    write_all(program, kSigned);
    write_all(signature, key.sign(kSigned));
    const QString marks = program_folder() + "/marks";

    int started = 0;
    int refused = 0;
    {
        SwappingWriter writer(program);
        for (int attempt = 0; attempt < 400 && started < 25; ++attempt) {
            const UpdateLaunch launch = launch_verified_update(program, signature, key.publicKey());
            if (launch.started)
                ++started;
            else
                ++refused;
        }
        EXPECT_GT(writer.rounds(), 0);
    }
    ASSERT_GT(started, 0);
    EXPECT_GT(refused, 0) << "the writer had no effect: the test proves nothing";
    // Every program that was started has left its mark, and only the signed one did.
    const auto marked = [&](const QByteArray& mark) {
        return read_all(marks).split('\n').count(mark);
    };
    media_test::waitFor([&] { return marked("signed") + marked("unsigned") >= started; }, 10000);
    media_test::spin(300); // a program started more often than reported would show now
    EXPECT_EQ(marked("unsigned"), 0) << started << " started, " << refused << " refused";
    EXPECT_EQ(marked("signed"), started) << started << " started, " << refused << " refused";
}
