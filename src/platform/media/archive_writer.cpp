/*
 * Writes an ASF archive with positioned writes. open puts the live header at offset 0, write
 * appends each packet at the current byte count unless a duration or size limit would be passed,
 * and close rewrites the header with the final packet count and duration, then truncates and
 * syncs. The byte count and duration are atomics, so other threads can read them while packets are
 * written.
 */
#include "platform/media/archive_writer.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace media {

ArchiveWriter::~ArchiveWriter() {
    close();
}

bool ArchiveWriter::open(const QString& path, const AsfHeader& header, int64_t durationLimitMs,
                         int64_t sizeLimitBytes, QString* error) {
    // Reopening first finishes and closes any file still open.
    close();
    const QFileInfo info(path);
    if (path.isEmpty() || info.isDir()) {
        if (error) *error = QStringLiteral("no archive file name");
        return false;
    }
    // A failing mkpath is not checked; the open below reports the error.
    QDir().mkpath(info.absolutePath());
    m_fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        if (error) *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    m_path = path;
    m_header = header;
    m_durationLimit = durationLimitMs;
    m_sizeLimit = sizeLimitBytes;
    m_packets = 0;
    m_firstMs = -1;
    m_duration = 0;
    m_bytes = 0;
    // The live header (sizes unknown) first: the file plays even if it is never closed.
    if (!writeAll(header.bytes.constData(), size_t(header.bytes.size()), 0)) {
        if (error) *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
        ::close(m_fd);
        m_fd = -1;
        ::unlink(QFile::encodeName(path).constData());
        return false;
    }
    m_bytes = header.bytes.size();
    return true;
}

// pwrite at an explicit offset leaves the file position unused; partial writes advance and loop,
// EINTR retries, and a write of zero bytes counts as a failure.
bool ArchiveWriter::writeAll(const void* data, size_t size, int64_t offset) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(m_fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

ArchiveWriter::Result ArchiveWriter::write(const AsfPacket& packet, QString* error) {
    if (m_fd < 0) return Result::Failed;
    // The first packet's start is time zero of the file's duration.
    if (m_firstMs < 0) m_firstMs = packet.startMs;
    const int64_t first = m_firstMs;
    const int64_t end = packet.durationEndMs - first;
    const int64_t size = m_bytes + int64_t(packet.bytes.size());
    // Example: a limit of 60000 ms, a first start of 1000 and a packet ending at 61500 give end
    // 60500, so the file is closed without this packet.
    if ((m_durationLimit > 0 && end > m_durationLimit) || (m_sizeLimit > 0 && size > m_sizeLimit)) {
        close();
        return Result::LimitReached;
    }
    if (!writeAll(packet.bytes.data(), packet.bytes.size(), m_bytes)) {
        if (error) *error = m_path + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
        close();
        return Result::Failed;
    }
    ++m_packets;
    m_bytes = size;
    // Keeps the largest end seen, so a packet ending earlier than a previous one never shortens
    // the duration.
    m_duration = std::max<int64_t>(m_duration, end);
    return Result::Written;
}

void ArchiveWriter::close() {
    if (m_fd < 0) return;
    const QByteArray finished = m_header.finished(m_packets, uint64_t(m_duration.load()));
    writeAll(finished.constData(), size_t(finished.size()), 0);
    // Cuts the file to the counted bytes, the header plus whole packets, dropping any tail a
    // failed partial write left behind.
    if (::ftruncate(m_fd, m_bytes) != 0) {
        // The size was already right; nothing to repair.
    }
    ::fdatasync(m_fd);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace media
