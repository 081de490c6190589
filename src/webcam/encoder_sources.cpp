// The encoder's sources, profiles and TV inputs: device lists, the webcam's settings put
// into its engine, profile figures and editing, TV inputs and the video optimisation.

#include "webcam/encoder_sources.h"

#include "core/busy_pointer.h"
#include "core/event_wait.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "platform/media/media_engine.h"
#include "platform/program_folder.h"
#include "platform/whole_file.h"
#include "webcam/encoder_class.h"

#include <QFileInfo>
#include <QLocale>

namespace sc = state_colour;

// Keeps references only, so the Encoder_Class and MediaEngine must outlive this object; nothing is
// read from either until a method runs.
EncoderSources::EncoderSources(Encoder_Class& encoder, media::MediaEngine& engine)
    : encoder_(encoder), engine_(engine) {}

// Every Trace and log line of this class is filed under the owning encoder's section, so messages
// from several encoders stay apart.
QString EncoderSources::section() const {
    return encoder_.section();
}

namespace {

// "None" and, for video, "ScreenCapture" count toward this limit; a longer list is refused whole
// rather than cut short.
constexpr int kMaxDevices = 101; // positions 0 … 100

// Position 0 of both device lists, and the driver value that Refresh_Video and Refresh_Audio treat
// as no source.
const QString kNone = QStringLiteral("None");

// A figure divided by a unit, in the user's locale ("29,97"), with its unit.
QString per(qint64 value, double unit, const QString& suffix) {
    // Example: value 29970, unit 1000 gives 29.97, shown as "29,97" in a German locale; with 'g' a
    // whole result such as 300000/1000 prints as "300".
    return QLocale().toString(double(value) / unit, 'g', 10) + suffix;
}

} // namespace

// ---- Device lists ----------------------------------------------------------------------

QStringList EncoderSources::Get_Videodrivers() {
    Trace trace(section(), QStringLiteral("Get_Videodrivers"));
    // "None" goes first so the configuration window's position 0 always means no device.
    QStringList list{kNone};
    // Skips names already present, so a device reported both as a video resource and as a
    // device-control plugin appears once.
    auto add = [&](const QString& name) {
        if (!list.contains(name)) list << name;
    };
    // The plugin list is read once and reused by the third pass below, so both passes see the same
    // set.
    const QList<media::SourcePluginInfo> sources = media::MediaEngine::sourcePlugins();
    for (const media::SourcePluginInfo& p : sources) {
        // Logged before the scheme filter, so skipped plugins show in the debug log too.
        log_debug(section(), QStringLiteral("Device:%1-%2").arg(p.name).arg(p.resources.size()));
        // Only DEVICE plugins are scanned; resources that are neither video nor audio-video are
        // left for the third pass.
        if (p.schemeType != QStringLiteral("DEVICE")) continue;
        for (const media::DeviceResource& r : p.resources)
            if (r.mediaType == media::MediaVideo || r.mediaType == media::MediaAudioVideo)
                add(r.name);
    }
    // Device-control plugins are added after all video devices, whatever their resources' media
    // type.
    for (const media::SourcePluginInfo& p : media::MediaEngine::devicePlugins()) {
        log_debug(section(), QStringLiteral("DeviceVGR:%1-%2").arg(p.name).arg(p.resources.size()));
        if (p.schemeType != QStringLiteral("DeviceControl")) continue;
        for (const media::DeviceResource& r : p.resources)
            add(r.name);
    }
    // A third pass over the same DEVICE plugins appends resources of media type 6, so these sort
    // after the video and device-control names.
    for (const media::SourcePluginInfo& p : sources) {
        if (p.schemeType != QStringLiteral("DEVICE")) continue;
        for (const media::DeviceResource& r : p.resources)
            if (r.mediaType == 6) add(r.name);
    }
    // Appended without the duplicate check, so it is always the last entry.
    list << QStringLiteral("ScreenCapture");
    // Example: 100 distinct devices plus "None" and "ScreenCapture" make 102 entries, so the
    // caller gets an empty list and the trace a failure.
    if (list.size() > kMaxDevices) {
        trace.fail(
            QStringLiteral("Subscript out of range (more than %1 devices)").arg(kMaxDevices));
        return {};
    }
    return list;
}

// Unlike the video list there is no duplicate check, so a device listed by two DEVICE plugins
// appears twice.
QStringList EncoderSources::Get_Audiodrivers() {
    Trace trace(section(), QStringLiteral("Get_Audiodrivers"));
    QStringList list{kNone};
    for (const media::SourcePluginInfo& p : media::MediaEngine::sourcePlugins()) {
        if (p.schemeType != QStringLiteral("DEVICE")) continue;
        for (const media::DeviceResource& r : p.resources)
            if (r.mediaType == media::MediaAudio || r.mediaType == media::MediaAudioVideo)
                list << r.name;
    }
    if (list.size() > kMaxDevices) {
        trace.fail(
            QStringLiteral("Subscript out of range (more than %1 devices)").arg(kMaxDevices));
        return {};
    }
    return list;
}

// ---- Sources into the engine -----------------------------------------------------------

void EncoderSources::Refresh_Video() {
    Trace trace(section(), QStringLiteral("Refresh_Video"));
    // INIT is set first, so a failure that returns early leaves the state at INIT in the
    // transition colour.
    encoder_.set_VideoState(QStringLiteral("INIT"), sc::kTransition);
    // A driver other than "None" alone is not enough; video encoding must also be on, otherwise
    // any existing source is removed.
    if (encoder_.VideoDriver() != kNone && encoder_.Encode_Video()) {
        const QString input = encoder_.VideoDriver() == media::devices::ScreenCapture
                                  ? QStringLiteral("ScreenCap://ScreenCapture1")
                                  : QStringLiteral("Device://") + encoder_.VideoDriver();
        // The source is set without looping; the optimisation is applied only if the source was
        // accepted, and either failure reports the same error description.
        if (!engine_.setVideoSource(input, false) ||
            !engine_.setOptimization(encoder_.Optimization())) {
            trace.fail(media::errorDescription(media::error::InvalidCallWhileArchiving));
            return;
        }
        encoder_.set_VideoState(QStringLiteral("OK"), sc::kGood);
    } else {
        // Removal is attempted only when a source exists, so with none the state goes straight to
        // NONE.
        if (engine_.hasVideoSource() && !engine_.removeVideoSource()) {
            trace.fail(media::errorDescription(media::error::InvalidCallWhileArchiving));
            return;
        }
        encoder_.set_VideoState(QStringLiteral("NONE"), sc::kNone);
    }
}

void EncoderSources::Refresh_Audio() {
    Trace trace(section(), QStringLiteral("Refresh_Audio"));
    encoder_.set_AudioState(QStringLiteral("INIT"), sc::kTransition);
    // Mirrors Refresh_Video for audio, with no optimisation step and no screen-capture case.
    if (encoder_.AudioDriver() != kNone && encoder_.Encode_Audio()) {
        if (!engine_.setAudioSource(QStringLiteral("Device://") + encoder_.AudioDriver(), false)) {
            trace.fail(media::errorDescription(media::error::InvalidCallWhileArchiving));
            return;
        }
        encoder_.set_AudioState(QStringLiteral("OK"), sc::kGood);
    } else {
        if (engine_.hasAudioSource() && !engine_.removeAudioSource()) {
            trace.fail(media::errorDescription(media::error::InvalidCallWhileArchiving));
            return;
        }
        encoder_.set_AudioState(QStringLiteral("NONE"), sc::kNone);
    }
}

void EncoderSources::Refresh_Datei() {
    Trace trace(section(), QStringLiteral("Refresh_Datei"));
    // Outside file mode this returns without touching the states or the engine.
    if (!encoder_.Encode_Datei()) return;
    encoder_.set_AudioState(QStringLiteral("INIT"), sc::kTransition);
    encoder_.set_VideoState(QStringLiteral("INIT"), sc::kTransition);
    // Both removals' results are ignored; the same file then feeds video and audio, looped when
    // Encode_Datei_Schleife is set.
    engine_.removeVideoSource();
    engine_.removeAudioSource();
    // If the video source fails, audio is not tried and both states stay at INIT.
    if (!engine_.setVideoSource(encoder_.DateiDriver(), encoder_.Encode_Datei_Schleife()) ||
        !engine_.setAudioSource(encoder_.DateiDriver(), encoder_.Encode_Datei_Schleife())) {
        trace.fail(media::errorDescription(media::error::InvalidCallWhileArchiving));
        return;
    }
    encoder_.set_VideoState(QStringLiteral("OK"), sc::kGood);
    encoder_.set_AudioState(QStringLiteral("OK"), sc::kGood);
}

void EncoderSources::Refresh_Desc() {
    Trace trace(section(), QStringLiteral("Refresh_Desc"));
    media::DescriptionFields d;
    d.author = encoder_.Desc_Author();
    d.copyright = encoder_.Desc_Copyright();
    d.description = encoder_.Desc_Description();
    d.rating = encoder_.Desc_Rating();
    d.title = encoder_.Desc_Title();
    // The five fields are handed over as one set; there is no state and no check of the result.
    engine_.setDescription(d);
}

// ---- Profiles --------------------------------------------------------------------------

QString EncoderSources::profileFolder(bool videoOnly) const {
    // Both folders are found through shipped_path, so profiles are read from the program's own
    // files.
    return shipped_path(videoOnly ? QStringLiteral("Profile/VideoOnly")
                                  : QStringLiteral("Profile"));
}

void EncoderSources::Set_Profil_Directory(bool videoOnly) {
    Trace trace(section(), QStringLiteral("Set_Profil_Directory"));
    // An empty or missing folder is only logged; the list is then empty and Refresh_Profil finds
    // no match.
    profiles_.setDirectory(profileFolder(videoOnly));
    if (!profiles_.refresh())
        log_debug(section(), QStringLiteral("No profiles in ") + profiles_.directory());
}

QString EncoderSources::get_profile_family(int family) {
    // Index order here is the family order Get_Profiles and empty_family_reason use; any other
    // index gives an empty prefix.
    switch (family) {
    case 0:
        return QStringLiteral("Tavi-mpeg");
    case 1:
        return QStringLiteral("Tavi-wmv7");
    case 2:
        return QStringLiteral("Tavi-wmv8");
    case 3:
        return QStringLiteral("Tavi-wmv9");
    default:
        return QString();
    }
}

void EncoderSources::Refresh_Profil() {
    Trace trace(section(), QStringLiteral("Refresh_Profil"));
    encoder_.set_ProfilState(QStringLiteral("INIT"), sc::kTransition);
    // The video-only folder is searched when neither audio nor file encoding is on.
    Set_Profil_Directory(!encoder_.Encode_Audio() && !encoder_.Encode_Datei());
    for (int i = 0; i < profiles_.count(); ++i) {
        const media::MediaProfile& p = profiles_.item(i);
        if (p.name() != encoder_.Profile()) continue;
        // Skips a profile whose audio differs from Encode_Audio, except that file mode keeps
        // profiles with audio; e.g. Encode_Audio false, file mode on, profile with audio is kept.
        if (p.hasAudio() != encoder_.Encode_Audio() && !(encoder_.Encode_Datei() && p.hasAudio()))
            continue;
        // The stored list entry stays untouched; only the copy gets the packet size and goes to
        // the engine.
        media::MediaProfile applied = p;
        applied.setMaxPacketSize(8096);
        if (!engine_.setProfile(applied)) {
            trace.fail(engine_.lastErrorText());
            return;
        }
        // editProfile_ changes only after the engine accepted the profile; validate's message is
        // not checked here.
        editProfile_ = applied;
        editProfile_.validate();
        encoder_.set_ProfilState(QStringLiteral("OK"), sc::kGood);
        // The capture size follows the profile's picture size (failures ignored).
        if (engine_.hasVideoSource()) {
            // With no argument get_profile_info reads editProfile_, just set above; a height of 0
            // or an unparsable one leaves the capture size alone.
            const ProfileInfo info = get_profile_info();
            const int height = info.VideoHeight.toInt();
            if (height > 0) engine_.setCaptureSize(info.VideoWidth.toInt(), height);
        }
        // Only the first profile that matches by name and audio rule is applied.
        break;
    }
    // The broadcast port is set even when no profile matched, but not after a failed setProfile,
    // which returns first.
    engine_.setBroadcastPort(encoder_.Pull_Port());
}

QList<QPair<QString, QString>> EncoderSources::Get_Profiles(int family) {
    Trace trace(section(), QStringLiteral("Get_Profiles"));
    // An unknown family yields an empty prefix, which every profile name starts with.
    const QString prefix = get_profile_family(family);
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < profiles_.count(); ++i) {
        const media::MediaProfile& p = profiles_.item(i);
        if (!p.name().startsWith(prefix)) continue;
        // This reduces to the audio rule Refresh_Profil uses: audio presence equals Encode_Audio,
        // or file mode with an audio profile.
        const bool fits = (encoder_.Encode_Audio() && p.hasAudio()) ||
                          (!encoder_.Encode_Audio() && !p.hasAudio()) ||
                          (encoder_.Encode_Datei() && p.hasAudio());
        if (fits) rows.append({p.name(), p.description()});
    }
    return rows;
}

QString EncoderSources::empty_family_reason(int family) {
    constexpr int kWmv9 = 3;
    constexpr int kNoFreeEncoder = 132;
    constexpr int kNoFittingProfile = 133;
    const QString text = languages().text(family == kWmv9 ? kNoFreeEncoder : kNoFittingProfile);
    // familiesExplained_ limits the Status line to once per family for the life of this object;
    // the text itself is returned every time.
    if (!familiesExplained_.contains(family)) {
        familiesExplained_.append(family);
        log_status(section(), get_profile_family(family) + QStringLiteral(": ") + text);
    }
    return text;
}

ProfileInfo EncoderSources::get_profile_info(const media::MediaProfile* profile,
                                             const QString& videoCodecName) {
    Trace trace(section(), QStringLiteral("get_profile_info"));
    // With no profile given, the figures come from editProfile_, the last profile the engine
    // accepted.
    const media::MediaProfile& p = profile ? *profile : editProfile_;
    const media::ProfileAudience& a = p.audience();
    ProfileInfo info;
    // Video figures are filled only while the engine has a video source, so they depend on the
    // current sources, not on the profile alone.
    if (engine_.hasVideoSource()) {
        const QLocale locale;
        // A nonzero quality means quality-based VBR, so the bitrate fields show a label instead of
        // a figure.
        const bool quality = a.videoQuality != 0;
        info.VideoCodec = videoCodecName.isEmpty() ? p.videoCodecName() : videoCodecName;
        info.CaptureHeight = locale.toString(engine_.captureHeight());
        info.CaptureWidth = locale.toString(engine_.captureWidth());
        // Picture sizes use plain digits so Refresh_Profil's toInt can parse them; the
        // locale-formatted capture sizes may carry group separators.
        info.VideoHeight = QString::number(a.videoHeight);
        info.VideoWidth = QString::number(a.videoWidth);
        info.VideoBitrate = quality ? QStringLiteral("VBR (variable)")
                                    : per(a.videoBitrate, 1000, QStringLiteral(" Kbit/s"));
        // Buffer window in milliseconds: 5000 gives "5 s".
        info.VideoBuffer = per(a.videoBufferWindow, 1000, QStringLiteral(" s"));
        info.VideoQuality =
            quality ? locale.toString(a.videoQuality) + QStringLiteral(" %") : QStringLiteral("-");
        // Frame rate is stored times 1000: 29970 gives "29.97 frames/s".
        info.VideoFPS = per(a.videoFrameRate, 1000, QStringLiteral(" frames/s"));
        info.VideoSharpness = locale.toString(a.videoSharpness) + QStringLiteral(" %");
        // Key-frame distance is in 100-nanosecond units: 80000000 gives "8 s", matching the factor
        // change_Profil writes.
        info.KeyFrame = per(a.keyFrameDistance, 10000000, QStringLiteral(" s"));
        info.BitrateMode =
            quality ? QStringLiteral("VBR (Quality based)") : QStringLiteral("CBR (Bitrate based)");
        info.TotalBitrate = quality ? QStringLiteral("VBR (variable)")
                                    : per(p.totalBitrate(), 1000, QStringLiteral(" Kbit/s"));
    }
    // Audio figures need both an engine audio source and a profile with audio.
    if (engine_.hasAudioSource() && p.hasAudio()) {
        info.AudioCodec = p.audioCodecName();
        info.AudioFormat = p.audioFormatDescription().trimmed();
        info.AudioBitrate = per(a.audioBitrate, 1000, QStringLiteral(" Kbit/s"));
    }
    return info;
}

ProfileInfo EncoderSources::get_profil_values(const QString& name) {
    Trace trace(section(), QStringLiteral("get_profil_values"));
    const int index = profiles_.indexOf(name);
    // An unknown name gives a default ProfileInfo.
    if (index < 0) return {};
    const media::MediaProfile p = profiles_.item(index);
    return get_profile_info(&p, p.videoCodecName());
}

bool EncoderSources::change_Profil(const QString& name, int width, int height, int bitrate,
                                   int frameRate, int buffer, int keyFrameMs, int sharpness,
                                   int quality) {
    Trace trace(section(), QStringLiteral("change_Profil"));
    const int index = profiles_.indexOf(name);
    if (index < 0) return false;
    // Edits go to a copy; the list entry changes only through the file write and refresh below.
    media::MediaProfile p = profiles_.item(index);
    media::ProfileAudience& a = p.audience();
    a.videoWidth = width;
    a.videoHeight = height;
    a.videoFrameRate = frameRate;
    a.videoBufferWindow = buffer;
    // Milliseconds to 100-nanosecond units, widened first: 300000 ms gives 3000000000, beyond int
    // range.
    a.keyFrameDistance = qint64(keyFrameMs) * 10000;
    a.videoSharpness = sharpness;
    // With quality above 0 the bitrate argument is ignored and the profile's earlier bitrate
    // stays.
    if (quality <= 0) {
        a.videoBitrateMode = media::BitrateMode::Constant;
        a.videoBitrate = bitrate;
        a.videoQuality = 0;
    } else {
        a.videoBitrateMode = media::BitrateMode::QualityVariable;
        a.videoQuality = quality;
    }
    // An empty message means the edited profile passed validation; otherwise nothing is written.
    const QString problem = p.validate();
    if (!problem.isEmpty()) {
        trace.fail(problem);
        return false;
    }
    // The file is named at the start of the description ("tavi_wmv7_isdn64.prx - …"); a name
    // that is no plain ".prx" file name of this folder falls back to the file it came from.
    const QString description = p.description();
    // Example: "tavi_wmv7_isdn64.prx - ISDN" finds the first "prx" at 17, so left(20) yields
    // "tavi_wmv7_isdn64.prx".
    const qsizetype at = description.indexOf(QStringLiteral("prx"));
    QString fileName = at >= 0 ? description.left(at + 3).trimmed() : QString();
    // Names with a path separator or a leading dot are replaced, which keeps the write inside the
    // profile folder.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') ||
        fileName.startsWith(u'.'))
        fileName = QFileInfo(p.filePath()).fileName();
    QString why;
    if (!write_whole_file(path_join(profiles_.directory(), fileName), p.toXml(), &why)) {
        trace.fail(why);
        return false;
    }
    // The list is reread so later lookups see the saved figures; editProfile_ stays as applied
    // until the next Refresh_Profil.
    profiles_.refresh();
    return true;
}

// ---- TV inputs -------------------------------------------------------------------------

EncoderSources::TvInputs EncoderSources::get_TVinputs() {
    Trace trace(section(), QStringLiteral("get_TVinputs"));
    TvInputs result;
    const QList<media::TvInput> inputs = engine_.tvInputs();
    // With no inputs one placeholder row with range 0 to 0 is returned, so position 0 always
    // exists.
    if (inputs.isEmpty()) {
        result.names << QString();
        result.lowest << 0;
        result.highest << 0;
        return result;
    }
    // The three lists stay parallel: index i in each describes the same input.
    for (const media::TvInput& in : inputs) {
        result.names << in.name;
        result.lowest << in.lowChannel;
        result.highest << in.highChannel;
    }
    return result;
}

bool EncoderSources::set_TVinput(int input, int channel) {
    Trace trace(section(), QStringLiteral("set_TVinput"));
    // A refusal of the device counts as done, as the generic failure does.
    if (input >= 0 && !engine_.selectTvInput(input))
        log_debug(section(), QStringLiteral("TV input %1 not selected").arg(input));
    // A negative input keeps the engine's current input; the channel is checked against that
    // input, e.g. range 1 to 69 rejects 70 without tuning.
    const int current = input >= 0 ? input : engine_.currentTvInput();
    if (!channel_fits(engine_.tvInputs(), current, channel)) return false;
    // A tuning refusal is only logged; the call still reports true.
    if (!engine_.tuneTvChannel(channel))
        log_debug(section(), QStringLiteral("TV channel %1 not tuned").arg(channel));
    return true;
}

bool EncoderSources::channel_fits(const QList<media::TvInput>& inputs, int input, int channel) {
    if (input < 0 || input >= inputs.size()) return false;
    // Both bounds are included, so a channel equal to low or high fits.
    return channel >= inputs[input].lowChannel && channel <= inputs[input].highChannel;
}

// ---- Video optimisation ----------------------------------------------------------------

std::optional<qint16> EncoderSources::optimize_Video(const std::function<void(int)>& progress) {
    Trace trace(section(), QStringLiteral("optimize_Video"));
    // On a failed start the busy pointer is reset and the engine's error text is used, or the
    // NoSource description when it gives none.
    if (!engine_.startOptimizationDetection()) {
        set_busy_pointer(false);
        trace.fail(engine_.lastErrorText().isEmpty()
                       ? media::errorDescription(media::error::NoSource)
                       : engine_.lastErrorText());
        return std::nullopt;
    }
    // 101 steps of 100 ms, about ten seconds, report 0 to 100 while events keep being handled.
    for (int step = 0; step <= 100; ++step) {
        wait_with_events(100);
        if (progress) progress(step);
        EventWait::pass(section());
    }
    // The result is read before ending detection; if the video source vanished meanwhile it is 0.
    const qint16 result = engine_.hasVideoSource() ? qint16(engine_.optimizationResult()) : 0;
    engine_.endOptimizationDetection();
    // Progress is reset to 0 once detection has ended.
    if (progress) progress(0);
    return result;
}

QString EncoderSources::get_optimization_name(int code) {
    // Naming stays with the engine, so codes from optimize_Video map to the same names it uses.
    return media::optimizationName(code);
}
