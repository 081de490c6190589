#pragma once

#include <QString>

// The figures of an encoding profile as the windows show them, all as texts (numbers in
// the user's locale): capture size of the video source, picture size, bitrates, buffer,
// codecs, quality, frame rate, sharpness, key frame distance and bitrate mode. A field
// that cannot be read stays empty. Plain data.
struct ProfileInfo {
    QString CaptureHeight;
    QString CaptureWidth;
    QString VideoHeight;
    QString VideoWidth;
    QString VideoBitrate;
    QString VideoBuffer;
    QString VideoCodec;
    QString VideoQuality;
    QString VideoFPS;
    QString VideoSharpness;
    QString KeyFrame;
    QString BitrateMode;
    QString AudioBitrate;
    QString AudioCodec;
    QString AudioFormat;
    QString TotalBitrate;
};
