#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writes data as the file's whole new content, or leaves the file as it was: the data goes
// into a temporary file beside it, which takes the file's place only when every byte has
// been written. (A write that the system cuts short, on a full disk or past a size limit,
// is not always reported by a buffered QSaveFile, which would then put a cut file in
// place: the write here is unbuffered and its count is checked.) False with a description
// in error when the file is unchanged.
// prepare, when given, runs on the open temporary file's descriptor before anything is
// written (to set its mode, for example); false from it leaves the file unchanged.
bool write_whole_file(const QString& path, const QByteArray& data, QString* error = nullptr,
                      const std::function<bool(int handle, QString* why)>& prepare = {});

// The content of a regular file of at most maxBytes, read in one go without waiting: a
// FIFO, a device or a folder under the name is refused as it is opened (never read from or
// waited on), a file larger than maxBytes is refused before it is read, and one that
// changes its size while it is read counts as unreadable.
struct RegularFileRead {
    enum Outcome { Read, Missing, NotRegular, TooLarge, Unreadable };
    Outcome outcome = Unreadable;
    QByteArray data; // the content when Read
    QString why;     // the system's description otherwise
};
RegularFileRead read_regular_file(const QString& path, qint64 maxBytes);
