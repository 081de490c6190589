// The encoder's sources, profiles and TV inputs: device lists, the webcam's settings put
// into its engine, profile figures and editing, TV inputs and the video optimisation.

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

namespace {

constexpr int kMaxDevices = 101; // positions 0 … 100

const QString kNone = QStringLiteral("None");

// A figure divided by a unit, in the user's locale ("29,97"), with its unit.
QString per(qint64 value, double unit, const QString& suffix) {
    return QLocale().toString(double(value) / unit, 'g', 10) + suffix;
}

} // namespace

// ---- Device lists ----------------------------------------------------------------------

QStringList Encoder_Class::Get_Videodrivers() {
    Trace trace(section(), QStringLiteral("Get_Videodrivers"));
    QStringList list{kNone};
    auto add = [&](const QString& name) {
        if (!list.contains(name)) list << name;
    };
    const QList<media::SourcePluginInfo> sources = media::MediaEngine::sourcePlugins();
    for (const media::SourcePluginInfo& p : sources) {
        log_debug(section(), QStringLiteral("Device:%1-%2").arg(p.name).arg(p.resources.size()));
        if (p.schemeType != QStringLiteral("DEVICE")) continue;
        for (const media::DeviceResource& r : p.resources)
            if (r.mediaType == media::MediaVideo || r.mediaType == media::MediaAudioVideo)
                add(r.name);
    }
    for (const media::SourcePluginInfo& p : media::MediaEngine::devicePlugins()) {
        log_debug(section(), QStringLiteral("DeviceVGR:%1-%2").arg(p.name).arg(p.resources.size()));
        if (p.schemeType != QStringLiteral("DeviceControl")) continue;
        for (const media::DeviceResource& r : p.resources)
            add(r.name);
    }
    for (const media::SourcePluginInfo& p : sources) {
        if (p.schemeType != QStringLiteral("DEVICE")) continue;
        for (const media::DeviceResource& r : p.resources)
            if (r.mediaType == 6) add(r.name);
    }
    list << QStringLiteral("ScreenCapture");
    if (list.size() > kMaxDevices) {
        trace.fail(
            QStringLiteral("Subscript out of range (more than %1 devices)").arg(kMaxDevices));
        return {};
    }
    return list;
}

QStringList Encoder_Class::Get_Audiodrivers() {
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

void Encoder_Class::Refresh_Video() {
    Trace trace(section(), QStringLiteral("Refresh_Video"));
    set_VideoState(QStringLiteral("INIT"), sc::kTransition);
    if (videoDriver_ != kNone && encodeVideo_) {
        const QString input = videoDriver_ == media::devices::ScreenCapture
                                  ? QStringLiteral("ScreenCap://ScreenCapture1")
                                  : QStringLiteral("Device://") + videoDriver_;
        if (!engine_->setVideoSource(input, false) || !engine_->setOptimization(optimization_)) {
            trace.fail(media::errorDescription(media::error::InvalidCallWhileArchiving));
            return;
        }
        set_VideoState(QStringLiteral("OK"), sc::kGood);
    } else {
        if (engine_->hasVideoSource() && !engine_->removeVideoSource()) {
            trace.fail(media::errorDescription(media::error::InvalidCallWhileArchiving));
            return;
        }
        set_VideoState(QStringLiteral("NONE"), sc::kNone);
    }
}

void Encoder_Class::Refresh_Audio() {
    Trace trace(section(), QStringLiteral("Refresh_Audio"));
    set_AudioState(QStringLiteral("INIT"), sc::kTransition);
    if (audioDriver_ != kNone && encodeAudio_) {
        if (!engine_->setAudioSource(QStringLiteral("Device://") + audioDriver_, false)) {
            trace.fail(media::errorDescription(media::error::InvalidCallWhileArchiving));
            return;
        }
        set_AudioState(QStringLiteral("OK"), sc::kGood);
    } else {
        if (engine_->hasAudioSource() && !engine_->removeAudioSource()) {
            trace.fail(media::errorDescription(media::error::InvalidCallWhileArchiving));
            return;
        }
        set_AudioState(QStringLiteral("NONE"), sc::kNone);
    }
}

void Encoder_Class::Refresh_Datei() {
    Trace trace(section(), QStringLiteral("Refresh_Datei"));
    if (!encodeDatei_) return;
    set_AudioState(QStringLiteral("INIT"), sc::kTransition);
    set_VideoState(QStringLiteral("INIT"), sc::kTransition);
    engine_->removeVideoSource();
    engine_->removeAudioSource();
    if (!engine_->setVideoSource(dateiDriver_, encodeDateiSchleife_) ||
        !engine_->setAudioSource(dateiDriver_, encodeDateiSchleife_)) {
        trace.fail(media::errorDescription(media::error::InvalidCallWhileArchiving));
        return;
    }
    set_VideoState(QStringLiteral("OK"), sc::kGood);
    set_AudioState(QStringLiteral("OK"), sc::kGood);
}

void Encoder_Class::Refresh_Desc() {
    Trace trace(section(), QStringLiteral("Refresh_Desc"));
    media::DescriptionFields d;
    d.author = descAuthor_;
    d.copyright = descCopyright_;
    d.description = descDescription_;
    d.rating = descRating_;
    d.title = descTitle_;
    engine_->setDescription(d);
}

// ---- Profiles --------------------------------------------------------------------------

QString Encoder_Class::profileFolder(bool videoOnly) const {
    return shipped_path(videoOnly ? QStringLiteral("Profile/VideoOnly")
                                  : QStringLiteral("Profile"));
}

void Encoder_Class::Set_Profil_Directory(bool videoOnly) {
    Trace trace(section(), QStringLiteral("Set_Profil_Directory"));
    profiles_.setDirectory(profileFolder(videoOnly));
    if (!profiles_.refresh())
        log_debug(section(), QStringLiteral("No profiles in ") + profiles_.directory());
}

QString Encoder_Class::get_profile_family(int family) {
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

void Encoder_Class::Refresh_Profil() {
    Trace trace(section(), QStringLiteral("Refresh_Profil"));
    set_ProfilState(QStringLiteral("INIT"), sc::kTransition);
    Set_Profil_Directory(!encodeAudio_ && !encodeDatei_);
    for (int i = 0; i < profiles_.count(); ++i) {
        const media::MediaProfile& p = profiles_.item(i);
        if (p.name() != profile_) continue;
        if (p.hasAudio() != encodeAudio_ && !(encodeDatei_ && p.hasAudio())) continue;
        media::MediaProfile applied = p;
        applied.setMaxPacketSize(8096);
        if (!engine_->setProfile(applied)) {
            trace.fail(engine_->lastErrorText());
            return;
        }
        editProfile_ = applied;
        editProfile_.validate();
        set_ProfilState(QStringLiteral("OK"), sc::kGood);
        // The capture size follows the profile's picture size (failures ignored).
        if (engine_->hasVideoSource()) {
            const ProfileInfo info = get_profile_info();
            const int height = info.VideoHeight.toInt();
            if (height > 0) engine_->setCaptureSize(info.VideoWidth.toInt(), height);
        }
        break;
    }
    engine_->setBroadcastPort(pullPort_);
}

QList<QPair<QString, QString>> Encoder_Class::Get_Profiles(int family) {
    Trace trace(section(), QStringLiteral("Get_Profiles"));
    const QString prefix = get_profile_family(family);
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < profiles_.count(); ++i) {
        const media::MediaProfile& p = profiles_.item(i);
        if (!p.name().startsWith(prefix)) continue;
        const bool fits = (encodeAudio_ && p.hasAudio()) || (!encodeAudio_ && !p.hasAudio()) ||
                          (encodeDatei_ && p.hasAudio());
        if (fits) rows.append({p.name(), p.description()});
    }
    return rows;
}

QString Encoder_Class::empty_family_reason(int family) {
    constexpr int kWmv9 = 3;
    constexpr int kNoFreeEncoder = 132;
    constexpr int kNoFittingProfile = 133;
    const QString text = languages().text(family == kWmv9 ? kNoFreeEncoder : kNoFittingProfile);
    if (!familiesExplained_.contains(family)) {
        familiesExplained_.append(family);
        log_status(section(), get_profile_family(family) + QStringLiteral(": ") + text);
    }
    return text;
}

ProfileInfo Encoder_Class::get_profile_info(const media::MediaProfile* profile,
                                            const QString& videoCodecName) {
    Trace trace(section(), QStringLiteral("get_profile_info"));
    const media::MediaProfile& p = profile ? *profile : editProfile_;
    const media::ProfileAudience& a = p.audience();
    ProfileInfo info;
    if (engine_->hasVideoSource()) {
        const QLocale locale;
        const bool quality = a.videoQuality != 0;
        info.VideoCodec = videoCodecName.isEmpty() ? p.videoCodecName() : videoCodecName;
        info.CaptureHeight = locale.toString(engine_->captureHeight());
        info.CaptureWidth = locale.toString(engine_->captureWidth());
        info.VideoHeight = QString::number(a.videoHeight);
        info.VideoWidth = QString::number(a.videoWidth);
        info.VideoBitrate = quality ? QStringLiteral("VBR (variable)")
                                    : per(a.videoBitrate, 1000, QStringLiteral(" Kbit/s"));
        info.VideoBuffer = per(a.videoBufferWindow, 1000, QStringLiteral(" s"));
        info.VideoQuality =
            quality ? locale.toString(a.videoQuality) + QStringLiteral(" %") : QStringLiteral("-");
        info.VideoFPS = per(a.videoFrameRate, 1000, QStringLiteral(" frames/s"));
        info.VideoSharpness = locale.toString(a.videoSharpness) + QStringLiteral(" %");
        info.KeyFrame = per(a.keyFrameDistance, 10000000, QStringLiteral(" s"));
        info.BitrateMode =
            quality ? QStringLiteral("VBR (Quality based)") : QStringLiteral("CBR (Bitrate based)");
        info.TotalBitrate = quality ? QStringLiteral("VBR (variable)")
                                    : per(p.totalBitrate(), 1000, QStringLiteral(" Kbit/s"));
    }
    if (engine_->hasAudioSource() && p.hasAudio()) {
        info.AudioCodec = p.audioCodecName();
        info.AudioFormat = p.audioFormatDescription().trimmed();
        info.AudioBitrate = per(a.audioBitrate, 1000, QStringLiteral(" Kbit/s"));
    }
    return info;
}

ProfileInfo Encoder_Class::get_profil_values(const QString& name) {
    Trace trace(section(), QStringLiteral("get_profil_values"));
    const int index = profiles_.indexOf(name);
    if (index < 0) return {};
    const media::MediaProfile p = profiles_.item(index);
    return get_profile_info(&p, p.videoCodecName());
}

bool Encoder_Class::change_Profil(const QString& name, int width, int height, int bitrate,
                                  int frameRate, int buffer, int keyFrameMs, int sharpness,
                                  int quality) {
    Trace trace(section(), QStringLiteral("change_Profil"));
    const int index = profiles_.indexOf(name);
    if (index < 0) return false;
    media::MediaProfile p = profiles_.item(index);
    media::ProfileAudience& a = p.audience();
    a.videoWidth = width;
    a.videoHeight = height;
    a.videoFrameRate = frameRate;
    a.videoBufferWindow = buffer;
    a.keyFrameDistance = qint64(keyFrameMs) * 10000;
    a.videoSharpness = sharpness;
    if (quality <= 0) {
        a.videoBitrateMode = media::BitrateMode::Constant;
        a.videoBitrate = bitrate;
        a.videoQuality = 0;
    } else {
        a.videoBitrateMode = media::BitrateMode::QualityVariable;
        a.videoQuality = quality;
    }
    const QString problem = p.validate();
    if (!problem.isEmpty()) {
        trace.fail(problem);
        return false;
    }
    // The file is named at the start of the description ("tavi_wmv7_isdn64.prx - …"); a name
    // that is no plain ".prx" file name of this folder falls back to the file it came from.
    const QString description = p.description();
    const qsizetype at = description.indexOf(QStringLiteral("prx"));
    QString fileName = at >= 0 ? description.left(at + 3).trimmed() : QString();
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') ||
        fileName.startsWith(u'.'))
        fileName = QFileInfo(p.filePath()).fileName();
    QString why;
    if (!write_whole_file(path_join(profiles_.directory(), fileName), p.toXml(), &why)) {
        trace.fail(why);
        return false;
    }
    profiles_.refresh();
    return true;
}

// ---- TV inputs -------------------------------------------------------------------------

Encoder_Class::TvInputs Encoder_Class::get_TVinputs() {
    Trace trace(section(), QStringLiteral("get_TVinputs"));
    TvInputs result;
    const QList<media::TvInput> inputs = engine_->tvInputs();
    if (inputs.isEmpty()) {
        result.names << QString();
        result.lowest << 0;
        result.highest << 0;
        return result;
    }
    for (const media::TvInput& in : inputs) {
        result.names << in.name;
        result.lowest << in.lowChannel;
        result.highest << in.highChannel;
    }
    return result;
}

bool Encoder_Class::set_TVinput(int input, int channel) {
    Trace trace(section(), QStringLiteral("set_TVinput"));
    // A refusal of the device counts as done, as the generic failure does.
    if (input >= 0 && !engine_->selectTvInput(input))
        log_debug(section(), QStringLiteral("TV input %1 not selected").arg(input));
    const int current = input >= 0 ? input : engine_->currentTvInput();
    if (!channel_fits(engine_->tvInputs(), current, channel)) return false;
    if (!engine_->tuneTvChannel(channel))
        log_debug(section(), QStringLiteral("TV channel %1 not tuned").arg(channel));
    return true;
}

bool Encoder_Class::channel_fits(const QList<media::TvInput>& inputs, int input, int channel) {
    if (input < 0 || input >= inputs.size()) return false;
    return channel >= inputs[input].lowChannel && channel <= inputs[input].highChannel;
}

// ---- Video optimisation ----------------------------------------------------------------

std::optional<qint16> Encoder_Class::optimize_Video(const std::function<void(int)>& progress) {
    Trace trace(section(), QStringLiteral("optimize_Video"));
    if (!engine_->startOptimizationDetection()) {
        set_busy_pointer(false);
        trace.fail(engine_->lastErrorText().isEmpty()
                       ? media::errorDescription(media::error::NoSource)
                       : engine_->lastErrorText());
        return std::nullopt;
    }
    for (int step = 0; step <= 100; ++step) {
        wait_with_events(100);
        if (progress) progress(step);
        EventWait::pass(section());
    }
    const qint16 result = engine_->hasVideoSource() ? qint16(engine_->optimizationResult()) : 0;
    engine_->endOptimizationDetection();
    if (progress) progress(0);
    return result;
}

QString Encoder_Class::get_optimization_name(int code) {
    switch (code) {
    case 0x1:
        return QStringLiteral("STANDARD");
    case 0x2:
        return QStringLiteral("DEINTERLACE");
    case 0x3:
        return QStringLiteral("INVERSETELECINE");
    case 0x4:
        return QStringLiteral("PROCESS_INTERLACED");
    case 0x10:
        return QStringLiteral("TELECINE_AUTO");
    case 0x20:
        return QStringLiteral("TELECINE_AA_TOP");
    case 0x30:
        return QStringLiteral("TELECINE_BB_TOP");
    case 0x40:
        return QStringLiteral("TELECINE_BC_TOP");
    case 0x50:
        return QStringLiteral("TELECINE_CD_TOP");
    case 0x60:
        return QStringLiteral("TELECINE_DD_TOP");
    case 0x70:
        return QStringLiteral("TELECINE_AA_BOTTOM");
    case 0x80:
        return QStringLiteral("TELECINE_BB_BOTTOM");
    case 0x90:
        return QStringLiteral("TELECINE_BC_BOTTOM");
    case 0xA0:
        return QStringLiteral("TELECINE_CD_BOTTOM");
    case 0xB0:
        return QStringLiteral("TELECINE_DD_BOTTOM");
    case 0x100:
        return QStringLiteral("FLIPPING_VERTICAL");
    case 0x1000:
        return QStringLiteral("INTERLACED_AUTO");
    case 0x2000:
        return QStringLiteral("INTERLACED_TOP_FIRST");
    case 0x3000:
        return QStringLiteral("INTERLACED_BOTTOM_FIRST");
    default:
        return QStringLiteral("Other");
    }
}
