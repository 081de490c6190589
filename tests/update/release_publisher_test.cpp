/*
 * Runs the release tooling in a temporary folder. make_release_keys creates a key pair, and
 * sign_release uses its secret key file to publish a program, a version file and a detached
 * signature into a web folder. verify_signature_files, from the update side, then checks what was
 * published. The tests check file names and permissions, that keygen never overwrites, that bad
 * versions, names and keys are refused before anything is written, and that a secret key file
 * others may read only gives a warning.
 */
#include "update/release_publisher.h"

#include "support/temp_env.h"
#include "update/release_key.h"
#include "update/signing_key.h"
#include "update/update_signature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// lstat reports a link itself rather than its target. The mask keeps the permission bits plus
// setuid, setgid and sticky, and 0 stands for a path that could not be examined.
mode_t mode_of(const QString& path) {
    struct stat about = {};
    if (::lstat(QFile::encodeName(path).constData(), &about) != 0) return 0;
    return about.st_mode & 07777;
}

// A small shell script that writes into the folder given as its first argument; in this file it is
// only signed, copied and compared byte for byte.
const QByteArray kProgram = "#!/bin/sh\necho updated > \"$1/mark\"\n";

class ReleasePublisher : public ::testing::Test {
protected:
    // None of these paths exists when a test starts, so make_release_keys has to create keys()
    // itself, and the test then checks that folder's mode.
    QString keys() const { return env_.root() + "/keys"; }
    QString out() const { return env_.root() + "/www"; }
    QString program() const { return env_.root() + "/installer.sh"; }

    TempEnv env_;
};

} // namespace

TEST_F(ReleasePublisher, KeygenMakesAPrivateSecretKeyAndItsPublicKey) {
    const ReleaseKeys made = make_release_keys(keys());
    ASSERT_EQ(made.problem, "");
    EXPECT_EQ(made.secretFile, keys() + "/tavi-release.key");
    EXPECT_EQ(made.publicFile, keys() + "/tavi-release.pub");
    EXPECT_EQ(mode_of(made.secretFile), 0600u);
    EXPECT_EQ(mode_of(made.publicFile), 0644u);
    // Masked with 0777 because mode_of also returns the setuid, setgid and sticky bits.
    EXPECT_EQ(mode_of(keys()) & 0777, 0700u); // the folder it made
    EXPECT_EQ(read_all(made.publicFile), made.publicKey.toLatin1() + "\n");
    EXPECT_TRUE(parse_release_key(made.publicKey).has_value());
    // The secret key is neither the public key nor anywhere in what was returned.
    const QByteArray secret = read_all(made.secretFile).trimmed();
    // 64 bytes is the libsodium Ed25519 secret key size: the 32-byte seed followed by the 32-byte
    // public key.
    EXPECT_EQ(QByteArray::fromBase64(secret).size(), 64);
    EXPECT_FALSE(made.publicKey.contains(QString::fromLatin1(secret)));
    EXPECT_FALSE(made.problem.contains(QString::fromLatin1(secret)));

    // Two runs give two different keys.
    const ReleaseKeys other = make_release_keys(env_.root() + "/other");
    ASSERT_EQ(other.problem, "");
    EXPECT_NE(other.publicKey, made.publicKey);
}

TEST_F(ReleasePublisher, KeygenNeverOverwrites) {
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> prepare;
    };
    const Case cases[] = {
        {"a secret key", [](const QString& f) { write_all(f + "/tavi-release.key", "old"); }},
        {"a public key", [](const QString& f) { write_all(f + "/tavi-release.pub", "old"); }},
        {"a dangling link as the secret key",
         [](const QString& f) { QFile::link(f + "/nowhere", f + "/tavi-release.key"); }},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder named after it, so a file left by one case cannot be what
        // makes the next case refuse.
        const QString folder = env_.root() + "/" + c.name;
        QDir().mkpath(folder);
        c.prepare(folder);
        // System makes the listing include the dangling link, which a listing without it skips.
        // Comparing the same listing afterwards shows that no entry was added, removed or renamed.
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::System |
                                                          QDir::NoDotAndDotDot | QDir::Hidden);
        const ReleaseKeys made = make_release_keys(folder);
        EXPECT_TRUE(made.problem.contains("exists already")) << c.name;
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot |
                                         QDir::Hidden),
                  before)
            << c.name;
        // Had keygen written the secret key through the link, the link's target would now exist.
        EXPECT_FALSE(QFileInfo::exists(folder + "/nowhere")) << c.name;
        // Only regular files are read back, and each one must still hold the old text.
        for (const QString& f : QDir(folder).entryList(QDir::Files))
            EXPECT_EQ(read_all(folder + "/" + f), "old") << c.name;
    }
}

TEST_F(ReleasePublisher, SignWritesTheLayoutTheUpdateReadsOverHttpAndFtp) {
    const ReleaseKeys made = make_release_keys(keys());
    ASSERT_EQ(made.problem, "");
    write_all(program(), kProgram);
    const ReleaseSigning signing = sign_release(made.secretFile, program(), "1.2.3", out());
    ASSERT_EQ(signing.problem, "");
    EXPECT_EQ(signing.warning, "");
    EXPECT_EQ(signing.publicKey, made.publicKey);
    // The same three files must appear both at the top of out() and in its release subfolder, with
    // identical contents and a valid signature in each.
    for (const QString& folder : {out(), out() + "/release"}) {
        EXPECT_EQ(read_all(folder + "/tavi.txt"), "1.2.3\n") << folder.toStdString();
        EXPECT_EQ(read_all(folder + "/tavi_Update.exe"), kProgram);
        EXPECT_EQ(verify_signature_files(folder + "/tavi_Update.exe",
                                         folder + "/tavi_Update.exe.sig", made.publicKey),
                  "");
        for (const char* f : {"tavi.txt", "tavi_Update.exe", "tavi_Update.exe.sig"})
            EXPECT_EQ(mode_of(folder + "/" + f), 0644u) << f; // a web server reads
    }
    // Three files in each of two folders gives 6.
    EXPECT_EQ(signing.written.size(), 6);
    // Another key does not verify it.
    const SigningKey stranger;
    // A freshly made key pair stands in for a stranger: the signature verifies only against
    // made.publicKey, and this exact message is what the check returns otherwise.
    EXPECT_EQ(verify_signature_files(out() + "/tavi_Update.exe", out() + "/tavi_Update.exe.sig",
                                     stranger.publicKey()),
              "the signature does not match the update program");

    // A new release replaces the old one whole; another program name has files of its own.
    write_all(program(), kProgram + "# 1.2.4\n");
    // Signing again into the same out() must replace the version, program and signature together;
    // the old signature would not verify the new program bytes.
    ASSERT_EQ(sign_release(made.secretFile, program(), "1.2.4", out()).problem, "");
    EXPECT_EQ(read_all(out() + "/release/tavi.txt"), "1.2.4\n");
    EXPECT_EQ(verify_signature_files(out() + "/release/tavi_Update.exe",
                                     out() + "/release/tavi_Update.exe.sig", made.publicKey),
              "");
    // The fifth argument names the program: cam.txt is written beside the others, and tavi.txt
    // still says 1.2.4.
    ASSERT_EQ(sign_release(made.secretFile, program(), "7", out(), "cam").problem, "");
    EXPECT_EQ(read_all(out() + "/cam.txt"), "7\n");
    EXPECT_EQ(read_all(out() + "/tavi.txt"), "1.2.4\n");
}

TEST_F(ReleasePublisher, SignRefusesWhatTheUpdateCouldNotUse) {
    const ReleaseKeys made = make_release_keys(keys());
    ASSERT_EQ(made.problem, "");
    write_all(program(), kProgram);
    const QString damaged = env_.root() + "/damaged.key";
    QByteArray secret = QByteArray::fromBase64(read_all(made.secretFile).trimmed());
    // Byte 40 lies in the public half of the 64-byte key, so the seed and the stored public key no
    // longer belong together.
    secret[40] = char(secret[40] ^ 0x10); // in the public half
    write_all(damaged, secret.toBase64() + "\n");
    // A readable file in the wrong form: the one-line public key text where a secret key file is
    // expected.
    write_all(env_.root() + "/public-as-secret.key", read_all(made.publicFile));
    // A folder with a key file's name, so opening it gets past the missing-file check and fails at
    // reading instead.
    QDir().mkpath(env_.root() + "/folder.key");

    struct Case {
        const char* name;
        QString secret;
        QString program;
        QString version;
        QString exe;
        QString problem; // the start of it
    };
    // Each case breaks exactly one input, and only the start of the message is compared.
    // "1.2.3456789" is 11 characters long.
    const Case cases[] = {
        {"empty version", made.secretFile, program(), "", "tavi", "the version \"\""},
        {"11 characters", made.secretFile, program(), "1.2.3456789", "tavi", "the version"},
        {"blank in the version", made.secretFile, program(), "1 2", "tavi", "the version"},
        {"line break in the version", made.secretFile, program(), "1\n2", "tavi", "the version"},
        {"slash in the name", made.secretFile, program(), "1.0", "../tavi", "the program name"},
        {"no secret key file", env_.root() + "/missing.key", program(), "1.0", "tavi",
         "no secret key file"},
        {"a folder as the key", env_.root() + "/folder.key", program(), "1.0", "tavi",
         "the secret key file cannot be read"},
        {"the public key as the secret key", env_.root() + "/public-as-secret.key", program(),
         "1.0", "tavi", env_.root() + "/public-as-secret.key is no tavi-release secret key"},
        {"damaged key", damaged, program(), "1.0", "tavi", "the secret key in"},
        {"no program", made.secretFile, env_.root() + "/missing", "1.0", "tavi",
         "no update program"},
    };
    for (const Case& c : cases) {
        const ReleaseSigning signing = sign_release(c.secret, c.program, c.version, out(), c.exe);
        EXPECT_TRUE(signing.problem.startsWith(c.problem))
            << c.name << ": " << signing.problem.toStdString();
        // out() must not even exist afterwards: every check runs before anything is published.
        EXPECT_FALSE(QFileInfo::exists(out())) << c.name; // nothing published
    }
}

TEST_F(ReleasePublisher, SignWarnsWhenOthersMayReadTheSecretKey) {
    const ReleaseKeys made = make_release_keys(keys());
    ASSERT_EQ(made.problem, "");
    write_all(program(), kProgram);
    // Adding group and other read permission makes the file 0644 instead of 0600.
    QFile::setPermissions(made.secretFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadOther);
    const ReleaseSigning signing = sign_release(made.secretFile, program(), "1.0", out());
    EXPECT_EQ(signing.problem, "");
    // A secret key others may read only gives a warning; signing still succeeds and publishes.
    EXPECT_TRUE(signing.warning.contains("chmod 600")) << signing.warning.toStdString();
}
