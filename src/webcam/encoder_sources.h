#pragma once

#include "core/profile_info.h"
#include "platform/media/device_catalog.h"
#include "platform/media/media_profile.h"
#include "platform/media/profile_collection.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Encoder_Class;

namespace media {
class MediaEngine;
}

// A webcam's sources, profiles and TV inputs: the device lists of the configuration window,
// the encoder's stored sources, profile and description put into its engine (the states
// shown through the encoder), the profile list with its figures and editing, the TV inputs
// and the video optimisation. Part of its Encoder_Class (Encoder_Class::sources()), which
// holds the settings it reads.
//
// GUI thread only.
class EncoderSources {
public:
    EncoderSources(Encoder_Class& encoder, media::MediaEngine& engine);
    EncoderSources(const EncoderSources&) = delete;
    EncoderSources& operator=(const EncoderSources&) = delete;

    // Device lists for the configuration window: position 0 is "None"; the video list
    // ends with "ScreenCapture". At most 101 entries.
    QStringList Get_Videodrivers();
    QStringList Get_Audiodrivers();
    void Refresh_Video();
    void Refresh_Audio();
    void Refresh_Datei();
    void Refresh_Profil();
    void Refresh_Desc();
    // Points the profile list at "Profile/VideoOnly/" or "Profile/" and reads it again.
    void Set_Profil_Directory(bool videoOnly);
    const media::ProfileCollection& profiles() const { return profiles_; }
    // "Tavi-mpeg", "Tavi-wmv7", "Tavi-wmv8", "Tavi-wmv9" for 0 … 3, else "".
    static QString get_profile_family(int family);
    // (name, description) of the profiles of a family that fit the sources.
    QList<QPair<QString, QString>> Get_Profiles(int family);
    // Why a family lists no profile, for the operator: T132 for WMV9 (FFmpeg has no free
    // encoder for it, so none ships), T133 for another family. The first time for each
    // family also a Status line.
    QString empty_family_reason(int family);
    // Figures of a profile's audience; nullptr means the applied (edited) profile.
    ProfileInfo get_profile_info(const media::MediaProfile* profile = nullptr,
                                 const QString& videoCodecName = QString());
    ProfileInfo get_profil_values(const QString& name);
    // Saves an edited copy of the named profile over its file; keyFrameMs in milliseconds,
    // quality <= 0 for constant bitrate.
    bool change_Profil(const QString& name, int width, int height, int bitrate, int frameRate,
                       int buffer, int keyFrameMs, int sharpness, int quality);
    struct TvInputs {
        QStringList names;
        QList<qint32> lowest;
        QList<qint32> highest;
    };
    TvInputs get_TVinputs();
    // Selects the input (when >= 0) and tunes the channel when it lies in the input's range;
    // false without tuning otherwise.
    bool set_TVinput(int input, int channel);
    // Whether a channel lies in the range of an input (bounds included).
    static bool channel_fits(const QList<media::TvInput>& inputs, int input, int channel);
    // Watches the video source for about ten seconds (events keep running), reporting
    // 0 … 100 to progress; the optimisation code, nothing on failure.
    std::optional<qint16> optimize_Video(const std::function<void(int)>& progress);
    // The engine's name of an optimisation code ("STANDARD", …, "Other").
    static QString get_optimization_name(int code);

private:
    QString section() const;
    QString profileFolder(bool videoOnly) const;

    Encoder_Class& encoder_;
    media::MediaEngine& engine_;
    media::ProfileCollection profiles_;
    media::MediaProfile editProfile_; // EditProfile: the applied profile, editable
    QList<int> familiesExplained_;    // empty_family_reason has written their Status line
};
