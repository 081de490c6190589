// The control window's work: filling it from the encoder, showing the states and passing
// the operator's clicks on to the encoder.

#include "controls/ui/mycaptions.h"
#include "core/busy_pointer.h"
#include "core/dialogs.h"
#include "core/event_wait.h"
#include "core/logs.h"
#include "core/ui/child_window.h"
#include "network/netzwerk.h"
#include "platform/desktop.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_push.h"
#include "webcam/recordings.h"
#include "webcam/ui/tavi_main.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kRunning = QStringLiteral("RUNNING");

void show_state(mycaptions* field, const QString& text, const StateColour& colour) {
    field->setText(text);
    field->setForeColor(QColor(colour.red, colour.green, colour.blue));
}

bool file_exists(const QString& name) {
    return !name.isEmpty() && QFileInfo(name).isFile();
}

} // namespace

void Tavi_Main::laden() {
    Trace trace(source(), QStringLiteral("Laden"));
    if (!encoder_) {
        trace.fail(QStringLiteral("the encoder is gone"));
        return;
    }
    Encoder_Class& e = *encoder_;
    profile_->setText(e.Profile());
    if (e.Encode_Datei()) {
        video_->setText(e.DateiDriver());
        audio_->setText(e.DateiDriver());
    } else {
        video_->setText(e.VideoDriver());
        audio_->setText(e.AudioDriver());
    }
    video_->setEnabled(e.Encode_Video() || e.Encode_Datei());
    audio_->setEnabled(e.Encode_Audio() || e.Encode_Datei());
    // A change of the box is a click on it (which sets Session again and lays the window
    // out); the encoder's file name is shown after it.
    if (sessionCheck_->isChecked() != e.Session()) {
        sessionCheck_->setChecked(e.Session());
        Session_Check_Click();
    }
    if (!encoder_) return;
    localFilename_->setText(encoder_->AudioVideoFilename());
    refresh_anzeige();
}

void Tavi_Main::refresh_anzeige() {
    {
        Trace trace(source(), QStringLiteral("refresh_anzeige"));
        if (!encoder_) {
            trace.fail(QStringLiteral("the encoder is gone"));
            return;
        }
        const EncoderStates s = encoder_->GetStates();
        show_state(status_[Encoder], s.EncoderState, s.EncoderColor);
        show_state(status_[Video], s.VideoState, s.VideoColor);
        show_state(status_[Audio], s.AudioState, s.AudioColor);
        show_state(status_[Profil], s.ProfilState, s.ProfilColor);
        show_state(status_[Datei], s.DateiState, s.DateiColor);
        const StateRecord online = netzwerk().get_Onlinestatus();
        show_state(status_[Internet], online.text, online.colour);
        show_push_state();

        const bool canStart = status_[Encoder]->Text() != kRunning;
        start_->setEnabled(canStart);
        stop_->setEnabled(status_[Encoder]->Text() != QStringLiteral("STOPPED"));
        sessionCheck_->setEnabled(canStart);
        localFilename_->setEnabled(canStart);
        const bool fileFree = status_[Datei]->Text() != kRunning;
        play_->setEnabled(fileFree);
        browse_->setEnabled(fileFree);
    }
    EventWait::pass(QStringLiteral("Tavi_Main"));
}

// The push to an ingest: off in grey, connecting and retrying in the transition colour, live
// in green; a webcam without a push switched on shows the off state ("AUS").
void Tavi_Main::show_push_state() {
    if (!encoder_) return;
    const EncoderPush::State st = encoder_->push().state();
    const StateColour colour = st == EncoderPush::State::Live  ? state_colour::kGood
                               : st == EncoderPush::State::Off ? state_colour::kNone
                                                               : state_colour::kTransition;
    show_state(status_[Weiterleitung], EncoderPush::state_text(st), colour);
}

void Tavi_Main::setLocalFilename(const QString& file) {
    localFilename_->setText(file);
}

void Tavi_Main::btn_Start_Encoder_Click() {
    start_->setEnabled(false);
    stop_->setEnabled(false);
    set_busy_pointer(true);
    if (encoder_) {
        encoder_->setAudioVideoFilename(localFilename_->text());
        encoder_->starte_Encoder(); // lets events run
    }
    laden();
    refresh_anzeige();
    set_busy_pointer(false);
}

void Tavi_Main::btn_Stop_Encoder_Click() {
    start_->setEnabled(false);
    stop_->setEnabled(false);
    set_busy_pointer(true);
    if (encoder_) encoder_->stoppe_Encoder(); // lets events run
    refresh_anzeige();
    set_busy_pointer(false);
}

void Tavi_Main::Session_Check_Click() {
    if (!encoder_) return;
    const bool on = sessionCheck_->isChecked();
    encoder_->setSession(on); // shows the file state, which loads this window again
    if (!encoder_) return;
    if (on) {
        // Handed to the encoder only when Start is clicked.
        localFilename_->setText(new_recording_path(encoder_->AudioVideoPfad()));
        setExpanded(true);
        autowach_->setVisible(encoder_->Autowach());
    } else {
        localFilename_->clear();
        setExpanded(false);
        autowach_->hide();
    }
}

void Tavi_Main::LocalFilename_Change() {
    play_->setEnabled(file_exists(localFilename_->text()));
}

void Tavi_Main::Durchsuchen_Click() {
    log_debug(source(), QStringLiteral("Start Durchsuchen_Click "));
    const std::optional<QString> chosen =
        dialogs().open_file(QString(), localFilename_->text(), QStringLiteral("Mediafile (*.wmv)"));
    if (!chosen) return; // cancelled: nothing changes, nothing more is logged
    localFilename_->setText(*chosen);
    log_debug(source(), QStringLiteral("Ende Durchsuchen_Click "));
}

void Tavi_Main::Play_Click() {
    const QString name = localFilename_->text();
    if (!file_exists(name)) {
        play_->setEnabled(false);
        log_error(source(), QStringLiteral("File '") + name +
                                QStringLiteral("' kann nicht wiedergegeben werden, da es nicht "
                                               "existiert."));
        return;
    }
    shell_open(name); // its failure is not reported
    if (isVisible() && isEnabled()) close_->setFocus();
}

void Tavi_Main::Schliessen_Click() {
    hide_child_window(this);
}
