#pragma once

#include "platform/media/frame_filter.h"
#include "platform/media/frame_sink.h"
#include "platform/media/source_reader.h"
#include "platform/media/video_filter_graph.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The video source of a source group: opens its input (camera, screen, media file or the
// built-in test picture), and on its own capture thread decodes, optimises (deinterlace, flip,
// ...), scales to the encoding size, runs the transform plug-ins and hands the pictures to the
// encoding pipeline. It keeps the latest picture for the preview.
//
// Threads: open/start/stop/setSink/setFilters and the getters are called by the engine on the
// GUI thread; the capture thread runs between start() and stop(). Getters are thread-safe.
namespace media {

struct VideoSourceConfig {
    QString input; // "Device://" + name, "ScreenCap://ScreenCapture1" or a file path
    bool repeat = false;
    int optimization = 0;
    int requestWidth = 0; // capture size asked of a device (0 = its default)
    int requestHeight = 0;
    int frameRate = 15000; // thousandths; pace of the test picture and the screen
};

class VideoSource {
public:
    using ErrorHandler = std::function<void(uint32_t code, const QString& text)>;
    using EndHandler = std::function<void()>;

    ~VideoSource();

    // Opens the input. A missing default camera gives the test picture (notice() tells so).
    bool open(const VideoSourceConfig& config, int64_t clockBaseMs, uint32_t* code, QString* text);
    QString notice() const { return m_notice; }
    bool isTestPicture() const { return m_testPicture; }

    // Encoding size (even numbers) and frame rate (thousandths) of the pictures handed on.
    void setOutput(int width, int height, int frameRate);
    void setFilters(std::vector<std::shared_ptr<FrameFilter>> filters);
    void setSink(FrameSink* sink);
    void setHandlers(ErrorHandler onError, EndHandler onEnd);

    void start();
    void stop();
    bool isRunning() const { return m_thread.joinable(); }

    int captureWidth() const { return m_captureWidth; }
    int captureHeight() const { return m_captureHeight; }
    double sourceFrameRate() const { return m_reader.frameRate(); }
    int progress() const { return m_reader.progress(); }
    QString devicePath() const { return m_devicePath; }
    // The latest picture handed on (or prepared), nullptr before the first.
    FramePtr latestPicture() const;
    // Pictures the source delivered / skipped to meet the frame rate.
    uint64_t framesCaptured() const { return m_captured; }

    // Interlace detection over the incoming pictures (see InterlaceDetector).
    void startDetection();
    int detectionResult() const;
    void endDetection();

private:
    void run();
    void handle(FramePtr frame, int64_t stampMs);
    void deliver(FramePtr frame, int64_t stampMs);

    VideoSourceConfig m_config;
    SourceReader m_reader;
    QString m_notice;
    QString m_devicePath;
    bool m_testPicture = false;
    int m_captureWidth = 0, m_captureHeight = 0;
    std::atomic<int> m_outWidth{0}, m_outHeight{0}, m_outRate{15000};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    mutable std::mutex m_mutex; // sink, filters, handlers, latest picture, detector
    FrameSink* m_sink = nullptr;
    std::vector<std::shared_ptr<FrameFilter>> m_filters;
    std::vector<std::shared_ptr<FrameFilter>> m_activeFilters; // capture thread
    ErrorHandler m_onError;
    EndHandler m_onEnd;
    FramePtr m_latest;
    std::unique_ptr<InterlaceDetector> m_detector;
    int m_detectionResult = 0;

    // Capture thread only.
    VideoFilterGraph m_optimizer;
    bool m_optimizerFailed = false;
    SwsPtr m_scaler;
    int64_t m_lastSlot = -1;
    int m_filterWidth = 0, m_filterHeight = 0;
    std::atomic<uint64_t> m_captured{0};
};

} // namespace media
