#pragma once

#include "platform/media/frame_sink.h"
#include "platform/media/source_reader.h"

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/audio_fifo.h>
}

// The audio source of a source group: a source of the sound server ("Device://" + name), the
// sound of a media file, or silence when the machine has no sound server and the default
// device is asked for. On its own capture thread it converts the sound to the encoder's format
// and hands it on in whole encoder frames.
//
// Threads: open/start/stop/setSink/setOutput and the getters on the GUI thread (the engine);
// the capture thread runs between start() and stop(). Getters are thread-safe.
namespace media {

struct AudioSourceConfig {
    QString input; // "Device://" + name or a file path
    bool repeat = false;
};

class AudioSource {
public:
    using ErrorHandler = std::function<void(uint32_t code, const QString& text)>;
    using EndHandler = std::function<void()>;

    ~AudioSource();

    bool open(const AudioSourceConfig& config, int64_t clockBaseMs, uint32_t* code, QString* text);
    // Set when the source fell back to silence (no sound server).
    QString notice() const { return m_notice; }
    bool isSilence() const { return m_silence; }

    // The encoder's format: sample rate, channels, sample format, samples per frame.
    void setOutput(int sampleRate, int channels, AVSampleFormat format, int frameSize);
    void setSink(FrameSink* sink);
    void setHandlers(ErrorHandler onError, EndHandler onEnd);

    void start();
    void stop();
    bool isRunning() const { return m_thread.joinable(); }

    // Peak level of the latest sound, 0-100.
    int level() const { return m_level; }
    int progress() const { return m_silence ? 0 : m_reader.progress(); }
    uint64_t samplesCaptured() const { return m_captured; }

private:
    void run();
    void push(const AVFrame* in, int64_t stampMs);
    void pushSilence(int samples, int64_t stampMs);
    void emitFrames();

    AudioSourceConfig m_config;
    SourceReader m_reader;
    QString m_notice;
    bool m_silence = false;
    int64_t m_clockBase = 0;
    int m_rate = 22050, m_channels = 1, m_frameSize = 1024;
    AVSampleFormat m_format = AV_SAMPLE_FMT_FLTP;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_level{0};
    std::atomic<uint64_t> m_captured{0};

    std::mutex m_mutex; // sink and handlers
    FrameSink* m_sink = nullptr;
    ErrorHandler m_onError;
    EndHandler m_onEnd;

    // Capture thread only.
    SwrPtr m_resampler;
    AVAudioFifo* m_fifo = nullptr;
    bool m_haveBase = false;
    int64_t m_baseStamp = 0;  // engine time of sample 0
    int64_t m_samplesOut = 0; // samples handed on since the base
    int64_t m_samplesIn = 0;  // samples put into the fifo since the base
};

} // namespace media
