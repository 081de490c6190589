// The stream server's side of what a viewer sends: the request head gathered from pieces, and
// the viewer request read from it.

#include "fuzz_pieces.h"
#include "platform/media/request_head.h"
#include "platform/media/viewer_request.h"

#include <algorithm>
#include <string_view>

namespace {

using media::RequestHead;
using media::ViewerKind;
using media::ViewerRequest;
using Target = ViewerRequest::Target;
using State = RequestHead::State;

// A GET: its request line, without the blanks around it, begins with "GET ".
bool asks_with_get(std::string_view head) {
    std::string_view line = head.substr(0, head.find('\n'));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    return line.substr(0, 4) == "GET ";
}

void check_request(std::string_view head) {
    const ViewerRequest r = media::parseViewerRequest(head);
    FUZZ_CHECK((r.target == Target::Invalid) == !asks_with_get(head));
    switch (r.target) {
    case Target::Invalid:
        FUZZ_CHECK(r.kind == ViewerKind::Player);
        break;
    case Target::LiveJpeg:
    case Target::Snapshot:
        FUZZ_CHECK(r.kind == ViewerKind::Browser);
        break;
    case Target::Describe:
        FUZZ_CHECK(r.kind == ViewerKind::WindowsMedia);
        break;
    case Target::Stream:
        FUZZ_CHECK(r.kind == ViewerKind::Player || r.kind == ViewerKind::WindowsMedia);
        break;
    }
    FUZZ_CHECK(std::string_view(media::viewerKindName(r.kind)).size() > 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // In pieces, as the server receives them.
    RequestHead pieced;
    FuzzPieces pieces(input);
    for (std::string_view piece; pieces.next(&piece);) {
        const State before = pieced.state();
        const State after = pieced.add(piece);
        FUZZ_CHECK(after == pieced.state());
        FUZZ_CHECK(before == State::Incomplete || after == before); // decided once
        FUZZ_CHECK(pieced.head().size() <= RequestHead::kMaxBytes);
        FUZZ_CHECK(!pieced.empty());
    }

    // At once: the same head.
    RequestHead whole;
    whole.add(input);
    FUZZ_CHECK(whole.state() == pieced.state());
    FUZZ_CHECK(whole.head() == pieced.head());
    if (pieced.state() == State::Complete) {
        const std::string_view head = pieced.head();
        const size_t crlf = head.find("\r\n\r\n");
        const size_t lf = head.find("\n\n");
        // It ends with its first empty line.
        FUZZ_CHECK(std::min(lf == head.npos ? lf : lf + 2, crlf == head.npos ? crlf : crlf + 4) ==
                   head.size());
        FUZZ_CHECK(head.size() <= input.size() && input.substr(0, head.size()) == head);
        check_request(head);
    } else if (pieced.state() == State::Incomplete) {
        FUZZ_CHECK(pieced.head() == input);
    }

    // The parser alone takes any text.
    check_request(input);
    return 0;
}
