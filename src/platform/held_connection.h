#pragma once

#include <QtGlobal>

// Holds a TCP connection open after the socket object that owns it has closed its
// descriptor, by a duplicate of the descriptor.
//
// A connection closed while data from the peer is still unread (or arrives later) ends
// with a reset instead of an orderly end, and a reset makes the peer's system drop what
// the peer has not read yet: the end of an upload. An uploader therefore keeps the
// connection through the duplicate while its socket object says goodbye (over TLS: the
// close_notify alert), then ends its own direction (finish_sending: the peer sees the end
// of the data) and lets go only once the peer has confirmed the upload. Linux only.
class HeldConnection {
public:
    // Duplicates descriptor; valid() is false when that fails.
    explicit HeldConnection(qintptr descriptor);
    ~HeldConnection(); // closes the duplicate
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;

    bool valid() const { return fd_ >= 0; }
    // Ends this side's direction of the connection (the peer reads its end); once.
    void finish_sending();
    bool sending_finished() const { return finished_; }

private:
    int fd_ = -1;
    bool finished_ = false;
};
