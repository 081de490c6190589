// The encoder's pictures in windows: the encoded picture while the encoder runs, the live
// picture of the video source before (its sources prepared for it).

#include "core/busy_pointer.h"
#include "core/languages.h"
#include "core/logs.h"
#include "platform/media/media_codes.h"
#include "platform/media/media_engine.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_sources.h"

#include <QPointer>

namespace {

const QString kNotYet =
    QStringLiteral("Diese Vorschau wird erst aktiv, wenn der Encoder gestartet wurde.");
const QString kNoPreview = QStringLiteral("No preview in this mode available.");
const QString kOk = QStringLiteral("OK.");
const QString kNoVideo = QStringLiteral("Keine Videoquelle konfiguriert.");

} // namespace

// Builds the callback that a preview target polls for pictures. It captures a guarded pointer and
// the current previewSession_. Once the encoder is destroyed, or a later Make_Preview or
// Close_Preview has raised the counter, it returns an empty picture and no longer touches the
// engine. postview chooses the encoded picture over the source's live picture.
PreviewTarget::Feed Encoder_Class::previewFeed(bool postview) {
    return [encoder = QPointer<Encoder_Class>(this), session = previewSession_,
            postview](int maxWidth, int maxHeight) -> media::Picture {
        if (!encoder || encoder->previewSession_ != session) return {};
        const media::MediaEngine& engine = encoder->engine();
        return postview ? engine.postview(maxWidth, maxHeight)
                        : engine.sourcePreview(maxWidth, maxHeight);
    };
}

void Encoder_Class::Make_Preview(PreviewTarget* target) {
    log_debug(WebcamName, QStringLiteral("Start Make_Preview"));
    quint32 code = 0;
    QString text;
    bool done = makePreviewOnce(target, &code, &text);
    // Only an input-frame-rate rejection gets a second pass. Optimisation is set to 1 with keep,
    // so the stored value stays, and is pushed into the engine. The video source is rebuilt before
    // retrying. Any other failure goes straight to the error log.
    if (!done && code == media::error::InvalidInputFps) {
        // The source rejects the optimisation: once more with the standard one (not stored).
        optimization_.keep(1);
        engine_->setOptimization(optimization_);
        sources_->Refresh_Video();
        if (encodeDatei_) sources_->Refresh_Datei(); // the file source stays the picture's source
        log_status(WebcamName, QStringLiteral("Video Optimierung wird auf Standard "
                                              "zurückgesetzt."));
        done = makePreviewOnce(target, &code, &text);
    }
    // makePreviewOnce returns false with the busy pointer still on, so it is switched off here
    // before the error is logged.
    if (!done) {
        set_busy_pointer(false);
        log_error(section() + QStringLiteral(" / Make_Preview"), text);
    }
}

bool Encoder_Class::makePreviewOnce(PreviewTarget* target, quint32* code, QString* text) {
    PreviewTarget* own = windowQueries().previewTarget(*this);
    // Without an explicit target, nothing happens unless the webcam's own preview window exists
    // and is shown, and that case counts as success.
    if (!target && (!own || !own->preview_shown())) return true;
    log_status(WebcamName, QStringLiteral("Initialisieren Preview ..."));
    set_busy_pointer(true);
    auto status = [own](const QString& s) {
        if (own) own->set_preview_status(s);
    };
    const bool ownWindow = !target;
    if (ownWindow) {
        status(languages().text(57));
        target = own;
    }
    const bool running = IsRunning();
    // A stopped engine is unprepared before it is prepared again below; a running engine keeps its
    // sources untouched.
    if (!running) engine_->unprepare();
    // A new session: the feeds handed out before show nothing any more.
    ++previewSession_;
    // Clearing the target first means any path below that sets no new feed leaves it showing
    // nothing.
    target->set_preview_feed({});
    if (engine_->hasVideoSource()) {
        if (!running) {
            if (!engine_->prepare()) {
                *code = engine_->lastErrorCode();
                *text = engine_->lastErrorText();
                return false;
            }
            sources_->set_TVinput(tvInput_, tvKanal_);
        }
        bool shown = false;
        // The encoded picture is used while running with postview on. Otherwise the live source
        // picture is used when the engine is prepared. Example: stopped, own window, prepare
        // succeeds; the status shows the "not yet" text, then the source feed is set and the
        // status ends as "OK.".
        if (running && engine_->postviewEnabled()) {
            target->set_preview_feed(previewFeed(true));
            shown = true;
        } else if (!running && ownWindow) {
            status(kNotYet);
        }
        if (!shown) {
            if (engine_->isPrepared()) {
                target->set_preview_feed(previewFeed(false));
                if (ownWindow) status(kOk);
            } else {
                status(kNoPreview);
            }
        } else if (ownWindow) {
            status(kOk);
        }
    } else if (ownWindow) {
        status(kNoVideo);
    }
    clear_statuspanel();
    set_busy_pointer(false);
    log_debug(WebcamName, QStringLiteral("Ende Make_Preview"));
    return true;
}

void Encoder_Class::Close_Preview() {
    Trace trace(section(), QStringLiteral("Close_Preview"));
    log_status(WebcamName, QStringLiteral("Beendet Preview ..."));
    if (!IsRunning()) engine_->unprepare();
    // Raising the counter invalidates every feed handed out earlier, since each compares its
    // captured number with this one.
    ++previewSession_; // every feed handed out shows nothing any more
    clear_statuspanel();
}
