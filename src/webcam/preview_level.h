#pragma once

#include "platform/media/audio_level.h"

#include <QPointer>

class Encoder_Class;

// The audio level meter of a webcam's preview: while the encoder runs with an audio
// source, the level of that source (0 … 100); before, the peak of the sound server's
// source the encoder is set to record from (0 … AudioLevelMeter::kMaximum), measured on a
// thread of the meter's own. GUI thread only.
class PreviewLevel {
public:
    // The meter's maximum, 0 when there is nothing to measure. Writes the meter's lines
    // with the source "Audiolevel".
    int init_audiolevel(Encoder_Class& encoder);
    // The current level, 0 … maximum.
    int get_audiolevel() const;
    // Stops measuring.
    void close();

private:
    QPointer<Encoder_Class> encoder_;
    bool fromEngine_ = false;
    media::AudioLevelMeter meter_;
};
