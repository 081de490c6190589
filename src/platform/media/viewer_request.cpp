#include "platform/media/viewer_request.h"

#include <algorithm>
#include <cctype>

namespace media {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative
    // values.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The trailing '\r' is removed too, so lines ended by CRLF compare like lines ended by LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

void put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = uint8_t(x & 0xff);
    v[at + 1] = uint8_t(x >> 8);
}

// "init.mp4" or "N.m4s" (N: 1 to kMaxSegmentDigits digits) below /hls/.
ViewerRequest::Target hlsTarget(std::string_view name, uint64_t* segment) {
    if (name == "init.mp4") return ViewerRequest::Target::HlsInit;
    constexpr std::string_view suffix = ".m4s";
    // A bare ".m4s" has no digits and is NotFound; the size check also keeps substr in range.
    if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix)
        return ViewerRequest::Target::NotFound;
    const std::string_view digits = name.substr(0, name.size() - suffix.size());
    // Fifteen digits stay below 10^15, so n cannot overflow 64 bits.
    if (digits.size() > kMaxSegmentDigits) return ViewerRequest::Target::NotFound;
    uint64_t n = 0;
    for (const char ch : digits) {
        if (ch < '0' || ch > '9') return ViewerRequest::Target::NotFound;
        n = n * 10 + uint64_t(ch - '0');
    }
    *segment = n;
    return ViewerRequest::Target::HlsSegment;
}

} // namespace

const char* viewerKindName(ViewerKind kind) {
    switch (kind) {
    case ViewerKind::WindowsMedia:
        return "Windows Media";
    case ViewerKind::Browser:
        return "browser";
    case ViewerKind::Mp4:
        return "browser (MP4)";
    case ViewerKind::Hls:
        return "HLS";
    // Player, and any value outside the enum, falls through to "player".
    case ViewerKind::Player:
        break;
    }
    return "player";
}

ViewerRequest parseViewerRequest(std::string_view head) {
    ViewerRequest r;
    const size_t lineEnd = head.find('\n');
    const std::string_view requestLine = trim(head.substr(0, lineEnd));
    // Only an upper-case GET at the very start counts; anything else leaves Target::Invalid.
    if (requestLine.rfind("GET ", 0) != 0) return r;
    std::string_view path = requestLine.substr(4);
    path = path.substr(0, path.find(' '));
    path = path.substr(0, path.find('?'));
    // An absolute form (through a proxy) names the path after the authority.
    if (const size_t scheme = path.find("://"); scheme != std::string_view::npos) {
        const size_t slash = path.find('/', scheme + 3);
        path = slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
    }
    // A page that joins an address ending in '/' with "/live.mjpg" asks for "//live.mjpg".
    while (path.size() > 1 && path[0] == '/' && path[1] == '/')
        path.remove_prefix(1);

    bool windowsMedia = false, play = false;
    // Header lines start after the request line; a head with no newline has none.
    size_t pos = lineEnd == std::string_view::npos ? head.size() : lineEnd + 1;
    while (pos < head.size()) {
        size_t end = head.find('\n', pos);
        if (end == std::string_view::npos) end = head.size();
        const std::string_view line = head.substr(pos, end - pos);
        pos = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // Names and values are lowered, so every match below ignores case.
        const std::string name = lower(trim(line.substr(0, colon)));
        const std::string value = lower(trim(line.substr(colon + 1)));
        if (name == "user-agent") {
            if (value.rfind("nsplayer", 0) == 0 || value.rfind("nsserver", 0) == 0)
                windowsMedia = true;
        } else if (name == "pragma") {
            if (value.find("xclientguid") != std::string::npos) windowsMedia = true;
            // Values are comma separated; one may be xPlayStrm=1.
            size_t at = 0;
            while ((at = value.find("xplaystrm", at)) != std::string::npos) {
                // Skips the 9 letters of "xplaystrm". Spaces may stand around '=', so "xplaystrm =
                // 1" sets play, and every occurrence is checked, so a later one can still match.
                at += 9;
                size_t v = at;
                while (v < value.size() && value[v] == ' ')
                    ++v;
                if (v < value.size() && value[v] == '=') {
                    ++v;
                    while (v < value.size() && value[v] == ' ')
                        ++v;
                    if (v < value.size() && value[v] == '1') play = true;
                }
            }
        }
    }

    // The path decides before the client signs do, so a Windows Media client asking for /live.mjpg
    // is still served as a browser.
    if (path == "/live.mjpg") {
        r.target = ViewerRequest::Target::LiveJpeg;
        r.kind = ViewerKind::Browser;
    } else if (path == "/snapshot.jpg") {
        r.target = ViewerRequest::Target::Snapshot;
        r.kind = ViewerKind::Browser;
    } else if (path == "/live.mp4") {
        r.target = ViewerRequest::Target::LiveMp4;
        r.kind = ViewerKind::Mp4;
    } else if (path == "/live.m3u8") {
        r.target = ViewerRequest::Target::HlsPlaylist;
        r.kind = ViewerKind::Hls;
    } else if (path.rfind("/hls/", 0) == 0) {
        r.kind = ViewerKind::Hls;
        // The 5 characters of "/hls/" are dropped; for example, "/hls/42.m4s" gives HlsSegment
        // with segment 42.
        r.target = hlsTarget(path.substr(5), &r.segment);
    } else if (windowsMedia) {
        r.target = play ? ViewerRequest::Target::Stream : ViewerRequest::Target::Describe;
        r.kind = ViewerKind::WindowsMedia;
    } else {
        r.target = ViewerRequest::Target::Stream;
        r.kind = ViewerKind::Player;
    }
    return r;
}

std::vector<uint8_t> chunkPrefix(ChunkType type, uint32_t location, uint8_t flags,
                                 size_t payloadSize) {
    // The length counts the payload plus 8 bytes, capped so it fits in 16 bits: a 100-byte payload
    // gives 108, and the cap of 65527 gives 65535.
    const uint16_t length = uint16_t(std::min(payloadSize, kMaxChunkPayload) + 8);
    std::vector<uint8_t> v(12, 0);
    put16(v, 0, uint16_t(type));
    put16(v, 2, length);
    for (int i = 0; i < 4; ++i)
        v[size_t(4 + i)] = uint8_t(location >> (8 * i));
    v[8] = 0; // incarnation
    v[9] = flags;
    put16(v, 10, length);
    return v;
}

std::vector<uint8_t> framedHeader(const uint8_t* header, size_t size) {
    std::vector<uint8_t> out;
    // Reserves room for the payload plus a 12-byte prefix per chunk.
    out.reserve(size + 12 * (size / kMaxChunkPayload + 1));
    size_t done = 0;
    uint32_t index = 0;
    // A do-while, so an empty header still yields one chunk with flags 0x0C and no payload.
    // Location is the chunk's index; for example, 70000 bytes give chunk 0 with 65527 bytes and
    // flag 0x04, then chunk 1 with the remaining 4473 bytes and flag 0x08.
    do {
        const size_t part = std::min(size - done, kMaxChunkPayload);
        // Flags: 0x04 first piece of the header, 0x08 last piece (0x0C: all of it).
        const uint8_t flags = uint8_t((done == 0 ? 0x04 : 0) | (done + part == size ? 0x08 : 0));
        const auto prefix = chunkPrefix(ChunkType::Header, index++, flags, part);
        out.insert(out.end(), prefix.begin(), prefix.end());
        out.insert(out.end(), header + done, header + done + part);
        done += part;
    } while (done < size);
    return out;
}

std::vector<uint8_t> endOfStreamChunk() {
    // Its length counts only the 4 bytes of reason code that follow.
    std::vector<uint8_t> v(8, 0);
    put16(v, 0, uint16_t(ChunkType::End));
    // Only the type and length are written; the last 4 bytes are left zero.
    put16(v, 2, 4);
    return v;
}

} // namespace media
