/*
 * Implements the encoder object: setters record a source group while the engine is stopped,
 * prepare() or start() open the inputs as a VideoSource and an AudioSource, and start() then
 * builds an EncodingPipeline and makes it the sink of the sources it needs. Callbacks from capture
 * and pipeline threads reach the owner thread through post(), so every signal is emitted there.
 * m_session is bumped each time sources are opened or released, and queued callbacks carrying an
 * older session are dropped. start() opens the pipeline, configures the sources, then starts the
 * pipeline before the sources; stop() and the destructor detach the sinks, stop the sources and
 * then stop the pipeline.
 */
#include "platform/media/media_engine.h"
#include "platform/media/audio_source.h"
#include "platform/media/encoding_pipeline.h"
#include "platform/media/video_source.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace media {

MediaEngine::MediaEngine(QObject* parent) : QObject(parent) {
    ensureFfmpegReady();
}

// A running engine may be destroyed (the owner quits, a test ends early): the capture threads
// hold the pipeline as their sink, so they are detached and joined before the pipeline goes,
// and the pipeline's threads are joined before the QObject (their events' target) goes. No
// signals: nobody can receive them any more.
MediaEngine::~MediaEngine() {
    // The sinks are cleared before anything is stopped, so no capture thread can push into a
    // pipeline that is shutting down.
    if (m_video) m_video->setSink(nullptr);
    if (m_audio) m_audio->setSink(nullptr);
    if (m_video) m_video->stop();
    if (m_audio) m_audio->stop();
    if (m_pipeline) m_pipeline->stop();
    m_pipeline.reset();
    m_video.reset();
    m_audio.reset();
}

void MediaEngine::post(std::function<void()> fn) {
    // A queued call with the engine as context runs fn later on the engine's thread, even when
    // post() is called on that thread; calls still pending when the engine is destroyed are
    // dropped.
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void MediaEngine::reportError(uint32_t code, const QString& text) {
    // The pipeline's error handler calls this from its own threads; such calls only emit the
    // signal and leave lastErrorCode()/lastErrorText() unchanged.
    if (QThread::currentThread() == thread()) { // not from the session's own threads
        m_lastErrorCode = code;
        m_lastErrorText = text;
    }
    post([this, code, text] { emit errorOccurred(code, text); });
}

// m_state changes at once, while runStateChanged arrives only after control returns to the event
// loop.
void MediaEngine::setState(RunState s) {
    m_state = s;
    post([this, s] { emit runStateChanged(int(s)); });
}

void MediaEngine::sourceEvent(SourceState s) {
    // The group name is copied now, so a rename before the queued events run does not alter them;
    // each existing source gets one event, always with index 0.
    const QString group = m_groupName;
    if (m_video) post([this, s, group] { emit sourceStateChanged(int(s), MediaVideo, 0, group); });
    if (m_audio) post([this, s, group] { emit sourceStateChanged(int(s), MediaAudio, 0, group); });
}

// --- Source group ----------------------------------------------------------------------------

bool MediaEngine::setVideoSource(const QString& input, bool repeat) {
    // An empty input is rejected (removeVideoSource() clears it); prepared sources are closed
    // first, so the next prepare or start opens the new input.
    if (m_state != RunState::Stopped || input.isEmpty()) return false;
    if (m_prepared) unprepare();
    m_videoInput = input;
    m_videoRepeat = repeat;
    return true;
}

bool MediaEngine::setAudioSource(const QString& input, bool repeat) {
    if (m_state != RunState::Stopped || input.isEmpty()) return false;
    if (m_prepared) unprepare();
    m_audioInput = input;
    m_audioRepeat = repeat;
    return true;
}

bool MediaEngine::removeVideoSource() {
    if (m_state != RunState::Stopped) return false;
    if (m_prepared) unprepare();
    m_videoInput.clear();
    return true;
}

bool MediaEngine::removeAudioSource() {
    if (m_state != RunState::Stopped) return false;
    if (m_prepared) unprepare();
    m_audioInput.clear();
    return true;
}

// Unlike the source setters, this does not unprepare; openSources() reads the code only when
// sources are next opened.
bool MediaEngine::setOptimization(int code) {
    if (m_state != RunState::Stopped) return false;
    m_optimization = code;
    return true;
}

void MediaEngine::setCaptureSize(int width, int height) {
    // Negative sizes become 0; openSources() passes these to the video source at its next open.
    m_requestWidth = std::max(0, width);
    m_requestHeight = std::max(0, height);
}

int MediaEngine::captureWidth() const {
    // Once prepared, this reports what the source actually delivers, not the size asked for.
    return m_video && m_prepared ? m_video->captureWidth() : m_requestWidth;
}

int MediaEngine::captureHeight() const {
    return m_video && m_prepared ? m_video->captureHeight() : m_requestHeight;
}

std::shared_ptr<FrameFilter> MediaEngine::addTransformPlugin(const QString& name) {
    if (m_state != RunState::Stopped) return nullptr;
    std::shared_ptr<FrameFilter> f = FrameFilterRegistry::create(name);
    // An unknown name gives a null filter, which is returned without being appended.
    if (f) m_plugins.emplace_back(name, f);
    return f;
}

bool MediaEngine::addTransformPlugin(const QString& name, std::shared_ptr<FrameFilter> filter) {
    if (m_state != RunState::Stopped || !filter) return false;
    m_plugins.emplace_back(name, std::move(filter));
    return true;
}

bool MediaEngine::removeAllTransformPlugins() {
    if (m_state != RunState::Stopped) return false;
    m_plugins.clear();
    // A prepared source stops filtering its preview pictures as well.
    if (m_video) m_video->setFilters({});
    return true;
}

QStringList MediaEngine::transformPlugins() const {
    QStringList out;
    for (const auto& p : m_plugins)
        out.append(p.first);
    return out;
}

// --- Profile, broadcast, archive ----------------------------------------------------------

bool MediaEngine::setProfile(const MediaProfile& profile) {
    if (m_state != RunState::Stopped) return false;
    // Validation runs on a copy, so a rejected profile leaves m_profile unchanged.
    MediaProfile p = profile;
    const QString problem = p.validate();
    if (!problem.isEmpty()) {
        reportError(error::InvalidProfile, p.name() + QStringLiteral(": ") + problem);
        return false;
    }
    m_profile = p;
    return true;
}

bool MediaEngine::setBroadcastPort(int port) {
    // Only ports 1 to 65535 are accepted.
    if (m_state != RunState::Stopped || port <= 0 || port > 65535) return false;
    m_port = port;
    return true;
}

void MediaEngine::setArchiveFileName(const QString& path) {
    // No event when the name is unchanged; allowed in any state, but the pipeline receives the
    // path only at start().
    if (path == m_archivePath) return;
    m_archivePath = path;
    post([this, path] { emit configChanged(ConfigArchiveFileName, path); });
}

bool MediaEngine::setPushOutput(const QString& url, int videoBitrate) {
    if (m_state != RunState::Stopped) return false;
    m_pushUrl = url.trimmed();
    m_pushBitrate = std::max(0, videoBitrate);
    return true;
}

bool MediaEngine::isArchiving() const {
    return m_pipeline && m_pipeline->archiveRunning();
}

// --- Run ------------------------------------------------------------------------------------

// Passes a source's notice on and brings its errors and its end to the owner thread; events
// of an earlier session (the source was replaced meanwhile) are dropped.
template <typename Source>
void MediaEngine::wireSource(Source& source, quint64 session, bool* ended) {
    if (!source.notice().isEmpty()) {
        const QString n = source.notice();
        post([this, n] { emit notice(n); });
    }
    source.setHandlers(
        [this, session](uint32_t c, const QString& t) {
            // The session is captured at wiring time and compared on the owner thread, the only
            // thread that changes m_session.
            post([this, session, c, t] {
                if (session == m_session) onSourceError(c, t);
            });
        },
        [this, session, ended] {
            post([this, session, ended] {
                if (session != m_session) return;
                *ended = true;
                onSourceEnded();
            });
        });
}

bool MediaEngine::openSources(uint32_t* code, QString* text) {
    // One clock base is shared by both sources and, through cfg.clockBaseMs, by the pipeline, so
    // their timestamps line up.
    m_clockBase = monotonicMs();
    m_videoEnded = m_audioEnded = false;
    // The new session number is taken before any wiring, so events still queued from earlier
    // sources are ignored.
    const quint64 session = ++m_session;
    if (!m_videoInput.isEmpty()) {
        auto v = std::make_unique<VideoSource>();
        VideoSourceConfig c;
        c.input = m_videoInput;
        c.repeat = m_videoRepeat;
        c.optimization = m_optimization;
        c.requestWidth = m_requestWidth;
        c.requestHeight = m_requestHeight;
        // Without a profile the source gets 15000 as its frame rate, the same value prepare()
        // passes to setOutput.
        c.frameRate = m_profile.isEmpty() ? 15000 : m_profile.audience().videoFrameRate;
        // On failure the new source is dropped here and code/text carry the reason; callers then
        // release whatever remains.
        if (!v->open(c, m_clockBase, code, text)) return false;
        wireSource(*v, session, &m_videoEnded);
        m_video = std::move(v);
    }
    if (!m_audioInput.isEmpty()) {
        auto a = std::make_unique<AudioSource>();
        if (!a->open({m_audioInput, m_audioRepeat}, m_clockBase, code, text)) {
            // The video source was already moved into m_video, so an audio failure must drop it
            // too.
            m_video.reset();
            return false;
        }
        wireSource(*a, session, &m_audioEnded);
        m_audio = std::move(a);
    }
    return true;
}

bool MediaEngine::prepare() {
    if (m_prepared) return true;
    // With neither input set the error is NoSource.
    if (m_videoInput.isEmpty() && m_audioInput.isEmpty()) {
        reportError(error::NoSource, errorDescription(error::NoSource));
        return false;
    }
    uint32_t code = 0;
    QString text;
    if (!openSources(&code, &text)) {
        releaseSources();
        reportError(code, text);
        return false;
    }
    if (m_video) {
        const auto& a = m_profile.audience();
        // Output size is 0 x 0 unless a profile gives a positive width.
        const bool sized = !m_profile.isEmpty() && a.videoWidth > 0;
        m_video->setOutput(sized ? a.videoWidth : 0, sized ? a.videoHeight : 0,
                           m_profile.isEmpty() ? 15000 : a.videoFrameRate);
        // This thread has no sink yet and only feeds the preview; start() stops it before
        // reconfiguring.
        m_video->start(); // pictures for the preview
    }
    m_prepared = true;
    sourceEvent(SourceState::Prepared);
    return true;
}

void MediaEngine::unprepare() {
    // A running engine keeps its sources; only a stopped one releases them.
    if (!m_prepared || m_state != RunState::Stopped) return;
    sourceEvent(SourceState::Unprepared);
    releaseSources();
}

void MediaEngine::releaseSources() {
    // Raising the session makes queued callbacks of the sources being destroyed drop themselves.
    ++m_session;
    m_video.reset();
    m_audio.reset();
    m_prepared = false;
    m_preparedForDetection = false;
}

bool MediaEngine::start() {
    // Repeated calls while starting or running succeed without doing anything.
    if (m_state == RunState::Running || m_state == RunState::Starting) return true;
    setState(RunState::Starting);
    // Every failure path releases the pipeline and the sources (even ones prepared earlier) and
    // returns to Stopped, so start() either runs fully or leaves nothing open.
    auto fail = [&](uint32_t code, const QString& text) {
        reportError(code, text);
        if (m_pipeline) m_pipeline->stop();
        m_pipeline.reset();
        releaseSources();
        setState(RunState::Stopped);
        return false;
    };
    if (m_profile.isEmpty()) return fail(error::NoProfile, errorDescription(error::NoProfile));
    // A profile with video needs a video input; one without video needs an audio input.
    if (m_profile.hasVideo() && m_videoInput.isEmpty())
        return fail(error::NoSource, QStringLiteral("the profile needs a video source"));
    if (!m_profile.hasVideo() && m_audioInput.isEmpty())
        return fail(error::NoSource, QStringLiteral("the profile needs an audio source"));
    if (!m_prepared) {
        uint32_t code = 0;
        QString text;
        if (!openSources(&code, &text)) return fail(code, text);
        m_prepared = true;
        sourceEvent(SourceState::Prepared);
    }
    // Capture threads restart below with the session's size, plug-ins and sink.
    if (m_video) m_video->stop();
    if (m_audio) m_audio->stop();

    const ProfileAudience& a = m_profile.audience();
    SessionConfig cfg;
    cfg.profile = m_profile;
    // A source is encoded only if the profile wants its medium; an opened source that is not
    // needed gets a null sink below.
    cfg.video = m_profile.hasVideo() && m_video;
    cfg.audio = m_profile.hasAudio() && m_audio;
    // A profile with audio but no audio source still starts, video only, with a notice.
    if (m_profile.hasAudio() && !m_audio) {
        const QString n = QStringLiteral("No audio source: the stream carries video only.");
        post([this, n] { emit notice(n); });
    }
    if (cfg.video) {
        // The profile's size wins over the capture size, and & ~1 rounds each down to even: a 641
        // x 481 capture gives 640 x 480.
        cfg.width = (a.videoWidth > 0 ? a.videoWidth : m_video->captureWidth()) & ~1;
        cfg.height = (a.videoHeight > 0 ? a.videoHeight : m_video->captureHeight()) & ~1;
    }
    cfg.port = m_port;
    cfg.metadata = {{QStringLiteral("title"), m_description.title},
                    {QStringLiteral("author"), m_description.author},
                    {QStringLiteral("copyright"), m_description.copyright},
                    {QStringLiteral("comment"), m_description.description},
                    {QStringLiteral("rating"), m_description.rating}};
    cfg.archive = m_autoArchive;
    cfg.archivePath = m_archivePath;
    cfg.archiveDurationLimitMs = m_archiveDurationLimit;
    cfg.archiveSizeLimitBytes = m_archiveSizeLimit;
    cfg.clockBaseMs = m_clockBase;
    cfg.pushUrl = m_pushUrl;
    cfg.pushVideoBitrate = m_pushBitrate;
    cfg.pushRetrySchedule = m_pushRetrySchedule;

    auto pipeline = std::make_unique<EncodingPipeline>();
    // The handlers are given by position: archive state, error, viewer connected, viewer
    // disconnected, push event, notice.
    pipeline->setHandlers({
        [this](int state) {
            post([this, state] { emit archiveStateChanged(int(ArchiveType::Local), state); });
        },
        [this](uint32_t code, const QString& text) { reportError(code, text); },
        [this](const QString& address, ViewerKind kind) {
            post([this, address, kind] {
                emit clientConnected(int(Protocol::Http), address, int(kind));
            });
        },
        [this](const QString& address, ViewerKind kind) {
            post([this, address, kind] {
                emit clientDisconnected(int(Protocol::Http), address, int(kind));
            });
        },
        [this](int event, const QString& text, int retry) {
            post([this, event, text, retry] { emit pushEvent(event, text, retry); });
        },
        [this](const QString& text) { post([this, text] { emit notice(text); }); },
    });
    pipeline->setPostview(m_postview);
    pipeline->setPictureQuality(m_pictureQuality);
    pipeline->setMaxViewers(m_maxViewers);
    uint32_t code = 0;
    QString text;
    // On failure the local pipeline is destroyed on return, and m_pipeline is still null inside
    // fail.
    if (!pipeline->open(cfg, &code, &text)) return fail(code, text);
    m_pipeline = std::move(pipeline);

    if (m_video) {
        // Frames are scaled to the same even size the encoder was opened with.
        m_video->setOutput(cfg.width, cfg.height, a.videoFrameRate);
        std::vector<std::shared_ptr<FrameFilter>> filters;
        for (const auto& p : m_plugins)
            filters.push_back(p.second);
        m_video->setFilters(std::move(filters));
        m_video->setSink(cfg.video ? m_pipeline.get() : nullptr);
    }
    if (m_audio) {
        if (cfg.audio)
            m_audio->setOutput(m_pipeline->audioSampleRate(), m_pipeline->audioChannels(),
                               m_pipeline->audioSampleFormat(), m_pipeline->audioFrameSize());
        m_audio->setSink(cfg.audio ? m_pipeline.get() : nullptr);
    }
    // The pipeline starts before the sources so their first frames reach a running pipeline.
    m_pipeline->start();
    if (m_video) m_video->start();
    if (m_audio) m_audio->start();
    sourceEvent(SourceState::Started);
    setState(RunState::Running);
    return true;
}

void MediaEngine::stop() {
    // Only a running or paused engine is stopped; other states return silently.
    if (m_state != RunState::Running && m_state != RunState::Paused) return;
    setState(RunState::Stopping);
    if (m_video) m_video->setSink(nullptr);
    if (m_audio) m_audio->setSink(nullptr);
    if (m_video) m_video->stop();
    if (m_audio) m_audio->stop();
    if (m_pipeline) m_pipeline->stop();
    m_pipeline.reset();
    sourceEvent(SourceState::Stopped);
    // Sources are always released, so a later start() or prepare() opens them anew.
    releaseSources();
    setState(RunState::Stopped);
}

void MediaEngine::flush() {
    if (m_pipeline) m_pipeline->flush();
}

void MediaEngine::onSourceEnded() {
    if (m_state != RunState::Running) return;
    const bool videoDone = !m_video || m_videoEnded;
    // A silent audio source counts as finished, so the end of a video file alone stops the engine.
    const bool audioDone = !m_audio || m_audioEnded || m_audio->isSilence();
    if (videoDone && audioDone) {
        // This runs inside a posted callback on the owner thread, so the signal is emitted
        // directly.
        emit notice(QStringLiteral("The sources ended: the encoder stops."));
        stop();
    }
}

void MediaEngine::onSourceError(uint32_t code, const QString& text) {
    emit errorOccurred(code, text);
    // An error from a prepared but stopped engine is only reported.
    if (m_state == RunState::Running) stop();
}

// --- Figures and pictures -------------------------------------------------------------------

EngineStatistics MediaEngine::statistics() const {
    // Without a pipeline all figures are zero except the file progress.
    EngineStatistics st = m_pipeline ? m_pipeline->statistics() : EngineStatistics{};
    st.fileProgress = fileProgress();
    return st;
}

int MediaEngine::fileProgress() const {
    // The video source's position takes precedence over the audio source's.
    if (m_video && m_prepared) return m_video->progress();
    if (m_audio && m_prepared) return m_audio->progress();
    return 0;
}

int MediaEngine::audioLevel() const {
    return m_audio ? m_audio->level() : 0;
}

void MediaEngine::setPictureQuality(int quality) {
    // Out-of-range values are clamped (150 becomes 100) and applied at once to a running pipeline.
    m_pictureQuality = std::clamp(quality, 0, 100);
    if (m_pipeline) m_pipeline->setPictureQuality(m_pictureQuality);
}

void MediaEngine::setPostviewEnabled(bool on) {
    m_postview = on;
    if (m_pipeline) m_pipeline->setPostview(on);
}

// --- Optimisation detection -------------------------------------------------------------------

bool MediaEngine::startOptimizationDetection() {
    if (m_videoInput.isEmpty()) return false;
    if (!m_prepared) {
        if (!prepare()) return false;
        // Recorded so that endOptimizationDetection() closes only sources it opened itself.
        m_preparedForDetection = true;
    }
    if (!m_video) return false;
    m_video->startDetection();
    return true;
}

int MediaEngine::optimizationResult() const {
    return m_video ? m_video->detectionResult() : 0;
}

void MediaEngine::endOptimizationDetection() {
    if (m_video) m_video->endDetection();
    // If the engine was started in the meantime, the sources stay open.
    if (m_preparedForDetection && m_state == RunState::Stopped) unprepare();
    m_preparedForDetection = false;
}

// --- TV ---------------------------------------------------------------------------------------

QString MediaEngine::devicePath() const {
    if (m_video && !m_video->devicePath().isEmpty()) return m_video->devicePath();
    const QString prefix = QStringLiteral("Device://");
    if (!m_videoInput.startsWith(prefix)) return {};
    return devices::videoDevicePath(m_videoInput.mid(prefix.size()));
}

QList<TvInput> MediaEngine::tvInputs() const {
    const QString path = devicePath();
    return path.isEmpty() ? QList<TvInput>{} : devices::tvInputs(path);
}

int MediaEngine::currentTvInput() const {
    const QString path = devicePath();
    // -1 when the video input is not a device.
    return path.isEmpty() ? -1 : devices::currentTvInput(path);
}

bool MediaEngine::selectTvInput(int input) {
    const QString path = devicePath();
    return !path.isEmpty() && devices::selectTvInput(path, input);
}

bool MediaEngine::tuneTvChannel(int channel) {
    const QString path = devicePath();
    return !path.isEmpty() && devices::tuneTvChannel(path, channel);
}

} // namespace media
