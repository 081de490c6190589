#pragma once

#include "platform/media/device_catalog.h"
#include "platform/media/frame_filter.h"
#include "platform/media/media_codes.h"
#include "platform/media/media_profile.h"
#include "platform/media/media_statistics.h"
#include "platform/media/picture.h"

#include <QObject>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// One media encoder: a source group with at most one video and one audio source (with a chain
// of transform plug-ins on the video source), the applied profile, the HTTP broadcast port, the
// archive file with its limits, the description fields, run state, statistics and previews.
// One instance per webcam; several run side by side.
//
// Threads: every method must be called on the thread that owns the engine (the GUI thread).
// Capture, encoding and the broadcast run on threads of the engine's own; their events reach
// the owner thread as queued signals, so a slot never runs inside an engine call. Nothing
// blocks longer than about a second (start, stop, prepare). The destructor may run while the
// engine runs (also on the owner thread): it stops the capture threads, then the encoding and
// broadcast threads, without emitting signals; events already queued are discarded with it.
//
// Life: configure the group (sources, profile, port, archive, description), then start(): it
// prepares the sources if prepare() was not called, opens the encoders and the port, and the
// engine runs until stop(), a failing source or the end of a file that does not repeat. The
// group may be changed only while the engine is stopped (setters return false otherwise).
namespace media {

class VideoSource;
class AudioSource;
class EncodingPipeline;

struct DescriptionFields {
    QString title;
    QString author;
    QString copyright;
    QString description;
    QString rating;
};

class MediaEngine : public QObject {
    Q_OBJECT
public:
    explicit MediaEngine(QObject* parent = nullptr);
    ~MediaEngine() override;

    // --- Source group -------------------------------------------------------------------
    void setSourceGroupName(const QString& name) { m_groupName = name; }
    QString sourceGroupName() const { return m_groupName; }
    // Input texts: "Device://" + device name, "ScreenCap://ScreenCapture1" or a media file path.
    // `repeat` loops a media file.
    bool setVideoSource(const QString& input, bool repeat = false);
    bool setAudioSource(const QString& input, bool repeat = false);
    bool removeVideoSource();
    bool removeAudioSource();
    bool hasVideoSource() const { return !m_videoInput.isEmpty(); }
    bool hasAudioSource() const { return !m_audioInput.isEmpty(); }
    QString videoInput() const { return m_videoInput; }
    QString audioInput() const { return m_audioInput; }
    bool videoRepeat() const { return m_videoRepeat; }
    bool audioRepeat() const { return m_audioRepeat; }
    // Video optimisation code (media_codes.h); applied at the next prepare.
    bool setOptimization(int code);
    int optimization() const { return m_optimization; }
    // Capture size asked of a video device (0 x 0 = its default).
    void setCaptureSize(int width, int height);
    // Size the video source delivers: known once prepared, else the size asked for.
    int captureWidth() const;
    int captureHeight() const;

    // --- Transform plug-ins of the video source ------------------------------------------
    // Creates a registered filter by name and appends it; nullptr for an unknown name or
    // while running. The returned filter may be configured by the caller.
    std::shared_ptr<FrameFilter> addTransformPlugin(const QString& name);
    bool addTransformPlugin(const QString& name, std::shared_ptr<FrameFilter> filter);
    bool removeAllTransformPlugins();
    QStringList transformPlugins() const;

    // --- Profile ------------------------------------------------------------------------
    // Applies a profile (validated first); false with an error event when it is invalid.
    bool setProfile(const MediaProfile& profile);
    bool hasProfile() const { return !m_profile.isEmpty(); }
    MediaProfile profile() const { return m_profile; }

    // --- Broadcast, archive, description ---------------------------------------------------
    bool setBroadcastPort(int port);
    int broadcastPort() const { return m_port; }
    // Changing the name sends configChanged(600, name).
    void setArchiveFileName(const QString& path);
    QString archiveFileName() const { return m_archivePath; }
    void setArchiveDurationLimit(int64_t ms) { m_archiveDurationLimit = ms; }
    int64_t archiveDurationLimit() const { return m_archiveDurationLimit; }
    void setArchiveSizeLimit(int64_t bytes) { m_archiveSizeLimit = bytes; }
    int64_t archiveSizeLimit() const { return m_archiveSizeLimit; }
    void setAutoArchive(bool on) { m_autoArchive = on; }
    bool autoArchive() const { return m_autoArchive; }
    bool isArchiving() const;
    void setDescription(const DescriptionFields& d) { m_description = d; }
    DescriptionFields description() const { return m_description; }

    // --- Push to an RTMP ingest ----------------------------------------------------------------
    // The ingest's URL with its key as the last path element (see push_address.h) and the
    // push's video bitrate in bit/s (0: the profile's); an empty URL: no push. Taken at the next
    // start. The push runs beside the local stream and never holds it up (push_output.h).
    bool setPushOutput(const QString& url, int videoBitrate = 0);
    QString pushUrl() const { return m_pushUrl; }
    int pushVideoBitrate() const { return m_pushBitrate; }
    // Milliseconds before attempt n after a failed or lost connection; empty: 1, 2, 4 … 30 s.
    // Taken at the next start (tests shorten the waits with it).
    void setPushRetrySchedule(std::function<int(int attempt)> schedule) {
        m_pushRetrySchedule = std::move(schedule);
    }

    // --- Run ------------------------------------------------------------------------------
    // Opens the sources (source state 3 each) so that the preview shows pictures. False with an
    // error event when a source cannot be opened; nothing stays open then.
    bool prepare();
    // Closes the sources of a stopped engine (source state 4 each).
    void unprepare();
    bool isPrepared() const { return m_prepared; }
    // Starts encoding and broadcasting. False with an error event (and run state 5) on failure.
    bool start();
    // Stops encoding, closes the archive (archive state 3) and the port, releases the sources.
    void stop();
    // Sends out everything encoded so far without waiting for full packets.
    void flush();
    RunState runState() const { return m_state; }
    // The last error the engine reported from a call of the owner thread (prepare, start,
    // a setter), as the errorOccurred signal that follows it will carry; 0 and "" before.
    uint32_t lastErrorCode() const { return m_lastErrorCode; }
    QString lastErrorText() const { return m_lastErrorText; }
    bool isRunning() const { return m_state == RunState::Running; }

    // --- Figures and pictures ---------------------------------------------------------------
    EngineStatistics statistics() const;
    // Latest picture of the video source, scaled to fit maxWidth x maxHeight when given.
    Picture sourcePreview(int maxWidth = 0, int maxHeight = 0) const;
    // Latest encoded picture decoded back (needs setPostviewEnabled(true) before start or while
    // running); a null picture when there is none.
    Picture postview(int maxWidth = 0, int maxHeight = 0) const;
    void setPostviewEnabled(bool on);
    // JPEG quality 0-100 of the pictures for browsers (/live.mjpg, /snapshot.jpg); default 70.
    void setPictureQuality(int quality);
    // Viewers served at once at most, for the next start (0: derived from the descriptor limit).
    void setMaxViewers(int viewers) { m_maxViewers = std::max(0, viewers); }
    int pictureQuality() const { return m_pictureQuality; }
    bool postviewEnabled() const { return m_postview; }
    // Peak level of the audio source, 0-100.
    int audioLevel() const;
    // Position of a file source, 0-100.
    int fileProgress() const;

    // --- Video optimisation detection -------------------------------------------------------
    // Watches the video source (prepared for it if needed) for about as long as the caller
    // waits; optimizationResult() proposes a code (1 standard, 2 deinterlace, 3 inverse
    // telecine). False when there is no video source or it cannot be opened.
    bool startOptimizationDetection();
    int optimizationResult() const;
    void endOptimizationDetection();

    // --- TV inputs of the video device -------------------------------------------------------
    QList<TvInput> tvInputs() const;
    int currentTvInput() const;
    bool selectTvInput(int input);
    bool tuneTvChannel(int channel);

    // --- Devices -----------------------------------------------------------------------------
    static QList<SourcePluginInfo> sourcePlugins() { return devices::sourcePlugins(); }
    static QList<SourcePluginInfo> devicePlugins() { return devices::devicePlugins(); }

signals:
    void runStateChanged(int state); // RunState
    void sourceStateChanged(int state, int type, int index,
                            const QString& group);         // SourceState, MediaType
    void archiveStateChanged(int type, int state);         // ArchiveType, ArchiveState
    void errorOccurred(quint32 code, const QString& text); // media::error codes
    // Protocol::Http; kind: ViewerKind (player, Windows Media, browser).
    void clientConnected(int protocol, const QString& address, int kind);
    void clientDisconnected(int protocol, const QString& address, int kind);
    void configChanged(int code, const QString& text); // 600: archive file name
    // The push's connection (PushEvent values of push_output.h): an attempt, live, lost or
    // refused with the seconds until the next attempt; the text never holds the key.
    void pushEvent(int event, const QString& text, int retrySeconds);
    // Information worth a Debug line (fallbacks such as the test picture or silence).
    void notice(const QString& text);

private:
    void post(std::function<void()> fn);
    void reportError(uint32_t code, const QString& text);
    void setState(RunState s);
    void sourceEvent(SourceState s);
    void releaseSources();
    bool openSources(uint32_t* code, QString* text);
    template <typename Source> void wireSource(Source& source, quint64 session, bool* ended);
    void onSourceEnded();
    void onSourceError(uint32_t code, const QString& text);
    QString devicePath() const;
    static Picture toPicture(const AVFrame* f, int maxWidth, int maxHeight);

    QString m_groupName;
    QString m_videoInput, m_audioInput;
    bool m_videoRepeat = false, m_audioRepeat = false;
    int m_optimization = 0;
    int m_requestWidth = 0, m_requestHeight = 0;
    std::vector<std::pair<QString, std::shared_ptr<FrameFilter>>> m_plugins;
    MediaProfile m_profile;
    int m_port = 8080;
    QString m_archivePath;
    int64_t m_archiveDurationLimit = 0;
    int64_t m_archiveSizeLimit = 0;
    bool m_autoArchive = false;
    DescriptionFields m_description;
    bool m_postview = false;
    int m_pictureQuality = 70;
    int m_maxViewers = 0;
    QString m_pushUrl;
    int m_pushBitrate = 0;
    std::function<int(int)> m_pushRetrySchedule;

    RunState m_state = RunState::Stopped;
    bool m_prepared = false;
    bool m_preparedForDetection = false;
    int64_t m_clockBase = 0;
    std::unique_ptr<VideoSource> m_video;
    std::unique_ptr<AudioSource> m_audio;
    std::unique_ptr<EncodingPipeline> m_pipeline;
    bool m_videoEnded = false, m_audioEnded = false;
    uint32_t m_lastErrorCode = 0;
    QString m_lastErrorText;
    quint64 m_session = 0;
};

} // namespace media
