/*
 * Creates and checks owner-only folders and files through POSIX calls. create_folder makes the
 * parents with Qt and the last level with mkdir at 0700. make_private_folder then checks the
 * result with stat, which follows links, and claim_private_folder with lstat, which does not.
 * tighten removes extra permission bits only from entries the effective user owns. On failure, a
 * message with strerror's text is written into the optional why.
 */
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

QString reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

void set_why(QString* why, const QString& text) {
    if (why) *why = text;
}

// Creates the last level of path with 0700 (its parents as usual); an existing one is fine.
bool create_folder(const QByteArray& native, const QString& path, QString* why) {
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent)) {
        set_why(why, QStringLiteral("%1 cannot be created").arg(parent));
        return false;
    }
    // EEXIST counts as success; the checks after this call decide whether the existing entry is
    // acceptable. The mode is still subject to the umask.
    if (::mkdir(native.constData(), kFolderMode) != 0 && errno != EEXIST) {
        set_why(why, QStringLiteral("%1 cannot be created: %2").arg(path, reason(errno)));
        return false;
    }
    return true;
}

bool tighten(const QByteArray& native, const struct stat& st, mode_t allowed) {
    // Leaves alone anything another user owns or anything with no bits beyond allowed: a file at
    // 0644 with allowed 0600 becomes 0600, while one at 0400 stays as it is.
    if (st.st_uid != ::geteuid() || (st.st_mode & 07777 & ~allowed) == 0) return true;
    return ::chmod(native.constData(), st.st_mode & allowed) == 0;
}

} // namespace

bool make_private_folder(const QString& path, QString* why) {
    const QByteArray native = QFile::encodeName(path);
    if (!create_folder(native, path, why)) return false;
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        set_why(why, QStringLiteral("%1 is no folder").arg(path));
        return false;
    }
    if (!tighten(native, st, kFolderMode)) {
        set_why(why, QStringLiteral("%1 cannot be made private: %2").arg(path, reason(errno)));
        return false;
    }
    return true;
}

bool claim_private_folder(const QString& path, QString* why) {
    const QByteArray native = QFile::encodeName(path);
    if (!create_folder(native, path, why)) return false;
    struct stat st {};
    // lstat sees a symbolic link itself, so a link to a folder fails S_ISDIR here.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        set_why(why, QStringLiteral("%1 is no folder").arg(path));
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        set_why(why, QStringLiteral("%1 belongs to another user").arg(path));
        return false;
    }
    if (!tighten(native, st, kFolderMode)) {
        set_why(why, QStringLiteral("%1 cannot be made private: %2").arg(path, reason(errno)));
        return false;
    }
    return true;
}

bool is_private_folder(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool restrict_to_owner(int fd) {
    return ::fchmod(fd, kFileMode) == 0;
}

bool tighten_to_owner(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat is used, so a symbolic link is neither followed nor changed, and the call returns
    // true.
    if (::lstat(native.constData(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return tighten(native, st, kFolderMode);
    if (S_ISREG(st.st_mode)) return tighten(native, st, kFileMode);
    return true;
}

bool sync_folder(const QString& path, QString* why) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        set_why(why, QStringLiteral("%1 cannot be opened: %2").arg(path, reason(errno)));
        return false;
    }
    // errno is copied before close, which may overwrite it. EINVAL and ENOTSUP mean the file
    // system cannot sync folders.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    const int error = errno;
    ::close(fd);
    if (!synced) set_why(why, QStringLiteral("%1 cannot be synced: %2").arg(path, reason(error)));
    return synced;
}
