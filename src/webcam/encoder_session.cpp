// The encoder's session: initialisation, start, stop, rotation, the engine's events and the
// five state texts, the progress bar and the openers of the webcam's windows.

#include "core/authorization.h"
#include "core/beeper.h"
#include "core/dialogs.h"
#include "core/encoder_partners.h"
#include "core/event_wait.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "network/netzwerk.h"
#include "platform/desktop.h"
#include "platform/media/media_engine.h"
#include "webcam/controller_class.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_errors.h"
#include "webcam/encoder_push.h"
#include "webcam/encoder_sources.h"
#include "webcam/recordings.h"

#include <QFile>
#include <QTime>

#include <exception>

namespace sc = state_colour;

namespace {

// Pending events are handled inside this call, so engine events, timer ticks and window events can
// run in the middle of a start or stop; busy_ keeps a second start or stop out.
void let_events_run() {
    EventWait::pass(QStringLiteral("Encoder"));
}

QString describe(const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// ---- Initialisation --------------------------------------------------------------------

void Encoder_Class::Init_Encoder() {
    // If the profile directory or settings load throws, trace.fail reports the exception's text
    // and all Refresh calls below are skipped.
    Trace trace(section(), QStringLiteral("Init_Encoder"));
    log_status(WebcamName, QStringLiteral("Initialisieren Encoder: ") + WebcamName);
    states_ = EncoderStates{};
    // The engine needs no setup calls of its own; the group carries the webcam's name.
    engine_->setSourceGroupName(WebcamName);
    try {
        sources_->Set_Profil_Directory(false);
        loadSettings();
    } catch (const std::exception& e) {
        trace.fail(describe(e));
        return;
    }
    sources_->Refresh_Video();
    sources_->Refresh_Audio();
    sources_->Refresh_Datei();
    sources_->Refresh_Profil();
    sources_->Refresh_Desc();
    clear_statuspanel();
}

// ---- Start, stop, rotation -------------------------------------------------------------

void Encoder_Class::starte_Encoder() {
    // The suffix tags the log lines: session with surveillance mode, session only, or nothing.
    const QString suffix = session_ && autowach_ ? QStringLiteral("(Sicherheitsüberwachung)")
                           : session_            ? QStringLiteral("(Aufzeichnung)")
                                                 : QString();
    // From here on busy_ must be cleared on every exit; fail and the normal end of the method both
    // do it.
    if (busy_) { // a start or stop is under way (events run inside it)
        log_debug(section(), QStringLiteral("starte_Encoder: already starting or stopping"));
        return;
    }
    busy_ = true;
    viewers_.reset();
    Trace trace(section(), QStringLiteral("starte_Encoder ") + suffix);
    log_status(section(), QStringLiteral("Starte Encoder ") + suffix);

    // An open configuration window is closed first, and the statistics window drops the figures of
    // the last session.
    emit windowSignals().closeConfig(this);
    emit statisticsCleared();

    // The recording file.
    bool record = session_;
    // With no file name, a new path in the recordings folder is made for this start only.
    if (session_) {
        if (audioVideoFilename_.get().isEmpty())
            audioVideoFilename_.keep(new_recording_path(audioVideoPfad_)); // not stored
        const QString file = audioVideoFilename_;
        // Only the last three characters are compared, case ignored; a mismatch writes an Error
        // line but the start goes on.
        if (file.right(3).toUpper() != QStringLiteral("WMV"))
            log_error(section() + QStringLiteral(" / starte_Encoder"),
                      QStringLiteral("Die angegebene Datei ist keine WMV Datei."));
        // An existing file is asked about. Yes deletes it and records; No shows FILE EXISTS and
        // starts without recording.
        if (QFile::exists(file)) {
            log_debug(section(), file + QStringLiteral(" existiert bereits."));
            const MsgAnswer answer = dialogs().message(
                file + languages().text(17) + QStringLiteral("\r\n") + languages().text(18),
                QStringLiteral("Tavi"), MsgIcon::Question, MsgButtons::YesNo);
            if (answer == MsgAnswer::Yes) {
                QFile::remove(file);
                set_DateiState(QStringLiteral("PREPARED"), sc::kTransition);
                log_debug(section(), file + QStringLiteral(" wird überschrieben."));
            } else {
                set_DateiState(QStringLiteral("FILE EXISTS"), sc::kBad);
                record = false;
                log_debug(section(), file + QStringLiteral(" wird nicht überschrieben."));
            }
        }
    } else {
        set_DateiState(QStringLiteral("NONE"), sc::kNone);
    }

    // Shared exit for a failed start: reports through the trace, shows RUNNING if the engine runs
    // after all and ERROR otherwise, and releases busy_.
    auto fail = [&](const QString& description) {
        trace.fail(description); // Error "<section> / starte_Encoder <suffix>"
        if (IsRunning())
            set_EncoderState(QStringLiteral("RUNNING"), sc::kGood);
        else
            set_EncoderState(QStringLiteral("ERROR"), sc::kBad);
        busy_ = false;
    };
    // A running engine is not started again; the failure carries the engine's while-archiving
    // description.
    if (engine_->isRunning()) {
        fail(media::errorDescription(media::error::InvalidCallWhileArchiving));
        return;
    }

    // Archive: the name is set also when not recording; limits in ms and KBytes × 1000.
    engine_->setArchiveFileName(audioVideoFilename_);
    // Example: 600 seconds gives 600 000 ms, and 2048 KBytes gives 2 048 000. The cast to 64 bits
    // keeps large settings from overflowing the product.
    engine_->setArchiveDurationLimit(qint64(fileDuration_) * 1000);
    engine_->setArchiveSizeLimit(qint64(fileSize_) * 1000);
    // Archiving follows record, so a declined overwrite still starts the engine, just without a
    // file.
    engine_->setAutoArchive(record);
    if (record) log_status(section(), audioVideoFilename_ + QStringLiteral(" wird gespeichert."));

    peakClients_ = 0;
    // Postview is set before prepare, on when video or file encoding is on.
    prepare_postview();
    prepareNetwork();

    if (engine_->hasVideoSource()) engine_->removeAllTransformPlugins();

    // The sources; a group that cannot be prepared is tried again without its audio.
    log_status(WebcamName, QStringLiteral("SRCGRP is preparing, please wait..."));
    // When prepare fails, any audio source is removed and shown as NONE. The start goes on either
    // way, and a failing engine start ends through fail.
    if (!engine_->prepare()) {
        log_status(WebcamName, QStringLiteral("try to remove audio src"));
        if (engine_->hasAudioSource()) {
            log_status(WebcamName, QStringLiteral("remove audio src"));
            engine_->removeAudioSource();
            set_AudioState(QStringLiteral("NONE"), sc::kNone);
        }
    }

    log_status(WebcamName, QStringLiteral("saving Filter settings again"));
    // filters_ stays null until setPartners supplies it, and every filter step is skipped without
    // it.
    if (filters_) {
        filters_->TOsave();
        filters_->IGsave();
        filters_->MDsave();
    }

    // The engine opens its encoders when it starts; preparing them has no step of its own.
    log_status(WebcamName, QStringLiteral("Encoder is preparing, please wait..."));
    // Two event passes run here; any engine, timer or window event may be handled now, with busy_
    // keeping starts and stops out.
    let_events_run();
    let_events_run();
    log_status(WebcamName, QStringLiteral("Encoder prepared."));

    // TV input and channel are applied only when the input is not negative.
    if (tvInput_ >= 0) sources_->set_TVinput(tvInput_, tvKanal_);

    if (filters_) {
        engine_->setPictureQuality(filters_->snapshot_quality());
        log_debug(section(), filters_->FilterCheckStart(*engine_)
                                 ? QStringLiteral("Filter successed")
                                 : QStringLiteral("Filter failed"));
    }

    // The push is applied while the engine is still stopped, as apply expects. An unusable push
    // clears the output but does not stop the start.
    push_->apply(*engine_);
    log_status(WebcamName, QStringLiteral("Encoder is starting, please wait..."));
    let_events_run();
    // The result is taken at once; the event pass after it may already deliver the engine's
    // run-state events.
    const bool started = engine_->start();
    let_events_run();
    if (!started) {
        fail(engine_->lastErrorText());
        return;
    }
    log_status(WebcamName, QStringLiteral("Encoder started."));

    // The web page is regenerated and uploaded only after a successful start.
    if (page_ && page_->auto_generate()) {
        page_->init_Urls();
        page_->save_Zieldatei();
    }
    if (page_ && page_->auto_upload()) publishPage(false);

    // A shown preview window is told to reload, so it picks up the encoded picture.
    if (windowQueries().previewVisible(*this)) emit windowSignals().previewLaden(this);
    clear_statuspanel();
    busy_ = false;
}

void Encoder_Class::stoppe_Encoder() {
    // A stop requested while busy is dropped with a Debug line, not queued.
    if (busy_) {
        log_debug(section(), QStringLiteral("stoppe_Encoder: already starting or stopping"));
        return;
    }
    Trace trace(section(), QStringLiteral("stoppe_Encoder"));
    // busy_ is taken only once the engine is known to run; stopping a stopped engine just reports
    // the engine's while-stopped description.
    if (!engine_->isRunning()) {
        trace.fail(media::errorDescription(media::error::InvalidCallWhileStopped));
        return;
    }
    busy_ = true;
    log_status(section(), QStringLiteral("Flushing Encoder"));
    engine_->flush();
    log_status(section(), QStringLiteral("Stoppe Encoder"));
    engine_->stop();
    // The engine's last state events (STOPPING, STOPPED) arrive before the page shows the
    // webcam as off the air.
    let_events_run();

    if (page_ && page_->auto_generate()) {
        page_->init_Urls();
        page_->save_Zieldatei();
    }
    if (page_ && page_->auto_offline()) publishPage(true);

    emit controller().setProgress(WebcamIndex, 0);
    if (windowQueries().previewVisible(*this)) emit windowSignals().previewLaden(this);
    clear_statuspanel();
    busy_ = false;
}

// Called by onArchiveState when a limit ends the file in surveillance mode. It stops, stores a
// fresh file name, prunes old recordings by Autowachtage with a Status line per deleted file, then
// starts. When a start or stop is already under way, both calls return at once, and only the name
// and pruning take effect.
void Encoder_Class::REstarte_Encoder() {
    Trace trace(section(), QStringLiteral("REstarte_Encoder"));
    log_status(section(), QStringLiteral("REStarte Encoder"));
    stoppe_Encoder();
    setAudioVideoFilename(new_recording_path(audioVideoPfad_));
    prune_recordings(audioVideoPfad_, autowachtage_, [this](const QString& name) {
        log_status(section(), name + QStringLiteral(" wird gelöscht."));
    });
    starte_Encoder();
    clear_statuspanel();
}

void Encoder_Class::publishPage(bool offline) {
    // The page is uploaded only when the network's online state text is exactly ONLINE; any other
    // state skips with a Status line.
    if (netzwerk().get_Onlinestatus().text != QStringLiteral("ONLINE")) {
        log_status(section(), QStringLiteral("automatischer FTP-Upload der Webcamsite "
                                             "übersprungen, da OFFLINE !"));
        return;
    }
    log_debug(section(), QStringLiteral("Start automatischer FTP-Upload der Webcamsite"));
    log_status(section(), page_->upload_page(offline)
                              ? QStringLiteral("automatischer FTP-Upload der Webcamsite "
                                               "erfolgreich.")
                              : QStringLiteral("automatischer FTP-Upload der Webcamsite nicht "
                                               "erfolgreich !"));
    log_debug(section(), QStringLiteral("Ende automatischer FTP-Upload der Webcamsite"));
}

void Encoder_Class::prepareNetwork() {
    Netzwerk& net = netzwerk();
    if (net.auto_online()) net.make_Onlineverbindung();
    if (net.auto_IPcheck()) {
        const QStringList ips = net.get_IPs();
        if (net.wievielte_IP() == 0) net.set_wievielte_IP(1);
        const QString ip = ips.value(net.wievielte_IP() - 1);
        if (!ip.isEmpty() && ip != languages().platzhalter())
            net.set_akt_IP(ip);
        else
            net.set_akt_IP(QStringLiteral("127.0.0.1"));
    }
    if (net.auto_IPcheck_website()) {
        const QString ip = net.Get_ip_from_website(net.IPWebsite());
        net.set_akt_IP(ip.isEmpty() ? QStringLiteral("127.0.0.1") : ip);
    }
}

bool Encoder_Class::IsRunning() const {
    return engine_->isRunning();
}

void Encoder_Class::prepare_postview() {
    // Postview is off only when neither video nor file encoding is on.
    engine_->setPostviewEnabled(encodeVideo_ || encodeDatei_);
}

void Encoder_Class::UpdateProgress() {
    // With the file source on, the bar shows the engine's file progress; otherwise it is stepped
    // by 50 on each heartbeat.
    if (encodeDatei_)
        emit controller().setProgress(WebcamIndex, engine_->fileProgress());
    else
        emit controller().stepProgress(WebcamIndex, 50);
}

// ---- States ----------------------------------------------------------------------------

void Encoder_Class::stateSet(QString EncoderStates::*text, StateColour EncoderStates::*colour,
                             const char* setter, const char* word, const QString& value,
                             StateColour c, bool always) {
    // Member pointers let all five setters share one body: store text and colour, write a Debug
    // line under the setter's name, and reload the control window. always forces that reload for
    // the encoder and file states; the others reload only while the control window shows this
    // webcam.
    states_.*text = value;
    states_.*colour = c;
    log_debug(section() + QStringLiteral(" / ") + QString::fromLatin1(setter),
              QString::fromLatin1(word) + value);
    if (always || windowQueries().controlHasWebcam(*this)) emit windowSignals().controlLaden(this);
}

void Encoder_Class::set_EncoderState(const QString& text, StateColour colour) {
    stateSet(&EncoderStates::EncoderState, &EncoderStates::EncoderColor, "set_EncoderState",
             "Encoder ", text, colour, true);
}
void Encoder_Class::set_AudioState(const QString& text, StateColour colour) {
    stateSet(&EncoderStates::AudioState, &EncoderStates::AudioColor, "set_AudioState", "Audio ",
             text, colour, false);
}
void Encoder_Class::set_VideoState(const QString& text, StateColour colour) {
    stateSet(&EncoderStates::VideoState, &EncoderStates::VideoColor, "set_VideoState", "Video ",
             text, colour, false);
}
void Encoder_Class::set_ProfilState(const QString& text, StateColour colour) {
    stateSet(&EncoderStates::ProfilState, &EncoderStates::ProfilColor, "set_ProfilState", "Profil ",
             text, colour, false);
}
void Encoder_Class::set_DateiState(const QString& text, StateColour colour) {
    stateSet(&EncoderStates::DateiState, &EncoderStates::DateiColor, "set_DateiState", "Datei ",
             text, colour, true);
}

// ---- Engine events ---------------------------------------------------------------------

void Encoder_Class::connectEngine() {
    media::MediaEngine* e = engine_.get();
    // runStateChanged has two receivers: this state text and, for Stopped only, the push state
    // below.
    connect(e, &media::MediaEngine::runStateChanged, this, &Encoder_Class::onRunState);
    connect(e, &media::MediaEngine::sourceStateChanged, this,
            [this](int state, int type, int, const QString&) { onSourceState(state, type); });
    connect(e, &media::MediaEngine::archiveStateChanged, this, &Encoder_Class::onArchiveState);
    connect(e, &media::MediaEngine::errorOccurred, this,
            [this](quint32 code, const QString& text) { onError(code, text); });
    connect(e, &media::MediaEngine::clientConnected, this,
            [this](int, const QString& address, int kind) { onClientConnect(address, kind); });
    connect(e, &media::MediaEngine::clientDisconnected, this,
            [this](int, const QString& address) { onClientDisconnect(address); });
    connect(e, &media::MediaEngine::configChanged, this,
            [this](int code, const QString&) { onConfigChange(code); });
    connect(e, &media::MediaEngine::notice, this,
            [this](const QString& text) { log_debug(section(), text); });
    // Push events go straight to EncoderPush, a child that lives as long as the encoder.
    connect(e, &media::MediaEngine::pushEvent, push_, &EncoderPush::onEvent);
    connect(e, &media::MediaEngine::runStateChanged, push_, [this](int state) {
        if (state == int(media::RunState::Stopped)) push_->onStopped();
    });
}

void Encoder_Class::onRunState(int state) {
    const RunStateText s = run_state_text(state);
    set_EncoderState(s.text, s.colour);
}

void Encoder_Class::onSourceState(int state, int type) {
    const RunStateText s = source_state_text(state);
    // Source states of any other media type are ignored.
    if (type == media::MediaVideo)
        set_VideoState(s.text, s.colour);
    else if (type == media::MediaAudio)
        set_AudioState(s.text, s.colour);
}

void Encoder_Class::onArchiveState(int type, int state) {
    QString text;
    // Only the local archive sets a text. Any other type or state leaves the text empty and the
    // colour black, and a session shows exactly that.
    StateColour colour = sc::kBlack;
    if (type == int(media::ArchiveType::Local)) {
        if (state == int(media::ArchiveState::Running)) {
            text = autowach_ ? QStringLiteral("AUTO") : QStringLiteral("RUNNING");
            colour = sc::kGood;
        } else if (state == int(media::ArchiveState::Stopped)) {
            // On this path the text stays empty, so the file state is blanked while
            // REstarte_Encoder runs; outside surveillance mode the state reads STOPPED.
            if (engine_->isRunning() && autowach_) {
                REstarte_Encoder(); // the limit was reached: a new file
            } else {
                text = QStringLiteral("STOPPED");
                colour = sc::kNone;
            }
        }
    }
    // The file state follows archive events only while a session is recorded.
    if (session_) set_DateiState(text, colour);
}

void Encoder_Class::onError(quint32 code, const QString& text) {
    const EncoderError e = encoder_error(code);
    set_EncoderState(e.name, sc::kBad);
    // A code of the table carries its own message; any other gets the general text and,
    // so that the cause is not lost, the engine's own words.
    QString message = e.message;
    // Example: a code outside the table logs the language's general error text, then " (" with the
    // hex code, ": ", the engine text and ")"; with no engine text only the general text is
    // logged.
    if (message.isEmpty()) {
        message = languages().text(61);
        if (!text.isEmpty())
            message +=
                QStringLiteral(" (") + media::errorHex(code) + QStringLiteral(": ") + text + u')';
    }
    log_error(section() + QStringLiteral(" / Encoder_OnError"), message);
}

void Encoder_Class::onClientConnect(const QString& address, int kind) {
    // Each connect records address, time of day and the viewer kind's name, then beeps according
    // to the beeper flag.
    viewers_.connected(address, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                       QString::fromLatin1(media::viewerKindName(media::ViewerKind(kind))));
    play_beep(beeper_flag());
}

void Encoder_Class::onClientDisconnect(const QString& address) {
    viewers_.disconnected(address);
}

void Encoder_Class::onConfigChange(int code) {
    // Only a change of the archive file name is passed on, to the control window's file name.
    if (code != media::ConfigArchiveFileName) return;
    windowQueries().controlFileName(*this, engine_->archiveFileName());
}

// ---- Windows ---------------------------------------------------------------------------

void Encoder_Class::Show_Konfiguration() {
    log_status(section(), QStringLiteral("Öffne Konfiguration ..."));
    // Configuration is refused while running; otherwise password check 2 decides whether the
    // window opens.
    if (IsRunning()) {
        dialogs().message(languages().text(19) + QStringLiteral("\r\n") + languages().text(20),
                          QStringLiteral("Tavi"), MsgIcon::Warning);
    } else if (verifiziere_authentification(2)) {
        emit windowSignals().showConfig(this);
    }
    clear_statuspanel();
}

void Encoder_Class::Show_Encoder(bool hidden) {
    log_status(section(), QStringLiteral("Öffne Encoder ..."));
    // With hidden set the password check is skipped and the signal still goes out with true, the
    // same value a failed check gives.
    const bool show = !hidden && verifiziere_authentification(3);
    emit windowSignals().showControl(this, !show);
    clear_statuspanel();
}

void Encoder_Class::Show_Vorschau() {
    log_status(section(), QStringLiteral("Öffne Vorschau ..."));
    if (verifiziere_authentification(4)) emit windowSignals().showPreview(this);
    clear_statuspanel();
}

void Encoder_Class::Show_Statistik() {
    log_status(section(), QStringLiteral("Öffne Statistik ..."));
    if (verifiziere_authentification(5)) emit windowSignals().showStatistics(this);
    clear_statuspanel();
}
