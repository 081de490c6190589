#pragma once

// A TCP relay on 127.0.0.1 that records what its clients send: each connection is forwarded
// both ways to a target port on 127.0.0.1, and the client's bytes are kept (up to 64 MB per
// connection). It runs a thread of its own, so it goes on forwarding while the test's thread
// blocks (in an engine's stop, say). stall() makes it a dead peer: it stops reading from its
// clients and stops forwarding, so a client's sends fill the socket buffers and then block.

#include <QByteArray>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RecordingRelay {
public:
    // receiveBuffer: SO_RCVBUF of the accepted connections (0: the system's), small to let a
    // stall fill the client's buffers sooner.
    explicit RecordingRelay(int targetPort, int receiveBuffer = 0);
    ~RecordingRelay();
    RecordingRelay(const RecordingRelay&) = delete;
    RecordingRelay& operator=(const RecordingRelay&) = delete;

    // The port clients connect to, 0 when the relay could not listen.
    int port() const { return port_; }
    int connections() const;
    // What the client of connection `index` (in the order of arrival) has sent so far.
    QByteArray sent(int index) const;
    // True once that client has ended its connection (and everything it sent is recorded).
    bool ended(int index) const;
    // From now on nothing is read from the clients and nothing forwarded.
    void stall() { stalled_ = true; }

private:
    struct Link;
    void run();
    void accept();
    bool pump(Link& l, bool fromClient);

    int target_;
    int receiveBuffer_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> stalled_{false};
    mutable std::mutex mutex_; // links_' records and ends
    std::vector<std::unique_ptr<Link>> links_;
    std::thread thread_;
};
