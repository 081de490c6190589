// Many simulated viewers of one HTTP ASF stream, on loopback.
//   tavi_bench_viewers URL COUNT SECONDS decode|read|mms|hls
// decode: each viewer (a thread) demuxes and decodes the video like a player;
// read:   one epoll thread reads COUNT connections (GET of the URL's path, from 200 loopback
//         addresses) and throws the bytes away;
// mms:    as read, with a Windows Media client's play request (the framed stream);
// hls:    COUNT HLS players polling the URL's port's /live.m3u8 and fetching its segments
//         (hls_players.h); frames_* count their segments, ended_early the players that got an
//         error answer.
// read and mms print "all_connected" once every connection is made and the timed reading
// (SECONDS) begins.
// Prints one line "viewers=N connected=N ended_early=N frames_min=N frames_avg=N
// first_frame_ms_avg=N first_frame_ms_max=N bytes=N".

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "hls_players.h"

namespace {

using Clock = std::chrono::steady_clock;
std::atomic<bool> g_stop{false};

struct Result {
    bool connected = false;
    bool endedEarly = false;
    long frames = 0;
    double firstFrameMs = -1;
    long long bytes = 0;
};

int interrupt(void*) {
    return g_stop ? 1 : 0;
}

void decodeViewer(const std::string& url, Result& r) {
    const auto t0 = Clock::now();
    AVFormatContext* fmt = avformat_alloc_context();
    fmt->interrupt_callback = {interrupt, nullptr};
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "rw_timeout", "15000000", 0);
    if (avformat_open_input(&fmt, url.c_str(), nullptr, &opts) < 0) {
        av_dict_free(&opts);
        return;
    }
    av_dict_free(&opts);
    r.connected = true;
    int vs = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) vs = int(i);
    AVCodecContext* dec = nullptr;
    if (vs >= 0) {
        const AVCodec* c = avcodec_find_decoder(fmt->streams[vs]->codecpar->codec_id);
        dec = avcodec_alloc_context3(c);
        avcodec_parameters_to_context(dec, fmt->streams[vs]->codecpar);
        dec->thread_count = 1;
        avcodec_open2(dec, c, nullptr);
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    while (!g_stop) {
        if (av_read_frame(fmt, pkt) < 0) {
            r.endedEarly = !g_stop;
            break;
        }
        r.bytes += pkt->size;
        if (pkt->stream_index == vs && avcodec_send_packet(dec, pkt) >= 0)
            while (avcodec_receive_frame(dec, f) >= 0) {
                if (r.frames++ == 0)
                    r.firstFrameMs =
                        std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            }
        av_packet_unref(pkt);
    }
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
}

void readViewers(int port, const std::string& path, bool mms, int count, double seconds,
                 std::vector<Result>& results) {
    const int ep = epoll_create1(0);
    std::vector<int> fds(size_t(count), -1);
    const std::string request =
        "GET " + path + " HTTP/1.0\r\n" +
        (mms ? "User-Agent: NSPlayer/4.1.0.3856\r\nPragma: xPlayStrm=1\r\n"
               "Pragma: xClientGUID={c77e7400-738a-11d2-9add-0020af0a3278}\r\n"
             : "User-Agent: tavi-bench\r\n") +
        "\r\n";
    for (int i = 0; i < count; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        // Viewers come from many addresses: each connects from a loopback address of its own
        // (127.0.x.y), as the server lets one address keep only a few requests waiting.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 256 + uint32_t(i));
        bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 ||
            send(fd, request.data(), request.size(), 0) < 0) {
            close(fd);
            continue;
        }
        results[size_t(i)].connected = true;
        fds[size_t(i)] = fd;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u32 = uint32_t(i);
        epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    }
    // The timed reading starts now: a caller measuring the server's steady state waits for it.
    std::printf("all_connected\n");
    std::fflush(stdout);
    const auto end = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    std::vector<epoll_event> evs(512);
    static char buf[65536];
    while (Clock::now() < end) {
        const int n = epoll_wait(ep, evs.data(), int(evs.size()), 100);
        for (int k = 0; k < n; ++k) {
            const uint32_t i = evs[size_t(k)].data.u32;
            const ssize_t got = recv(fds[i], buf, sizeof buf, MSG_DONTWAIT);
            if (got > 0) {
                results[i].bytes += got;
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                results[i].endedEarly = true;
                epoll_ctl(ep, EPOLL_CTL_DEL, fds[i], nullptr);
                close(fds[i]);
                fds[i] = -1;
            }
        }
    }
    for (int fd : fds)
        if (fd >= 0) close(fd);
    close(ep);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: tavi_bench_viewers URL COUNT SECONDS decode|read|mms|hls\n");
        return 2;
    }
    rlimit rl{};
    getrlimit(RLIMIT_NOFILE, &rl);
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_NOFILE, &rl);
    av_log_set_level(AV_LOG_QUIET);
    avformat_network_init();
    const std::string url = argv[1];
    const int count = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    const bool decode = std::strcmp(argv[4], "decode") == 0;
    std::vector<Result> results(static_cast<size_t>(count));
    if (std::strcmp(argv[4], "hls") == 0) {
        const size_t colon = url.rfind(':');
        std::printf("all_connected\n");
        std::fflush(stdout);
        const HlsPlayersResult r =
            runHlsPlayers(std::atoi(url.substr(colon + 1).c_str()), count, seconds);
        std::printf("viewers=%d connected=%d ended_early=%d frames_min=%ld frames_avg=%.1f "
                    "first_frame_ms_avg=-1 first_frame_ms_max=-1 bytes=%lld errors=%ld\n",
                    r.players, r.fetchedAny, r.withErrors, r.segmentsMin, r.segmentsAvg, r.bytes,
                    r.errors);
        return 0;
    }
    if (decode) {
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] { decodeViewer(url, results[size_t(i)]); });
        std::this_thread::sleep_for(std::chrono::milliseconds(long(seconds * 1000)));
        g_stop = true;
        for (auto& t : threads)
            t.join();
    } else {
        // http://127.0.0.1:PORT/PATH
        const size_t colon = url.rfind(':');
        const int port = std::atoi(url.substr(colon + 1).c_str());
        const size_t slash = url.find('/', colon);
        const std::string path = slash == std::string::npos ? "/" : url.substr(slash);
        readViewers(port, path, std::strcmp(argv[4], "mms") == 0, count, seconds, results);
    }
    int connected = 0, early = 0;
    long minFrames = -1;
    double framesSum = 0, ffSum = 0, ffMax = 0;
    int ffCount = 0;
    long long bytes = 0;
    for (const auto& r : results) {
        connected += r.connected;
        early += r.endedEarly;
        bytes += r.bytes;
        framesSum += double(r.frames);
        if (minFrames < 0 || r.frames < minFrames) minFrames = r.frames;
        if (r.firstFrameMs >= 0) {
            ffSum += r.firstFrameMs;
            ffMax = std::max(ffMax, r.firstFrameMs);
            ++ffCount;
        }
    }
    std::printf("viewers=%d connected=%d ended_early=%d frames_min=%ld frames_avg=%.0f "
                "first_frame_ms_avg=%.0f "
                "first_frame_ms_max=%.0f bytes=%lld\n",
                count, connected, early, minFrames, count ? framesSum / count : 0,
                ffCount ? ffSum / ffCount : -1, ffMax, bytes);
    return 0;
}
