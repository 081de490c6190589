/*
 * Collects a connection's bytes until the first empty line, keeping at most kMaxBytes and cutting
 * off anything after the head; once complete or too long, further input is ignored.
 */
#include "platform/media/request_head.h"

#include <algorithm>

namespace media {

RequestHead::State RequestHead::add(std::string_view bytes) {
    if (state_ != State::Incomplete || bytes.empty()) return state_;
    // An empty line may straddle the earlier bytes and these: look from 3 bytes back.
    const size_t from = bytes_.size() < 3 ? 0 : bytes_.size() - 3;
    const size_t room = kMaxBytes - bytes_.size();
    bytes_.append(bytes.substr(0, room));
    const size_t crlf = bytes_.find("\r\n\r\n", from);
    const size_t lf = bytes_.find("\n\n", from);
    // Each match becomes the end just past its blank line, npos staying npos, and the earlier end
    // wins; e.g. "\n\n" at 10 and "\r\n\r\n" at 20 end the head at 12.
    const size_t end = std::min(crlf == std::string::npos ? crlf : crlf + 4,
                                lf == std::string::npos ? lf : lf + 2);
    if (end != std::string::npos) {
        bytes_.resize(end);
        state_ = State::Complete;
    } else if (bytes.size() > room) {
        release();
        state_ = State::TooLong;
    }
    return state_;
}

void RequestHead::release() {
    // Swapping with an empty string gives the memory back, which clear() would keep.
    std::string().swap(bytes_);
}

} // namespace media
