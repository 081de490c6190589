/*
 * Gives the preview a level meter, choosing its source once in init_audiolevel. A running encoder
 * with an audio source is read through the engine with maximum 100; otherwise the own meter is set
 * to the encoder's audio device name, or "default" when none resolves. get_audiolevel reads
 * whichever source init chose, and close returns to the meter.
 */
#include "webcam/preview_level.h"

#include "core/logs.h"
#include "platform/media/device_catalog.h"
#include "platform/media/media_engine.h"
#include "webcam/encoder_class.h"

namespace {
const QString kSource = QStringLiteral("Audiolevel");
constexpr int kEngineMaximum = 100;
} // namespace

int PreviewLevel::init_audiolevel(Encoder_Class& encoder) {
    close();
    encoder_ = &encoder;
    if (encoder.IsRunning() && encoder.engine().hasAudioSource()) {
        fromEngine_ = true;
        return kEngineMaximum;
    }
    fromEngine_ = false;
    const QString source = media::devices::audioSourceName(encoder.AudioDriver());
    meter_.setSource(source.isEmpty() ? QStringLiteral("default") : source);
    return meter_.init_audiolevel([](media::AudioLevelMeter::LineKind kind, const QString& text) {
        if (kind == media::AudioLevelMeter::LineKind::Status)
            log_status(kSource, text);
        else
            log_debug(kSource, text);
    });
}

int PreviewLevel::get_audiolevel() const {
    // Gives 0 if the encoder has been destroyed since init, because the QPointer is then null.
    if (fromEngine_) return encoder_ ? encoder_->engine().audioLevel() : 0;
    return meter_.get_audiolevel();
}

void PreviewLevel::close() {
    fromEngine_ = false;
    meter_.close();
}
