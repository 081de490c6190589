#pragma once

#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

extern "C" {
struct AVFrame;
}

// Transform plug-ins of a video source: frame filters that see (and may change) every picture
// before it is encoded, such as a text overlay, a snapshot grabber or a motion detector.
//
// A filter type registers a factory under its name once (FrameFilterRegistry::add, usually from
// a static initialiser or at program start); the engine's video source creates instances by name
// (MediaEngine::addTransformPlugin) and runs them in the order they were added.
//
// Threads: configure() and outputs() are called on the thread that owns the engine (GUI);
// start(), process() and stop() on the capture thread of the video source. A filter that reads
// settings in process() which configure() may change guards them itself. Filters must not block:
// process() runs once per encoded picture.
namespace media {

class FrameFilter {
public:
    virtual ~FrameFilter() = default;

    // Settings of the filter (free form; the filter documents its keys).
    virtual void configure(const QVariantMap& settings) { (void)settings; }
    // Before the first picture: size of the pictures to come (YUV 4:2:0 planar, 8 bit).
    // Returning false removes the filter from the chain for this session.
    virtual bool start(int width, int height) {
        (void)width;
        (void)height;
        return true;
    }
    // One picture, writable in place; timeMs is the picture's time on the engine clock.
    virtual void process(AVFrame* frame, int64_t timeMs) = 0;
    // After the last picture of a session.
    virtual void stop() {}
    // Values the filter sets itself while it runs (a snapshot request served, motion seen),
    // by the same keys as its settings. Thread-safe; empty for a filter that sets none.
    virtual QVariantMap outputs() const { return {}; }
};

using FrameFilterFactory = std::function<std::unique_ptr<FrameFilter>()>;

class FrameFilterRegistry {
public:
    // Registers a filter type; false when the name is taken or empty. Thread-safe.
    static bool add(const QString& name, FrameFilterFactory factory);
    // Removes a filter type (instances already created stay valid). Thread-safe.
    static void remove(const QString& name);
    // A new instance, nullptr for an unknown name. Thread-safe.
    static std::unique_ptr<FrameFilter> create(const QString& name);
    // Registered names in registration order. Thread-safe.
    static QStringList names();
};

} // namespace media
