#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Gathers what one connection sends until it holds a whole request head: everything up to and
// with the first empty line ("\r\n\r\n" or "\n\n", whichever ends first). At most kMaxBytes are
// kept: a head that has not ended within them is too long. Bytes after the head are dropped
// (a viewer's request has no body). Pure; one thread at a time.
namespace media {

class RequestHead {
public:
    static constexpr size_t kMaxBytes = 8192;
    enum class State { Incomplete, Complete, TooLong };

    // Takes the next received bytes; once the head is complete or too long, bytes are ignored.
    State add(std::string_view bytes);
    State state() const { return state_; }
    // The head once complete, with its empty line; before that what came so far.
    std::string_view head() const { return bytes_; }
    // True while nothing has come.
    bool empty() const { return bytes_.empty() && state_ == State::Incomplete; }
    // Frees the bytes kept (the state stays).
    void release();

private:
    std::string bytes_;
    State state_ = State::Incomplete;
};

} // namespace media
