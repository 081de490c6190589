#pragma once

#include "platform/media/asf_format.h"

#include <QString>
#include <atomic>
#include <cstdint>

// The archive file of a session: the stream's header and data packets written to a local
// file as they are sent, so that the file plays up to its last packets even after a crash;
// closing it (by a limit or a stop) writes the final sizes and duration into the header.
// A limit is never exceeded: the packet that would pass it is not written.
//
// Threads: one thread at a time, handed over by the session. open() runs on the engine's
// owner thread before the encoding thread starts; write() runs on the encoding thread, and so
// does close() when a limit is reached or a write fails; at a stop the owner joins the
// encoding thread first and then calls close() itself. durationMs()/bytes() from any thread.
namespace media {

class ArchiveWriter {
public:
    enum class Result { Written, LimitReached, Failed };

    ~ArchiveWriter();

    // Limits of 0 mean none. False with a text when the file cannot be created.
    bool open(const QString& path, const AsfHeader& header, int64_t durationLimitMs,
              int64_t sizeLimitBytes, QString* error);
    // Appends a packet; on LimitReached or Failed the file has been closed.
    Result write(const AsfPacket& packet, QString* error);
    void close();

    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    int64_t durationMs() const { return m_duration; }
    int64_t bytes() const { return m_bytes; }

private:
    bool writeAll(const void* data, size_t size, int64_t offset);

    int m_fd = -1;
    QString m_path;
    AsfHeader m_header;
    int64_t m_durationLimit = 0;
    int64_t m_sizeLimit = 0;
    uint64_t m_packets = 0;
    int64_t m_firstMs = -1;
    std::atomic<int64_t> m_duration{0};
    std::atomic<int64_t> m_bytes{0};
};

} // namespace media
