// Build tool: writes the shipped sample videos from FFmpeg's test sources, and the beep.
//   tavi_mkmedia sample FILE   - Templates/Sample.wmv: test picture and tone, 6 s
//   tavi_mkmedia offline FILE  - Templates/offline.wmv: "offline" picture, video only, 4 s
//   tavi_mkmedia beep FILE     - beep.wav: the sound of a new viewer, 880 Hz, 0.25 s

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A lavfi filter graph opened as an input file, together with a decoder for its first stream.
struct Input {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
};

// The graph text serves as the file name of the lavfi input format. Only stream 0 is decoded.
bool openInput(Input& in, const std::string& graph) {
    const AVInputFormat* lavfi = av_find_input_format("lavfi");
    if (avformat_open_input(&in.fmt, graph.c_str(), lavfi, nullptr) < 0) return false;
    if (avformat_find_stream_info(in.fmt, nullptr) < 0) return false;
    const AVCodec* codec = avcodec_find_decoder(in.fmt->streams[0]->codecpar->codec_id);
    in.dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(in.dec, in.fmt->streams[0]->codecpar);
    return avcodec_open2(in.dec, codec, nullptr) >= 0;
}

void closeInput(Input& in) {
    avcodec_free_context(&in.dec);
    avformat_close_input(&in.fmt);
}

// Next decoded frame of a generated input, nullptr at its end.
AVFrame* nextFrame(Input& in) {
    // Tries to receive a frame first, and reads and sends one more packet each time none is ready.
    // As soon as reading fails, the frame is freed and nullptr returned. The caller owns a
    // returned frame.
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    for (;;) {
        if (avcodec_receive_frame(in.dec, f) >= 0) break;
        if (av_read_frame(in.fmt, p) < 0) {
            av_frame_free(&f);
            break;
        }
        avcodec_send_packet(in.dec, p);
        av_packet_unref(p);
    }
    av_packet_free(&p);
    return f;
}

// Sends one frame, or nullptr to drain the encoder at the end. It then writes every packet that is
// ready, rescaled from the encoder's time base to the stream's.
bool writePackets(AVFormatContext* out, AVCodecContext* enc, AVStream* st, AVFrame* frame) {
    if (avcodec_send_frame(enc, frame) < 0) return false;
    AVPacket* p = av_packet_alloc();
    while (avcodec_receive_packet(enc, p) >= 0) {
        av_packet_rescale_ts(p, enc->time_base, st->time_base);
        p->stream_index = st->index;
        av_interleaved_write_frame(out, p);
    }
    av_packet_free(&p);
    return true;
}

int make(const char* path, const std::string& videoGraph, const std::string& audioGraph,
         const char* title) {
    Input vin, ain;
    if (!openInput(vin, videoGraph)) {
        std::fprintf(stderr, "tavi_mkmedia: cannot open %s\n", videoGraph.c_str());
        return 1;
    }
    const bool withAudio = !audioGraph.empty();
    if (withAudio && !openInput(ain, audioGraph)) {
        std::fprintf(stderr, "tavi_mkmedia: cannot open %s\n", audioGraph.c_str());
        return 1;
    }
    AVFormatContext* out = nullptr;
    // Writes an ASF container, tagged with the title passed in and an author.
    avformat_alloc_output_context2(&out, nullptr, "asf", path);
    av_dict_set(&out->metadata, "title", title, 0);
    av_dict_set(&out->metadata, "author", "Tavi", 0);

    const AVCodec* vcodec = avcodec_find_encoder_by_name("wmv2");
    AVCodecContext* venc = avcodec_alloc_context3(vcodec);
    venc->width = vin.dec->width;
    venc->height = vin.dec->height;
    venc->pix_fmt = AV_PIX_FMT_YUV420P;
    // Video runs at 15 frames per second, and pts counts frames. A keyframe every 30 frames gives
    // one every 2 s.
    venc->time_base = {1, 15};
    venc->framerate = {15, 1};
    venc->gop_size = 30;
    venc->bit_rate = 300000;
    venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(venc, vcodec, nullptr) < 0) return 1;
    AVStream* vst = avformat_new_stream(out, nullptr);
    avcodec_parameters_from_context(vst->codecpar, venc);
    // The stream counts in milliseconds. Frame 3 at 1/15 s, for example, is rescaled to 200.
    vst->time_base = {1, 1000};

    AVCodecContext* aenc = nullptr;
    AVStream* ast = nullptr;
    SwrContext* swr = nullptr;
    AVAudioFifo* fifo = nullptr;
    if (withAudio) {
        const AVCodec* acodec = avcodec_find_encoder_by_name("wmav2");
        aenc = avcodec_alloc_context3(acodec);
        // Audio is encoded as mono at 22050 Hz, float planar, 32 kbit/s. pts counts samples.
        aenc->sample_rate = 22050;
        av_channel_layout_default(&aenc->ch_layout, 1);
        aenc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        aenc->bit_rate = 32000;
        aenc->time_base = {1, 22050};
        if (avcodec_open2(aenc, acodec, nullptr) < 0) return 1;
        ast = avformat_new_stream(out, nullptr);
        avcodec_parameters_from_context(ast->codecpar, aenc);
        ast->time_base = {1, 1000};
        // Converts the generator's layout, sample format and rate into the encoder's.
        swr_alloc_set_opts2(&swr, &aenc->ch_layout, aenc->sample_fmt, aenc->sample_rate,
                            &ain.dec->ch_layout, ain.dec->sample_fmt, ain.dec->sample_rate, 0,
                            nullptr);
        swr_init(swr);
        // Starts with room for four encoder frames. av_audio_fifo_write grows the FIFO when more
        // is written.
        fifo = av_audio_fifo_alloc(aenc->sample_fmt, 1, aenc->frame_size * 4);
    }
    if (avio_open(&out->pb, path, AVIO_FLAG_WRITE) < 0 || avformat_write_header(out, nullptr) < 0) {
        std::fprintf(stderr, "tavi_mkmedia: cannot write %s\n", path);
        return 1;
    }

    SwsContext* sws = nullptr;
    AVFrame* yuv = av_frame_alloc();
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = venc->width;
    yuv->height = venc->height;
    av_frame_get_buffer(yuv, 0);
    int64_t videoPts = 0, audioPts = 0;
    bool videoDone = false, audioDone = !withAudio;
    while (!videoDone || !audioDone) {
        // Keep both streams close in time: feed the one that is behind.
        const bool doVideo = !videoDone && (audioDone || videoPts * 22050 / 15 <= audioPts);
        if (doVideo) {
            AVFrame* f = nextFrame(vin);
            if (!f) {
                videoDone = true;
                // A null frame drains the encoder's remaining packets before the stream is marked
                // done.
                writePackets(out, venc, vst, nullptr);
                continue;
            }
            // Reuses the scaler context while the input size and format stay the same.
            sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format),
                                       yuv->width, yuv->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                       nullptr, nullptr, nullptr);
            // The encoder may still hold the previous frame's buffer, so a fresh one is taken if
            // needed before scaling into it.
            av_frame_make_writable(yuv);
            sws_scale(sws, f->data, f->linesize, 0, f->height, yuv->data, yuv->linesize);
            yuv->pts = videoPts++;
            writePackets(out, venc, vst, yuv);
            av_frame_free(&f);
        } else {
            AVFrame* f = nextFrame(ain);
            if (!f) {
                audioDone = true;
                writePackets(out, aenc, ast, nullptr);
                continue;
            }
            uint8_t* buf[1] = {nullptr};
            // Adds a margin of 16 to the bound for the converted output.
            const int max = swr_get_out_samples(swr, f->nb_samples) + 16;
            av_samples_alloc(buf, nullptr, 1, max, aenc->sample_fmt, 0);
            const int n = swr_convert(swr, buf, max, const_cast<const uint8_t**>(f->extended_data),
                                      f->nb_samples);
            av_audio_fifo_write(fifo, reinterpret_cast<void**>(buf), n);
            av_freep(&buf[0]);
            av_frame_free(&f);
            // The encoder takes frames of exactly frame_size samples. Samples short of one frame
            // wait in the FIFO for the next decoded frame.
            while (av_audio_fifo_size(fifo) >= aenc->frame_size) {
                AVFrame* a = av_frame_alloc();
                a->nb_samples = aenc->frame_size;
                a->format = aenc->sample_fmt;
                a->sample_rate = aenc->sample_rate;
                av_channel_layout_copy(&a->ch_layout, &aenc->ch_layout);
                av_frame_get_buffer(a, 0);
                av_audio_fifo_read(fifo, reinterpret_cast<void**>(a->data), a->nb_samples);
                // Samples counted at 1/22050 make the pts. For example, the third frame of 1024
                // samples would start at 2048.
                a->pts = audioPts;
                audioPts += a->nb_samples;
                writePackets(out, aenc, ast, a);
                av_frame_free(&a);
            }
        }
    }
    // Finishes the file first, then frees everything. The audio objects are null when there is no
    // audio.
    av_write_trailer(out);
    avio_closep(&out->pb);
    avformat_free_context(out);
    av_frame_free(&yuv);
    sws_freeContext(sws);
    avcodec_free_context(&venc);
    avcodec_free_context(&aenc);
    swr_free(&swr);
    if (fifo) av_audio_fifo_free(fifo);
    closeInput(vin);
    if (withAudio) closeInput(ain);
    return 0;
}

// Writes little-endian, low byte first, as WAV requires. put32 writes the low 16 bits first.
void put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A WAV file (PCM, 16 bit, mono) of a short sine tone that fades in and out over 10 ms, so
// that it starts and ends without a click.
int makeBeep(const char* file) {
    // 44100/4 = 11025 samples make 0.25 s. A fade of 441 samples is 10 ms, and the peak is half of
    // full 16-bit scale.
    constexpr int kRate = 44100;
    constexpr double kFrequency = 880.0;
    constexpr int kSamples = kRate / 4;
    constexpr int kFade = kRate / 100;
    constexpr double kAmplitude = 0.5 * 32767;
    std::vector<unsigned char> data;
    for (int i = 0; i < kSamples; ++i) {
        // The distance to the nearer end, in fade lengths, capped at 1. For example, i = 0 gives
        // 0, i = 220 gives about 0.5, and the middle gives 1.
        const double fade = std::min(1.0, std::min(i, kSamples - 1 - i) / double(kFade));
        const double v = kAmplitude * fade * std::sin(2 * M_PI * kFrequency * i / kRate);
        // Going through int16 keeps the two's-complement bits of negative samples when they are
        // stored as uint16.
        put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))));
    }
    std::vector<unsigned char> wav;
    for (const char c : std::string("RIFF"))
        wav.push_back(static_cast<unsigned char>(c));
    // The RIFF size counts the bytes after this field: "WAVE" (4), the fmt chunk header (8) and
    // body (16), and the data chunk header (8) make 36, plus the samples. Here 36 + 22050 = 22086.
    put32(wav, static_cast<std::uint32_t>(36 + data.size()));
    for (const char c : std::string("WAVEfmt "))
        wav.push_back(static_cast<unsigned char>(c));
    put32(wav, 16);        // size of the format chunk
    put16(wav, 1);         // PCM
    put16(wav, 1);         // mono
    put32(wav, kRate);     // samples per second
    put32(wav, kRate * 2); // bytes per second
    put16(wav, 2);         // bytes per sample
    put16(wav, 16);        // bits per sample
    for (const char c : std::string("data"))
        wav.push_back(static_cast<unsigned char>(c));
    put32(wav, static_cast<std::uint32_t>(data.size()));
    wav.insert(wav.end(), data.begin(), data.end());
    FILE* out = std::fopen(file, "wb");
    if (!out) {
        std::fprintf(stderr, "tavi_mkmedia: cannot write %s\n", file);
        return 1;
    }
    const bool whole = std::fwrite(wav.data(), 1, wav.size(), out) == wav.size();
    // Treats a short write and a failed close alike as failure to write the file.
    if (std::fclose(out) != 0 || !whole) {
        std::fprintf(stderr, "tavi_mkmedia: cannot write %s\n", file);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavi_mkmedia sample|offline|beep FILE\n");
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    // The lavfi input format belongs to libavdevice, so devices are registered before any graph is
    // opened.
    avdevice_register_all();
    // The sample is a test picture with a 440 Hz tone, both 6 s long. The offline clip is colour
    // bars with a dark band, 48 pixels high, drawn across the middle. Its empty audio graph means
    // video only.
    if (std::strcmp(argv[1], "sample") == 0)
        return make(argv[2], "testsrc2=size=320x240:rate=15:duration=6",
                    "sine=frequency=440:beep_factor=4:sample_rate=22050:duration=6", "Tavi Sample");
    if (std::strcmp(argv[1], "offline") == 0)
        return make(argv[2],
                    "smptebars=size=320x240:rate=15:duration=4,drawbox=y=ih/"
                    "2-24:w=iw:h=48:color=black@0.7:t=fill",
                    "", "Tavi Offline");
    if (std::strcmp(argv[1], "beep") == 0) return makeBeep(argv[2]);
    std::fprintf(stderr, "tavi_mkmedia: unknown kind %s\n", argv[1]);
    return 2;
}
