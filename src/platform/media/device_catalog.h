#pragma once

#include <QList>
#include <QString>

// The capture devices of this machine, grouped like source plug-ins: cameras and TV cards
// through Video4Linux2, sound sources through the sound server (PulseAudio or PipeWire's
// PulseAudio service), the X11 screen and media files. Also TV input selection and tuning.
// Functions that ask devices or the sound server can take up to a few hundred milliseconds.
// Any thread; no state kept between calls.
namespace media {

struct DeviceResource {
    QString name;      // what lists show and inputs use after "Device://"
    int mediaType = 0; // MediaAudio, MediaVideo, MediaAudioVideo
    QString path;      // /dev/videoN, the sound server's source name, ...
};

struct SourcePluginInfo {
    QString name;
    QString schemeType; // "DEVICE", "ScreenCap", "FILE"
    QList<DeviceResource> resources;
};

struct TvInput {
    QString name;
    int lowChannel = 0;
    int highChannel = 0;
    bool tuner = false;
};

namespace devices {

inline const QString DefaultVideo = QStringLiteral("Default_Video_Device");
inline const QString DefaultAudio = QStringLiteral("Default_Audio_Device");
inline const QString ScreenCapture = QStringLiteral("ScreenCapture");

// Video capture devices by card name (a second card of the same name gets " #2").
QList<DeviceResource> videoDevices();
// Sound sources of the sound server by description; empty without a sound server.
QList<DeviceResource> audioDevices();
// Source plug-ins: each device plug-in lists its default device first.
QList<SourcePluginInfo> sourcePlugins();
// Device-control plug-ins (tape decks and the like): none on this platform.
QList<SourcePluginInfo> devicePlugins();
// /dev/videoN of a card name; DefaultVideo = the first camera. Empty when there is none.
QString videoDevicePath(const QString& name);
// The sound server's source name for a description; DefaultAudio = "default". Empty if unknown.
QString audioSourceName(const QString& name);

// TV inputs of a video device (all inputs of the card, tuner inputs with their channel range).
QList<TvInput> tvInputs(const QString& devicePath);
int currentTvInput(const QString& devicePath); // -1 on failure
bool selectTvInput(const QString& devicePath, int input);
// Tunes the tuner of the current input to a channel of the western European table (E2-E12,
// 21-69); false when the channel has no frequency or the tuner refuses it.
bool tuneTvChannel(const QString& devicePath, int channel);
// Video carrier of a channel in kHz, 0 for a channel without a frequency.
int channelFrequencyKHz(int channel);

} // namespace devices
} // namespace media
