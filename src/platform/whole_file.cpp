/*
 * Writes files through QSaveFile, so the target is replaced only on commit, and reads regular
 * files through a non-blocking descriptor that a QFile then wraps. The writer runs the optional
 * prepare callback on the temporary file's descriptor before the first byte and checks the count
 * of each unbuffered write. The reader checks type and size with fstat before reading anything,
 * then asks for one byte more than the size.
 */
#include "platform/whole_file.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool write_whole_file(const QString& path, const QByteArray& data, QString* error,
                      const std::function<bool(int, QString*)>& prepare) {
    QSaveFile file(path);
    // Every failure path cancels the write, so QSaveFile discards the temporary file and the
    // target keeps its old content.
    auto fail = [&](const QString& why) {
        file.cancelWriting();
        if (error) *error = why;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(file.errorString());
    QString why;
    if (prepare && !prepare(file.handle(), &why)) return fail(why);
    qint64 done = 0;
    while (done < data.size()) {
        // A write may take fewer bytes than asked; the loop goes on from where it stopped, and a
        // count of zero or less is taken as failure.
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0)
            return fail(file.error() != QFileDevice::NoError
                            ? file.errorString()
                            : QStringLiteral("the file could not be written whole"));
        done += n;
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

RegularFileRead read_regular_file(const QString& path, qint64 maxBytes) {
    RegularFileRead result;
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.outcome = errno == ENOENT ? RegularFileRead::Missing : RegularFileRead::Unreadable;
        result.why = QString::fromLocal8Bit(strerror(errno));
        return result;
    }
    QFile file;
    // From here the QFile closes fd when it goes; an outcome not set below stays Unreadable, the
    // default.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.why = file.errorString();
        return result;
    }
    struct stat about = {};
    if (::fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) {
        result.outcome = RegularFileRead::NotRegular;
        result.why = QStringLiteral("no regular file");
        return result;
    }
    if (about.st_size > maxBytes) {
        result.outcome = RegularFileRead::TooLarge;
        result.why = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        return result;
    }
    // One byte more than the size tells a file that grew meanwhile.
    result.data = file.read(qint64(about.st_size) + 1);
    // A file stated at 10 bytes that reads 11 grew meanwhile, one that reads 9 shrank; both give
    // no data.
    if (result.data.size() != about.st_size) {
        result.data.clear();
        result.why = file.error() != QFileDevice::NoError
                         ? file.errorString()
                         : QStringLiteral("the file changed while it was read");
        return result;
    }
    result.outcome = RegularFileRead::Read;
    return result;
}
