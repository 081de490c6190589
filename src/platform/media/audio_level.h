#pragma once

#include "platform/media/source_reader.h"

#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <thread>

// The audio level meter of the preview window: the peak of the default recording source of
// the sound server, read on a thread of its own.
//
// init_audiolevel opens the source and returns the meter's maximum (kMaximum), or 0 when
// there is no source to measure; get_audiolevel returns the peak of the latest ~100 ms as
// 0 … maximum (the last value when reading has stopped). The meter writes no log itself:
// init_audiolevel hands its lines to the caller's report function, which writes them with
// the source "Audiolevel".
//
// Threads: init_audiolevel, close and the destructor on the owner's thread; get_audiolevel
// from any thread.
namespace media {

class AudioLevelMeter {
public:
    enum class LineKind { Debug, Status };
    using Report = std::function<void(LineKind kind, const QString& text)>;

    static constexpr int kMaximum = 32767;
    static constexpr int kWindowMs = 100;

    AudioLevelMeter() = default;
    ~AudioLevelMeter();
    AudioLevelMeter(const AudioLevelMeter&) = delete;
    AudioLevelMeter& operator=(const AudioLevelMeter&) = delete;

    // The sound server's source to measure; "default" unless set (before init_audiolevel).
    void setSource(const QString& source) { m_source = source; }

    // Debug "init_audiolevel Start"; the source cannot be opened: Debug "Couldn't init
    // wavein meter", 0; it opens but carries no sound: Debug "Couldn't get wavein meter", 0;
    // else Status "Audio Previewinit ok" and kMaximum. Debug "init_audiolevel Ende" at the
    // end. A meter that was running is closed first.
    int init_audiolevel(const Report& report = {});
    int get_audiolevel() const { return m_level.load(); }
    // Stops reading; the level stays at its last value.
    void close();
    bool isRunning() const { return m_thread.joinable(); }

    // The peak of one decoded sound frame as 0 … kMaximum (any sample format).
    static int framePeak(const AVFrame* frame);

private:
    void run();

    QString m_source = QStringLiteral("default");
    SourceReader m_reader;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_level{0};
    // Capture thread only: arrival time and peak of the recent frames.
    std::deque<std::pair<int64_t, int>> m_recent;
};

} // namespace media
