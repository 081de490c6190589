// Delay from a picture's capture to its decode at a viewer, read from the pictures themselves:
// the screen shows the wall clock as bars (tavi_latency_clock), the webcam captures that screen,
// and this viewer decodes the stream and reads the clock back from every picture.
//   tavi_bench_latency URL SECONDS [FORMAT]
// FORMAT forces a demuxer (mpjpeg for /live.mjpg). After a start of 3 s (joining, probing) the
// pictures of SECONDS are measured. Two figures per picture: when it is decoded, and when a
// player that paces by the stream's times (from the first picture on, as ffplay does) would
// show it. Prints "frames=N readable=N decoded_median_ms=… decoded_p90_ms=… shown_median_ms=…
// shown_p90_ms=… min_ms=… max_ms=…".

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int64_t wallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The painted clock of a grey picture (w x h), -1 when it cannot be read.
int64_t readClock(const uint8_t* grey, int stride, int w, int h, int64_t nowMs) {
    auto mean = [&](int cx, int cy) {
        int sum = 0, n = 0;
        for (int y = cy - 2; y <= cy + 2; ++y)
            for (int x = cx - 2; x <= cx + 2; ++x) {
                sum += grey[y * stride + x];
                ++n;
            }
        return sum / n;
    };
    unsigned gray = 0;
    for (int i = 0; i < 16; ++i) {
        const int x = (2 * i + 1) * w / 32;
        const int top = mean(x, h / 4), bottom = mean(x, 3 * h / 4);
        if ((top > 128) == (bottom > 128) || std::abs(top - bottom) < 60) return -1;
        gray = (gray << 1) | (top > 128 ? 1u : 0u);
    }
    unsigned value = 0;
    for (unsigned g = gray; g; g >>= 1)
        value ^= g;
    const int64_t now4 = nowMs / 4;
    const int64_t back = (now4 - int64_t(value)) & 0xffff; // how far behind, in 4 ms steps
    return (now4 - back) * 4 + 2;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tavi_bench_latency URL SECONDS [FORMAT]\n");
        return 2;
    }
    av_log_set_level(AV_LOG_QUIET);
    avformat_network_init();
    const std::string url = argv[1];
    const double seconds = std::atof(argv[2]);
    const AVInputFormat* format = argc > 3 ? av_find_input_format(argv[3]) : nullptr;
    AVFormatContext* fmt = avformat_alloc_context();
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "rw_timeout", "15000000", 0);
    if (avformat_open_input(&fmt, url.c_str(), format, &opts) < 0) {
        std::fprintf(stderr, "cannot open %s\n", url.c_str());
        return 1;
    }
    av_dict_free(&opts);
    fmt->probesize = 64 * 1024;
    fmt->max_analyze_duration = 500000;
    avformat_find_stream_info(fmt, nullptr);
    const int vs = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vs < 0) {
        std::fprintf(stderr, "no video in %s\n", url.c_str());
        return 1;
    }
    const AVStream* st = fmt->streams[vs];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, st->codecpar);
    dec->thread_count = 1;
    dec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(dec, codec, nullptr) < 0) return 1;

    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    SwsContext* sws = nullptr;
    std::vector<uint8_t> grey;
    std::vector<double> decoded, shown;
    int frames = 0, readable = 0;
    const int64_t start = wallMs();
    const int64_t measureFrom = start + 3000;
    const int64_t end = measureFrom + int64_t(seconds * 1000);
    int64_t firstPts = AV_NOPTS_VALUE, firstShowMs = 0;
    while (wallMs() < end && av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == vs && avcodec_send_packet(dec, pkt) >= 0) {
            while (avcodec_receive_frame(dec, f) >= 0) {
                const int64_t now = wallMs();
                const int w = f->width, h = f->height;
                sws = sws_getCachedContext(sws, w, h, AVPixelFormat(f->format), w, h,
                                           AV_PIX_FMT_GRAY8, SWS_POINT, nullptr, nullptr, nullptr);
                grey.resize(size_t(w) * size_t(h));
                uint8_t* planes[1] = {grey.data()};
                int strides[1] = {w};
                sws_scale(sws, f->data, f->linesize, 0, h, planes, strides);
                // A player shows each picture at its time from the first one on, never earlier
                // than it is decoded.
                int64_t showAt = now;
                const int64_t pts = f->best_effort_timestamp;
                if (pts != AV_NOPTS_VALUE) {
                    if (firstPts == AV_NOPTS_VALUE) {
                        firstPts = pts;
                        firstShowMs = now;
                    }
                    const int64_t due =
                        firstShowMs + av_rescale_q(pts - firstPts, st->time_base, {1, 1000});
                    if (due > showAt) showAt = due;
                    if (now - due > 0) firstShowMs += now - due; // a late picture moves the clock
                }
                if (now < measureFrom) continue;
                ++frames;
                const int64_t captured = readClock(grey.data(), w, w, h, now);
                if (captured < 0) continue;
                ++readable;
                decoded.push_back(double(now - captured));
                shown.push_back(double(showAt - captured));
            }
        }
        av_packet_unref(pkt);
    }
    std::printf("frames=%d readable=%d decoded_median_ms=%.0f decoded_p90_ms=%.0f "
                "shown_median_ms=%.0f shown_p90_ms=%.0f min_ms=%.0f max_ms=%.0f\n",
                frames, readable, percentile(decoded, 0.5), percentile(decoded, 0.9),
                percentile(shown, 0.5), percentile(shown, 0.9), percentile(decoded, 0),
                percentile(decoded, 1));
    sws_freeContext(sws);
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return readable > 0 ? 0 : 1;
}
