#pragma once

#include "core/encoder_states.h"
#include "core/encoder_view.h"
#include "core/preview_target.h"
#include "core/profile_info.h"
#include "core/setting.h"
#include "core/webcam_identity.h"
#include "webcam/encoder_statistics.h"
#include "webcam/encoder_window_link.h"
#include "webcam/viewer_list.h"

#include <QObject>
#include <QString>

#include <memory>

class EncoderFilters;
class EncoderPush;
class EncoderSources;
class EncoderWebPage;

namespace media {
class MediaEngine;
}

// One webcam's encoder: its stored settings (section "Encoder_Class " + webcam name), its
// session on its own media engine (start, stop, recording within limits, rotation in
// surveillance mode), the engine's events turned into five state texts, the viewers seen,
// the sources and profiles put into the engine, and the openers of the webcam's windows.
//
// The implementation is split by concern: encoder_class.cpp (settings), encoder_session.cpp
// (start, stop, rotation, events, states); the devices, sources, profiles, TV inputs and the
// optimisation are its EncoderSources (encoder_sources.h), the push its EncoderPush.
//
// GUI thread only. Starting and stopping let pending events run (around preparing, starting
// and stopping the engine), so engine events, timer ticks and window events may arrive in
// the middle of them; callers disable their buttons first.
class Encoder_Class : public QObject, public WebcamIdentity, public EncoderView {
    Q_OBJECT
public:
    // The webcam's windows (encoder_window_link.h), installed by the window library as it
    // comes up (in tests by the test): the signals every encoder emits to them, and the
    // questions it asks them; without installed queries the answers say "no window".
    static EncoderWindowSignals& windowSignals();
    static EncoderWindowQueries& windowQueries();
    // nullptr restores the answers without windows.
    static void setWindowQueries(EncoderWindowQueries* queries);

    explicit Encoder_Class(QObject* parent = nullptr);
    ~Encoder_Class() override;

    // The settings section and log source of this object ("Encoder_Class WEBCAM 1").
    QString section() const;

    // ---- Stored settings ----------------------------------------------------------------
    qint16 TVInput() const { return tvInput_; }
    void setTVInput(qint16 v);
    qint16 TVKanal() const { return tvKanal_; }
    void setTVKanal(qint16 v);
    bool Autostart() const { return autostart_; }
    void setAutostart(bool on);
    // Surveillance mode; turning it on also turns Session on.
    bool Autowach() const { return autowach_; }
    void setAutowach(bool on);
    qint16 Autowachtage() const { return autowachtage_; }
    void setAutowachtage(qint16 v);
    qint16 Optimization() const { return optimization_; }
    void setOptimization(qint16 v);
    qint16 ProfilDirIndex() const { return profilDirIndex_; }
    void setProfilDirIndex(qint16 v);
    QString Desc_Title() const { return descTitle_; }
    void setDesc_Title(const QString& v);
    QString Desc_Author() const { return descAuthor_; }
    void setDesc_Author(const QString& v);
    QString Desc_Copyright() const { return descCopyright_; }
    void setDesc_Copyright(const QString& v);
    QString Desc_Description() const { return descDescription_; }
    void setDesc_Description(const QString& v);
    QString Desc_Rating() const { return descRating_; }
    void setDesc_Rating(const QString& v);
    bool Encode_Video() const { return encodeVideo_; }
    void setEncode_Video(bool on);
    bool Encode_Audio() const { return encodeAudio_; }
    void setEncode_Audio(bool on);
    bool Encode_Datei() const { return encodeDatei_; }
    void setEncode_Datei(bool on);
    bool Encode_Datei_Schleife() const { return encodeDateiSchleife_; }
    void setEncode_Datei_Schleife(bool on);
    QString VideoDriver() const { return videoDriver_; }
    void setVideoDriver(const QString& v);
    QString AudioDriver() const { return audioDriver_; }
    void setAudioDriver(const QString& v);
    // Taken only when a file exists there; a missing file with the file source on is an
    // Error line and turns the file source off.
    QString DateiDriver() const { return dateiDriver_; }
    void setDateiDriver(const QString& path);
    QString Profile() const { return profile_; }
    void setProfile(const QString& v);
    qint32 Pull_Port() const override { return pullPort_; }
    void setPull_Port(qint32 v);
    // The recordings folder; setting it creates the folder (one level).
    QString AudioVideoPfad() const { return audioVideoPfad_; }
    void setAudioVideoPfad(const QString& v);
    // The next recording; written to the store but never read back.
    QString AudioVideoFilename() const { return audioVideoFilename_; }
    void setAudioVideoFilename(const QString& v);
    qint32 FileDuration() const { return fileDuration_; } // seconds
    void setFileDuration(qint32 v);
    qint32 FileSize() const { return fileSize_; } // KBytes
    void setFileSize(qint32 v);
    // Record the session (not stored); setting it shows the file state READY or NONE.
    bool Session() const { return session_; }
    void setSession(bool on);

    // ---- Session ------------------------------------------------------------------------
    void Init_Encoder();
    void starte_Encoder();
    void stoppe_Encoder();
    void REstarte_Encoder();
    bool IsRunning() const override;
    EncoderStates GetStates() const override { return states_; }
    void set_EncoderState(const QString& text, StateColour colour);
    void set_AudioState(const QString& text, StateColour colour);
    void set_VideoState(const QString& text, StateColour colour);
    void set_ProfilState(const QString& text, StateColour colour);
    void set_DateiState(const QString& text, StateColour colour);
    void prepare_postview();
    // Once a second while running (heartbeat): the webcam's progress bar.
    void UpdateProgress();

    // The viewers seen since the start.
    const ViewerList& viewers() const { return viewers_; }
    qint16 PeakClients() const { return peakClients_; }
    void setPeakClients(qint16 v) { peakClients_ = v; }

    // ---- Preview and statistics (encoder_preview.cpp, encoder_statistics.cpp) ------------
    // Shows the encoded picture (running) or the video source's live picture (stopped,
    // the sources prepared for it) in target; nullptr means the webcam's preview window,
    // and nothing happens while that is not shown.
    void Make_Preview(PreviewTarget* target = nullptr);
    // Ends every preview of this encoder (their feeds show nothing any more) and closes
    // the sources a stopped encoder prepared for them.
    void Close_Preview();
    // The figures of the statistics window, raising PeakClients and listing new viewers.
    EncoderStatistics get_statistics();

    // The webcam's windows (password checks 2, 3, 4, 5).
    void Show_Konfiguration();
    void Show_Encoder(bool hidden);
    void Show_Vorschau();
    void Show_Statistik();

    // The partners of this webcam; nullptr until their objects offer them.
    void setPartners(EncoderFilters* filters, EncoderWebPage* page);

    // What other subsystems read (EncoderView; Pull_Port, IsRunning and GetStates above).
    QString webcamName() const override { return WebcamName; }
    ProfileInfo profileInfo() override;

    // The push to an RTMP ingest ("Weiterleitung").
    EncoderPush& push() { return *push_; }
    const EncoderPush& push() const { return *push_; }

    media::MediaEngine& engine() { return *engine_; }
    const media::MediaEngine& engine() const { return *engine_; }

    // The sources, profiles and TV inputs put into the engine.
    EncoderSources& sources() { return *sources_; }
    const EncoderSources& sources() const { return *sources_; }

signals:
    // A session starts: the statistics window shows no figures of the last one.
    void statisticsCleared();

private:
    void loadSettings();
    void stateSet(QString EncoderStates::*text, StateColour EncoderStates::*colour,
                  const char* setter, const char* word, const QString& value, StateColour c,
                  bool always);
    void connectEngine();
    void onRunState(int state);
    void onSourceState(int state, int type);
    void onArchiveState(int type, int state);
    void onError(quint32 code, const QString& text);
    void onClientConnect(const QString& address, int kind);
    void onClientDisconnect(const QString& address);
    void onConfigChange(int code);
    void prepareNetwork();
    void publishPage(bool offline);
    // One pass of Make_Preview; false with the engine's code when it failed.
    bool makePreviewOnce(PreviewTarget* target, quint32* code, QString* text);
    PreviewTarget::Feed previewFeed(bool postview);

    std::unique_ptr<media::MediaEngine> engine_;
    EncoderPush* push_ = nullptr; // child
    std::unique_ptr<EncoderSources> sources_;
    EncoderFilters* filters_ = nullptr;
    EncoderWebPage* page_ = nullptr;
    EncoderStates states_;
    ViewerList viewers_;
    qint16 peakClients_ = 0;
    bool busy_ = false;          // a start or stop is under way
    quint64 previewSession_ = 0; // feeds of an earlier session show nothing

    // Empty or zero until loaded: a loading that stops at a bad value leaves the rest so.
    Stored<qint16> tvInput_;
    Stored<qint16> tvKanal_;
    Stored<bool> autostart_;
    Stored<bool> autowach_;
    Stored<qint16> autowachtage_;
    Stored<qint16> optimization_;
    Stored<qint16> profilDirIndex_;
    Stored<QString> descTitle_;
    Stored<QString> descAuthor_;
    Stored<QString> descCopyright_;
    Stored<QString> descDescription_;
    Stored<QString> descRating_;
    Stored<bool> encodeVideo_;
    Stored<bool> encodeAudio_;
    Stored<bool> encodeDatei_;
    Stored<bool> encodeDateiSchleife_;
    Stored<QString> videoDriver_;
    Stored<QString> audioDriver_;
    Stored<QString> dateiDriver_;
    Stored<QString> profile_;
    Stored<qint32> pullPort_;
    Stored<QString> audioVideoPfad_;
    Stored<QString> audioVideoFilename_;
    Stored<qint32> fileDuration_;
    Stored<qint32> fileSize_;
    bool session_ = false;
};
