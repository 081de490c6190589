/*
 * Publishes releases with libsodium. make_release_keys makes an Ed25519 key pair and writes both
 * halves as new base64 files without replacing any entry. sign_release reads the secret key file
 * and makes a detached signature of the update program. It checks that signature with the update's
 * own check, then writes program, signature and version file into the output folder and its
 * "release" subfolder. Secret bytes live in SecretBytes, which zeroes them when it goes.
 * create_new_file and name_taken use POSIX calls directly, so that no existing entry or link is
 * followed.
 */
#include "update/release_publisher.h"

#include "platform/whole_file.h"
#include "update/release_key.h"
#include "update/update_signature.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sodium.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A 64-byte secret key in base64 is 88 characters plus a line break; anything far larger is no key
// file.
constexpr qint64 kMaxSecretKeyFileBytes = 4096;

QString system_error(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

// Any entry under the name, a dangling symbolic link included.
bool name_taken(const QString& path) {
    struct stat about = {};
    // lstat rather than stat, so a link counts as taken even when its target is missing.
    return ::lstat(QFile::encodeName(path).constData(), &about) == 0;
}

// A new file with exactly data and mode; never replaces or follows anything under the name.
QString create_new_file(const QString& path, const QByteArray& data, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return path + QStringLiteral(": ") + system_error(errno);
    QString problem;
    if (::fchmod(fd, mode) != 0) problem = system_error(errno); // whatever the umask said
    for (qsizetype at = 0; problem.isEmpty() && at < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + at, size_t(data.size() - at));
        // An interrupted write is retried. A write of 0 bytes is taken as a full disk, so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            problem = system_error(n < 0 ? errno : ENOSPC);
        else
            at += n;
    }
    // fsync before close, so that a failure to reach the disk is reported here instead of being
    // lost.
    if (problem.isEmpty() && ::fsync(fd) != 0) problem = system_error(errno);
    if (::close(fd) != 0 && problem.isEmpty()) problem = system_error(errno);
    if (problem.isEmpty()) return QString();
    ::unlink(name.constData());
    return path + QStringLiteral(": ") + problem;
}

// Secret bytes wiped when they go.
class SecretBytes {
public:
    // Size 0 serves as an empty holder that bytes are then moved into.
    explicit SecretBytes(qsizetype size) : bytes_(size, '\0') {}
    ~SecretBytes() { wipe(); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    unsigned char* data() { return reinterpret_cast<unsigned char*>(bytes_.data()); }
    QByteArray& bytes() { return bytes_; }
    void wipe() {
        // Safe to call twice: the explicit wipe in sign_release, then the destructor.
        if (!bytes_.isEmpty()) sodium_memzero(bytes_.data(), size_t(bytes_.size()));
    }

private:
    QByteArray bytes_;
};

// The secret key of a key file; "" or why not. warning: what the operator should know.
QString read_secret_key(const QString& file, SecretBytes* secret, QString* warning) {
    RegularFileRead read = read_regular_file(file, kMaxSecretKeyFileBytes);
    // The file text moves into SecretBytes as well, so the base64 form is zeroed too.
    SecretBytes text(0);
    text.bytes() = std::move(read.data);
    switch (read.outcome) {
    case RegularFileRead::Read:
        break;
    case RegularFileRead::Missing:
        return QStringLiteral("no secret key file: ") + file;
    case RegularFileRead::TooLarge:
        return QStringLiteral("%1 is no tavi-release secret key (too large)").arg(file);
    case RegularFileRead::NotRegular:
    case RegularFileRead::Unreadable:
        return QStringLiteral("the secret key file cannot be read: ") + file +
               QStringLiteral(": ") + read.why;
    }
    struct stat about = {};
    // Only a warning: any group or other bit, as in mode 0640, triggers it.
    if (::stat(QFile::encodeName(file).constData(), &about) == 0 && (about.st_mode & 077) != 0)
        *warning = QStringLiteral("others may read the secret key file %1: chmod 600 it").arg(file);
    // trimmed drops the line break that make_release_keys writes after the base64.
    auto decoded = QByteArray::fromBase64Encoding(text.bytes().trimmed(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    const bool isBase64 = bool(decoded);
    SecretBytes bytes(0);
    bytes.bytes() = std::move(decoded.decoded);
    if (!isBase64 || bytes.bytes().size() != crypto_sign_SECRETKEYBYTES)
        return QStringLiteral("%1 is no tavi-release secret key").arg(file);
    // The key holds its seed and its public half: both must belong together.
    SecretBytes again(crypto_sign_SECRETKEYBYTES);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    // libsodium's secret key is the 32-byte seed followed by the public key. Made again from the
    // seed, all 64 bytes must come out the same.
    crypto_sign_seed_keypair(publicKey, again.data(), bytes.data());
    if (sodium_memcmp(again.data(), bytes.data(), crypto_sign_SECRETKEYBYTES) != 0)
        return QStringLiteral("the secret key in %1 is damaged").arg(file);
    // secret must hold crypto_sign_SECRETKEYBYTES bytes, as sign_release allocates it.
    std::memcpy(secret->data(), bytes.data(), crypto_sign_SECRETKEYBYTES);
    return QString();
}

// Handed to write_whole_file to give the published files mode 0644; a failure fills why.
bool publish_with_mode(int fd, QString* why) {
    if (::fchmod(fd, 0644) == 0) return true;
    *why = system_error(errno);
    return false;
}

} // namespace

bool is_publishable_version(const QString& version) {
    // Printable ASCII without the blank, 1 to 10 characters: "1.2.3" passes, "1.2 beta" does not.
    static const QRegularExpression form(QStringLiteral("^[\\x21-\\x7E]{1,10}$"));
    return form.match(version).hasMatch();
}

ReleaseKeys make_release_keys(const QString& folder) {
    ReleaseKeys out;
    if (sodium_init() < 0) {
        out.problem = QStringLiteral("libsodium cannot be initialised");
        return out;
    }
    const QDir dir(folder);
    out.secretFile = dir.absoluteFilePath(kReleaseSecretKeyFile);
    out.publicFile = dir.absoluteFilePath(kReleasePublicKeyFile);
    // Both names are checked before anything is made, so an existing file leaves the folder and
    // keys untouched.
    for (const QString& file : {out.secretFile, out.publicFile}) {
        if (name_taken(file)) {
            out.problem = file + QStringLiteral(" exists already: nothing was overwritten");
            return out;
        }
    }
    // Only a folder made here gets mode 0700; an existing one keeps its mode.
    if (!dir.exists()) {
        if (!QDir().mkpath(dir.absolutePath()) ||
            ::chmod(QFile::encodeName(dir.absolutePath()).constData(), 0700) != 0) {
            out.problem = QStringLiteral("the folder %1 cannot be made").arg(folder);
            return out;
        }
    }
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    SecretBytes secret(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(publicKey, secret.data());
    out.publicKey =
        release_key_text(QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey));
    SecretBytes secretText(0);
    secretText.bytes() = secret.bytes().toBase64();
    secretText.bytes().append('\n');
    // The secret file is written first. If the public file then fails, the secret is removed as
    // well, so no half pair remains.
    out.problem = create_new_file(out.secretFile, secretText.bytes(), 0600);
    if (!out.problem.isEmpty()) return out;
    out.problem = create_new_file(out.publicFile, out.publicKey.toLatin1() + '\n', 0644);
    if (!out.problem.isEmpty()) ::unlink(QFile::encodeName(out.secretFile).constData());
    return out;
}

ReleaseSigning sign_release(const QString& secretKeyFile, const QString& program,
                            const QString& version, const QString& outFolder, const QString& exe) {
    ReleaseSigning out;
    // The checks on the arguments come before any file is read.
    if (!is_publishable_version(version)) {
        out.problem = QStringLiteral("the version \"%1\" is not publishable: 1 to 10 characters, "
                                     "no blanks")
                          .arg(version);
        return out;
    }
    if (exe.isEmpty() || exe.contains(QLatin1Char('/')) || exe.contains(QLatin1Char(' '))) {
        out.problem = QStringLiteral("the program name \"%1\" is no file name").arg(exe);
        return out;
    }
    if (sodium_init() < 0) {
        out.problem = QStringLiteral("libsodium cannot be initialised");
        return out;
    }
    SecretBytes secret(crypto_sign_SECRETKEYBYTES);
    out.problem = read_secret_key(secretKeyFile, &secret, &out.warning);
    if (!out.problem.isEmpty()) return out;
    QByteArray bytes;
    out.problem = read_update_program(program, &bytes);
    if (!out.problem.isEmpty()) return out;

    // Left uninitialised because crypto_sign_detached fills all crypto_sign_BYTES.
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(bytes.constData()),
                         quint64(bytes.size()), secret.data());
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    // The public key comes from the secret key itself. The secret is wiped right after this, its
    // last use.
    crypto_sign_ed25519_sk_to_pk(publicKey, secret.data());
    secret.wipe();
    out.publicKey =
        release_key_text(QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey));
    // What the update will check, checked once here as well.
    out.problem = verify_signature(bytes, signature, out.publicKey);
    if (!out.problem.isEmpty()) return out;

    const QString sigText = QString::fromLatin1(signature.toBase64());
    // The same three files go into outFolder and into outFolder/release. The first failure stops
    // everything; files already written stay listed in written.
    for (const QString& folder : {outFolder, outFolder + QLatin1Char('/') + kReleaseFtpFolder}) {
        if (!QDir().mkpath(folder)) {
            out.problem = QStringLiteral("the folder %1 cannot be made").arg(folder);
            return out;
        }
        const QDir dir(folder);
        const std::pair<QString, QByteArray> files[] = {
            {release_program_file(exe), bytes},
            {release_signature_file(exe), sigText.toLatin1() + '\n'},
            {release_version_file(exe), version.toLatin1() + '\n'},
        };
        for (const auto& [name, data] : files) {
            const QString path = dir.absoluteFilePath(name);
            QString why;
            if (!write_whole_file(path, data, &why, publish_with_mode)) {
                out.problem = path + QStringLiteral(": ") + why;
                return out;
            }
            out.written << path;
        }
    }
    return out;
}
