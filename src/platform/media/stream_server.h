#pragma once

#include "platform/media/asf_format.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// HTTP broadcast of one live ASF stream on a port of every interface. Any GET is answered with
// "Content-Type: video/x-ms-asf", the stream header and then the data from the packet that
// starts the latest video key frame (kept in a cache), so a viewer can join at any moment.
// A viewer whose unsent data grows past the backlog limit is dropped; nothing waits for it.
// Viewers share the packets' buffers. New data goes out to all viewers at most once per fan-out
// tick: when packets come further apart than the tick, each goes out at once; when they come
// faster, the packets of one tick leave in one send per viewer. A joiner gets the header and the
// key-frame cache at once.
//
// Threads: listen(), setHeader(), publish(), close() and the getters may be called from any
// thread (the engine calls listen/close on the GUI thread, publish on the encoding thread).
// The server runs its own thread with epoll; the handlers are called on that thread.
namespace media {

struct ClientInfo {
    QString address;
    int64_t connectedAtMs = 0; // milliseconds since the epoch
};

class StreamServer {
public:
    struct Handlers {
        std::function<void(const QString& address)> connected;
        std::function<void(const QString& address)> disconnected;
    };

    ~StreamServer();

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }
    // Unsent bytes allowed per viewer before it is dropped.
    void setBacklogLimit(size_t bytes) { m_backlogLimit = bytes; }
    // Shortest time between two sends of live data to the viewers (0: send every packet at once).
    void setFanoutTick(int ms) { m_fanoutTickMs = ms; }
    // Opens the port (all interfaces, IPv6 and IPv4) and starts serving. False with a text when
    // the port cannot be opened (in use, no permission).
    bool listen(int port, QString* error);
    // The stream header; viewers get it before any data.
    void setHeader(const QByteArray& header);
    void publish(AsfPacketPtr packet);
    // Stops serving and disconnects every viewer (the disconnected handler runs for each).
    void close();

    bool isListening() const { return m_listenFd >= 0; }
    int port() const { return m_port; }
    QList<ClientInfo> clients() const;
    int clientCount() const;
    uint64_t bytesSent() const { return m_bytesSent; }
    uint64_t clientsDropped() const { return m_dropped; }

private:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
    struct Chunk {
        Bytes data;
        size_t offset = 0;
    };
    struct Client {
        int fd = -1;
        QString address;
        int64_t connectedAtMs = 0;
        int64_t deadlineMs = 0;
        bool streaming = false;
        bool waitingForKey = false;
        bool closeWhenSent = false;
        bool wantWrite = false;
        std::string request;
        std::deque<Chunk> queue;
        size_t queued = 0;
    };
    struct Item {
        Bytes data;
        bool header = false;
        bool key = false;
    };

    void run();
    void accept();
    void drainInbox();
    void onReadable(Client* c);
    void startStreaming(Client* c);
    void enqueue(Client* c, const Bytes& b);
    void fanout(); // sends what the streaming viewers have queued, drops those too far behind
    bool flush(Client* c); // false when the client is gone
    void setWantWrite(Client* c, bool on);
    void remove(Client* c, bool announce);
    void updateSnapshot();

    Handlers m_handlers;
    size_t m_backlogLimit = 4 * 1024 * 1024;
    int m_fanoutTickMs = 200;
    int m_listenFd = -1;
    int m_epollFd = -1;
    int m_wakeFd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    std::mutex m_inboxMutex;
    std::vector<Item> m_inbox;

    // Server thread only.
    std::vector<std::unique_ptr<Client>> m_clients;
    Bytes m_header;
    std::vector<Bytes> m_gop; // packets since the latest key frame
    size_t m_gopBytes = 0;
    bool m_gopValid = false;
    int64_t m_lastFanoutMs = 0;
    bool m_fanoutDue = false; // live data queued and not yet sent

    mutable std::mutex m_snapshotMutex;
    QList<ClientInfo> m_snapshot;
    std::atomic<uint64_t> m_bytesSent{0};
    std::atomic<uint64_t> m_dropped{0};
};

} // namespace media
