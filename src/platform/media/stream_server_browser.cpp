// The stream server's routes for browsers' video with sound: /live.mp4 and HLS (see
// stream_server.h). Server thread, except setMp4Stream() and publishMp4().

#include "platform/media/stream_server.h"

#include "platform/media/ffmpeg_util.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <sys/eventfd.h>

namespace media {

namespace {

// A playlist request that comes before kHlsMinSegments segments are complete waits this long, then
// gets 503 from browserTick().
constexpr int64_t kPlaylistWaitMs = 10000; // for the first segment
constexpr int64_t kAnswerTimeoutMs = 10000;
// The newest fragment is older than this: the encoding has stopped, what is kept is stale.
constexpr int64_t kStaleMs = 2000;
constexpr size_t kMaxGroupBytes = 8 * 1024 * 1024;
constexpr size_t kMaxSegmentBytes = 16 * 1024 * 1024;
// Complete segments kept beyond those in the playlist, for players with an older playlist
// (they reload it every target duration).
constexpr size_t kExtraSegments = 5;

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

// Copies the text's bytes into a shared buffer, so heads and playlists can be queued like
// fragments.
Bytes bytesOf(const std::string& text) {
    return std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end());
}

// An answer's head; without a length the body runs until the connection closes.
std::string head(const char* status, const std::string& type, size_t length, bool hasLength) {
    // Every answer is HTTP/1.0 with "Connection: close", so each connection carries one request
    // and closes once its answer is sent.
    std::string h = "HTTP/1.0 ";
    h += status;
    h += "\r\nServer: Tavi\r\n";
    if (!type.empty()) h += "Content-Type: " + type + "\r\n";
    if (hasLength) h += "Content-Length: " + std::to_string(length) + "\r\n";
    h += "Cache-Control: no-cache, no-store\r\n"
         "Access-Control-Allow-Origin: *\r\n"
         "Connection: close\r\n\r\n";
    return h;
}

// Content-Length 0 with an empty type: refusals carry no body.
const std::string kBusy = head("503 Service Unavailable", "", 0, true);
const std::string kNotFound = head("404 Not Found", "", 0, true);

} // namespace

void StreamServer::setMp4Stream(std::vector<uint8_t> init, std::string contentType,
                                int targetSeconds) {
    // An empty initialization segment leaves m_mp4Init null, and every browser-video route then
    // answers 503.
    m_mp4Init =
        init.empty() ? nullptr : std::make_shared<const std::vector<uint8_t>>(std::move(init));
    m_mp4Type = std::move(contentType);
    m_hlsTargetSeconds = std::max(1, targetSeconds);
}

void StreamServer::publishMp4(Mp4Piece piece) {
    Item item;
    item.mp4 = true;
    item.mp4Restart = piece.kind == Mp4Piece::Kind::Restart;
    // A restart carries no bytes; a fragment without bytes is dropped here, before the lock is
    // taken.
    if (!item.mp4Restart && (!piece.bytes || piece.bytes->empty())) return;
    item.data = std::move(piece.bytes);
    item.key = piece.key;
    item.startMs = piece.startMs;
    item.durationMs = piece.durationMs;
    std::lock_guard lock(m_inboxMutex);
    // While the server is closed the wake descriptor is below zero, and the piece is dropped.
    if (m_wakeFd < 0) return;
    m_inbox.push_back(std::move(item));
    eventfd_write(m_wakeFd, 1);
}

int64_t StreamServer::hlsViewerWindowMs() const {
    // The longer of 6 s and four target durations: at 1 s this gives 6000 ms, at 2 s 8000 ms.
    return std::max<int64_t>(6000, 4000 * int64_t(m_hlsTargetSeconds));
}

bool StreamServer::serveBrowserVideo(Client* c, const ViewerRequest& request) {
    using Target = ViewerRequest::Target;
    const Target t = request.target;
    // Returning false hands /live.mp4 back to the caller to be served as a streaming viewer;
    // without an initialization segment there is nothing to play, so it is refused with 503.
    if (t == Target::LiveMp4) { // a viewer like the others, unless there is nothing to play
        if (m_mp4Init) return false;
        refuse(c, kBusy.data(), kBusy.size());
        return true;
    }
    // Other targets are not handled here, and false lets the caller serve them.
    if (t != Target::HlsPlaylist && t != Target::HlsInit && t != Target::HlsSegment &&
        t != Target::NotFound)
        return false;
    if (t == Target::NotFound) {
        refuse(c, kNotFound.data(), kNotFound.size());
        return true;
    }
    if (!m_mp4Init) {
        refuse(c, kBusy.data(), kBusy.size());
        return true;
    }
    const int64_t now = monotonicMs();
    if (t == Target::HlsInit) {
        answer(c, {bytesOf(head("200 OK", "video/mp4", m_mp4Init->size(), true)), m_mp4Init});
        return true;
    }
    if (t == Target::HlsPlaylist) {
        m_lastPlaylistMs = now;
        dropStaleVideo(now);
        // With a playlist and at least kHlsMinSegments complete segments the answer goes out at
        // once; otherwise the connection is held until completeSegment() or browserTick() answers
        // it.
        if (m_playlist && m_segments.size() >= size_t(kHlsMinSegments)) {
            answerPlaylist(c);
        } else { // the first segment is on its way
            c->waitingForPlaylist = true;
            c->deadlineMs = now + kPlaylistWaitMs;
            ++m_playlistWaiters;
        }
        updateVideoDemand(now);
        return true;
    }
    // The lookup is linear, but at most kHlsSegments + kExtraSegments (8) segments are kept. A
    // number that has been trimmed or is not yet complete gets 404.
    const auto segment =
        std::find_if(m_segments.begin(), m_segments.end(),
                     [&](const HlsSegment& s) { return s.number == request.segment; });
    if (segment == m_segments.end()) {
        refuse(c, kNotFound.data(), kNotFound.size());
        return true;
    }
    const auto viewer = m_hlsViewers.find(c->addressKey);
    if (viewer != m_hlsViewers.end()) {
        viewer->second.lastMs = now;
    } else {
        // A new address is admitted only below the viewer cap, where streaming viewers and HLS
        // addresses count together; a known address is never refused here.
        if (m_streaming + m_hlsViewerCount >= m_maxViewers) {
            ++m_refused;
            refuse(c, kBusy.data(), kBusy.size());
            return true;
        }
        // connectedAtMs is wall-clock time for clients(), while lastMs is monotonic for the window
        // in browserTick().
        m_hlsViewers[c->addressKey] = {c->address, QDateTime::currentMSecsSinceEpoch(), now};
        m_hlsViewerCount = int(m_hlsViewers.size());
        updateSnapshot();
        if (m_handlers.connected) m_handlers.connected(c->address, ViewerKind::Hls);
    }
    std::vector<Bytes> parts;
    parts.reserve(segment->parts.size() + 1);
    // Content-Length is segment->bytes, the sum of the part sizes added up in onMp4Item().
    parts.push_back(bytesOf(head("200 OK", "video/mp4", segment->bytes, true)));
    parts.insert(parts.end(), segment->parts.begin(), segment->parts.end());
    answer(c, parts);
    updateVideoDemand(now);
    return true;
}

void StreamServer::answer(Client* c, const std::vector<Bytes>& parts) {
    // The answer closes the connection once it is sent, and a peer that takes longer than 10 s to
    // take it is cut off at the deadline.
    c->closeWhenSent = true;
    c->deadlineMs = monotonicMs() + kAnswerTimeoutMs;
    for (const Bytes& b : parts)
        enqueue(c, b);
    flush(c);
}

void StreamServer::answerPlaylist(Client* c) {
    answer(c, {m_playlist});
}

void StreamServer::startMp4(Client* c) {
    const int64_t now = monotonicMs();
    ++m_mp4Streaming;
    m_mp4ViewerCount = m_mp4Streaming;
    // This head has no length, so the MP4 body runs until the connection closes.
    enqueue(c, bytesOf(head("200 OK", m_mp4Type, 0, false)));
    enqueue(c, m_mp4Init);
    // A stale group is discarded first, so a joiner never gets old pictures before the live ones.
    dropStaleVideo(now);
    if (m_mp4GroupValid) {
        for (const Bytes& f : m_mp4Group)
            enqueue(c, f);
    } else {
        // Without a group to replay, the viewer gets fragments only from the next key fragment on
        // (see the loop below).
        c->waitingForKey = true;
    }
    updateSnapshot();
    if (m_handlers.connected) m_handlers.connected(c->address, c->kind);
    updateVideoDemand(now);
    flush(c);
}

void StreamServer::onMp4Item(const Item& item) {
    if (item.mp4Restart) {
        resetMp4Run();
        return;
    }
    m_mp4LastMs = monotonicMs();
    // A key fragment starts both a new replay group and a new HLS segment, and completes the open
    // one.
    if (item.key) {
        m_mp4Group.clear();
        m_mp4GroupBytes = 0;
        m_mp4GroupValid = true;
        if (m_segmentOpen) {
            // It lasts until this group begins (the fragments' own durations end a picture
            // early where the next fragment's times go on).
            if (item.startMs > m_segment.startMs + m_segment.durationMs)
                m_segment.durationMs = item.startMs - m_segment.startMs;
            completeSegment();
        }
        // Fields in order: number, parts, bytes, startMs, durationMs. Numbers keep rising across
        // restarts.
        m_segment = {m_nextSegment++, {}, 0, item.startMs, 0};
        m_segmentOpen = true;
    }
    if (m_mp4GroupValid) {
        m_mp4Group.push_back(item.data);
        m_mp4GroupBytes += item.data->size();
        // Above 8 MiB the group stays invalid until the next key fragment sets it valid again at
        // the line above.
        if (m_mp4GroupBytes > kMaxGroupBytes) { // too long to replay: joiners wait for a key
            m_mp4Group.clear();
            m_mp4GroupBytes = 0;
            m_mp4GroupValid = false;
        }
    }
    if (m_segmentOpen) {
        m_segment.parts.push_back(item.data);
        m_segment.bytes += item.data->size();
        m_segment.durationMs += item.durationMs;
        // A segment over 16 MiB is closed without completeSegment(), so it is overwritten at the
        // next key fragment, and it and its fragments are never listed.
        if (m_segment.bytes > kMaxSegmentBytes) m_segmentOpen = false; // never listed
    }
    // Sent at once: a fragment is a picture or two, the tick would add up to its length.
    for (auto& client : m_clients) {
        Client* c = client.get();
        // waitingForKey was set by startMp4() when no group could be replayed.
        if (c->fd < 0 || !c->streaming || c->kind != ViewerKind::Mp4) continue;
        if (c->waitingForKey) {
            if (!item.key) continue;
            c->waitingForKey = false;
        }
        enqueue(c, item.data);
        // A viewer that already waits for writability is sent to by its write event. When flush()
        // reports the client gone, the backlog check is skipped.
        if (!c->wantWrite && !flush(c)) continue;
        if (c->queued > m_backlogLimit) {
            ++m_dropped;
            remove(c, true);
        }
    }
}

void StreamServer::completeSegment() {
    m_segmentOpen = false;
    m_segments.push_back(std::move(m_segment));
    m_segment = {};
    // Keeps 3 + 5 = 8 segments. With numbers 4 to 11 kept, listed is 3, first is 5, and the
    // playlist begins at media sequence 9.
    while (m_segments.size() > size_t(kHlsSegments) + kExtraSegments)
        m_segments.pop_front();
    const size_t listed = std::min(m_segments.size(), size_t(kHlsSegments));
    const size_t first = m_segments.size() - listed;
    std::string body =
        "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:" + std::to_string(m_hlsTargetSeconds) +
        "\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(m_segments[first].number) +
        "\n#EXT-X-DISCONTINUITY-SEQUENCE:" + std::to_string(m_discontinuities) +
        "\n#EXT-X-INDEPENDENT-SEGMENTS\n#EXT-X-MAP:URI=\"hls/init.mp4\"\n";
    for (size_t i = first; i < m_segments.size(); ++i) {
        char line[64];
        // Durations come out in seconds with milliseconds: a segment of 1000 ms gives
        // "#EXTINF:1.000,".
        std::snprintf(line, sizeof line, "#EXTINF:%.3f,\n",
                      double(m_segments[i].durationMs) / 1000);
        body += line;
        body += "hls/" + std::to_string(m_segments[i].number) + ".m4s\n";
    }
    m_playlist = bytesOf(head("200 OK", "application/vnd.apple.mpegurl", body.size(), true) + body);
    // Waiting playlist requests are answered only once the minimum is met; below it they keep
    // waiting until their deadline.
    if (m_playlistWaiters == 0 || m_segments.size() < size_t(kHlsMinSegments)) return;
    for (auto& client : m_clients) {
        Client* c = client.get();
        if (c->fd < 0 || !c->waitingForPlaylist) continue;
        c->waitingForPlaylist = false;
        --m_playlistWaiters;
        answerPlaylist(c);
    }
}

// What was kept of a run that has ended; the next segments continue the numbers after a
// discontinuity.
void StreamServer::resetMp4Run() {
    // A discontinuity is counted only when something of the ended run was kept. m_nextSegment is
    // left as it is, so numbers continue after the restart.
    if (!m_segments.empty() || m_segmentOpen) ++m_discontinuities;
    m_mp4Group.clear();
    m_mp4GroupBytes = 0;
    m_mp4GroupValid = false;
    m_segments.clear();
    m_segment = {};
    m_segmentOpen = false;
    // Without a playlist, playlist requests wait until enough new segments are complete.
    m_playlist.reset();
}

void StreamServer::dropStaleVideo(int64_t now) {
    // m_mp4LastMs of 0 means no fragment has come yet. For example, with the last fragment at
    // 10000 ms, a check at 12001 ms resets the run.
    if (m_mp4LastMs > 0 && now - m_mp4LastMs > kStaleMs &&
        (m_mp4GroupValid || m_segmentOpen || !m_segments.empty()))
        resetMp4Run();
}

void StreamServer::browserTick(int64_t now) {
    if (m_playlistWaiters > 0) {
        for (auto& client : m_clients) {
            Client* c = client.get();
            // Only waiters past their deadline are refused, with 503.
            if (c->fd < 0 || !c->waitingForPlaylist || now <= c->deadlineMs) continue;
            c->waitingForPlaylist = false;
            --m_playlistWaiters;
            refuse(c, kBusy.data(), kBusy.size());
        }
    }
    const int64_t window = hlsViewerWindowMs();
    bool changed = false;
    for (auto it = m_hlsViewers.begin(); it != m_hlsViewers.end();) {
        // An address stays an HLS viewer while its last segment request is within the window.
        if (now - it->second.lastMs <= window) {
            ++it;
            continue;
        }
        const QString address = it->second.address;
        it = m_hlsViewers.erase(it);
        changed = true;
        if (m_handlers.disconnected) m_handlers.disconnected(address, ViewerKind::Hls);
    }
    if (changed) {
        m_hlsViewerCount = int(m_hlsViewers.size());
        updateSnapshot();
    }
    updateVideoDemand(now);
}

void StreamServer::browserClientGone(Client* c) {
    if (c->waitingForPlaylist) {
        c->waitingForPlaylist = false;
        --m_playlistWaiters;
    }
    if (c->streaming && c->kind == ViewerKind::Mp4) {
        --m_mp4Streaming;
        m_mp4ViewerCount = m_mp4Streaming;
    }
    updateVideoDemand(monotonicMs());
}

void StreamServer::addHlsViewers(QList<ClientInfo>& list) const {
    for (const auto& [key, viewer] : m_hlsViewers)
        list.append({viewer.address, viewer.connectedAtMs, ViewerKind::Hls});
}

void StreamServer::updateVideoDemand(int64_t now) {
    // m_lastPlaylistMs starts at -1000000, so for any nonnegative now a fresh server has not been
    // asked lately.
    const bool askedLately = now - m_lastPlaylistMs <= hlsViewerWindowMs();
    // The sum counts each MP4 viewer, each playlist waiter, each HLS address, and one more for a
    // recent playlist request; it is above zero while any of them is present.
    m_videoDemand =
        m_mp4Streaming + m_playlistWaiters + int(m_hlsViewers.size()) + (askedLately ? 1 : 0);
}

// The server closes: HLS viewers leave like the connected ones, nothing of the run stays.
void StreamServer::closeBrowserVideo() {
    std::unordered_map<std::string, HlsViewer> viewers;
    // Swapping empties m_hlsViewers before the handlers run, so the handlers see no HLS viewers
    // left.
    viewers.swap(m_hlsViewers);
    m_hlsViewerCount = 0;
    for (const auto& [key, viewer] : viewers)
        if (m_handlers.disconnected) m_handlers.disconnected(viewer.address, ViewerKind::Hls);
    resetMp4Run();
    // Unlike a restart, closing begins the next run's numbering anew: segment 1, discontinuity
    // sequence 0.
    m_discontinuities = 0;
    m_nextSegment = 1;
    m_mp4Streaming = 0;
    m_mp4ViewerCount = 0;
    m_playlistWaiters = 0;
    m_lastPlaylistMs = -1000000;
    m_mp4LastMs = 0;
    m_videoDemand = 0;
    updateSnapshot();
}

} // namespace media
