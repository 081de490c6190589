/*
 * Builds the sources tab with three checkable sources (video device, audio device and file), each
 * check enabling its own controls. Checking a box passes the three states to after_source_click
 * and applies the result through applySourceChecks, so the rules on which sources may be combined
 * live there. laden fills the device lists and checks from the encoder and runs each box's handler
 * once. loaded remembers the video device shown, and speichern writes the checks, drivers and file
 * settings back. changed reports any edit, and sourcesChanged reports changes to the device
 * sources.
 */
#include "webcam/ui/quellen_page.h"

#include "core/busy_pointer.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "platform/media/device_catalog.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_sources.h"
#include "webcam/recording_mixer.h"
#include "webcam/ui/config_controls.h"
#include "webcam/ui/encoder_windows.h"
#include "webcam/ui/treiber_config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace config_controls;

namespace {
// Driver name for no device. speichern stores it for an unchecked source and unchecks a source
// whose list shows it.
const QString kNone = QStringLiteral("None");
} // namespace

Quellen_Page::Quellen_Page(Encoder_Class& encoder, QWidget* owner, QWidget* parent)
    : QWidget(parent), encoder_(&encoder), owner_(owner) {
    set_control(this, QStringLiteral("Frame_Configs"), 0);
    buildControls();
    connectControls();
}

void Quellen_Page::buildControls() {
    auto* grid = new QGridLayout(this);
    videoCheck_ = named(new QCheckBox(QStringLiteral("Videoquelle aktivieren"), this),
                        QStringLiteral("Video_Check"));
    videoSource_ = named(new QComboBox(this), QStringLiteral("cboVideoSource"));
    treibers_ = button(this, QStringLiteral("Treibers"), QStringLiteral("Einstellungen"));
    erkennen_ = button(this, QStringLiteral("Erkennen"), QStringLiteral("Optimieren"));
    grid->addWidget(videoCheck_, 0, 0, 1, 3);
    grid->addWidget(videoSource_, 1, 0);
    grid->addWidget(treibers_, 1, 1);
    grid->addWidget(erkennen_, 1, 2);

    audioCheck_ = named(new QCheckBox(QStringLiteral("Audioquelle aktivieren"), this),
                        QStringLiteral("Audio_Check"));
    audioSource_ = named(new QComboBox(this), QStringLiteral("cboAudioSource"));
    mixer_ = button(this, QStringLiteral("Einstellungen"), QStringLiteral("Einstellungen"));
    grid->addWidget(audioCheck_, 2, 0, 1, 3);
    grid->addWidget(audioSource_, 3, 0);
    grid->addWidget(mixer_, 3, 1);

    dateiCheck_ = named(new QCheckBox(QStringLiteral("Dateiquelle aktivieren"), this),
                        QStringLiteral("Datei_Check"));
    dateiPfad_ = named(new QLineEdit(this), QStringLiteral("DateiPfad"));
    dateiPfad_->setReadOnly(true);
    browseFile_ =
        button(this, QStringLiteral("Durchsuchen_Datei"), QStringLiteral("Durchsuchen..."));
    loopCheck_ = named(new QCheckBox(QStringLiteral("Datei in Schleife senden"), this),
                       QStringLiteral("Check_Schleife"));
    dateidauer_ = field(this, QStringLiteral("Dateidauer"), -1, QStringLiteral("Abspieldauer: "));
    dateigroesse_ =
        field(this, QStringLiteral("Dateigroesse"), -1, QStringLiteral("Dateigroesse: "));
    grid->addWidget(dateiCheck_, 4, 0, 1, 3);
    grid->addWidget(dateiPfad_, 5, 0);
    grid->addWidget(browseFile_, 5, 1, 1, 2);
    grid->addWidget(loopCheck_, 6, 0, 1, 3);
    grid->addWidget(dateidauer_, 7, 0);
    grid->addWidget(dateigroesse_, 8, 0);
    grid->addWidget(tip(this, 0,
                        QStringLiteral("Wählen Sie die Geräte für Video und Audio oder eine "
                                       "Datei, die gesendet werden soll. Eine Dateiquelle "
                                       "ersetzt beide Geräte.")),
                    9, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    // The empty row 10 takes all spare height, keeping the controls at the top.
    grid->setRowStretch(10, 1);
    for (QPushButton* b : {treibers_, erkennen_, mixer_, browseFile_})
        b->setMinimumWidth(120);
}

void Quellen_Page::connectControls() {
    connect(videoCheck_, &QCheckBox::toggled, this, &Quellen_Page::Video_Check_Click);
    connect(audioCheck_, &QCheckBox::toggled, this, &Quellen_Page::Audio_Check_Click);
    connect(dateiCheck_, &QCheckBox::toggled, this, &Quellen_Page::Datei_Check_Click);
    connect(videoSource_, &QComboBox::activated, this, &Quellen_Page::cboVideoSource_Click);
    connect(audioSource_, &QComboBox::activated, this, &Quellen_Page::cboAudioSource_Click);
    connect(erkennen_, &QPushButton::clicked, this, &Quellen_Page::Erkennen_Click);
    connect(treibers_, &QPushButton::clicked, this, &Quellen_Page::Treibers_Click);
    connect(mixer_, &QPushButton::clicked, this, &Quellen_Page::Einstellungen_Click);
    connect(browseFile_, &QPushButton::clicked, this, &Quellen_Page::Durchsuchen_Datei_Click);
    // Loop and path edits only report a change; their values are read in speichern.
    connect(loopCheck_, &QCheckBox::toggled, this, &Quellen_Page::changed);
    connect(dateiPfad_, &QLineEdit::textEdited, this, &Quellen_Page::changed);
    connect(dateiPfad_, &QLineEdit::textChanged, this, &Quellen_Page::changed);
}

void Quellen_Page::laden() {
    if (!encoder_) return;
    Encoder_Class& e = *encoder_;
    // A current driver missing from the list gives index -1, which leaves the box with no
    // selection.
    auto fill = [](QComboBox* box, const QStringList& entries, const QString& current) {
        box->clear();
        box->addItems(entries);
        box->setCurrentIndex(int(entries.indexOf(current)));
    };
    fill(videoSource_, e.sources().Get_Videodrivers(), e.VideoDriver());
    fill(audioSource_, e.sources().Get_Audiodrivers(), e.AudioDriver());

    // Every box runs its behaviour once, so the enabled controls follow what is stored.
    applySourceChecks({e.Encode_Video(), e.Encode_Audio(), e.Encode_Datei()});
    Video_Check_Click();
    Audio_Check_Click();
    Datei_Check_Click();
    // Loop and path are set after the file handler, which only enables their controls.
    loopCheck_->setChecked(e.Encode_Datei_Schleife());
    dateiPfad_->setText(e.DateiDriver());
}

// The video device shown here is the baseline speichern compares against. The check handlers
// disable Erkennen and Treibers, and this is where they are turned on again, but only while video
// is checked.
void Quellen_Page::loaded() {
    shownVideoDevice_ = videoSource_->currentText();
    erkennen_->setEnabled(videoCheck_->isChecked());
    treibers_->setEnabled(videoCheck_->isChecked());
}

bool Quellen_Page::anySource() const {
    return videoCheck_->isChecked() || audioCheck_->isChecked() || dateiCheck_->isChecked();
}

void Quellen_Page::speichern() {
    if (!encoder_) return;
    Encoder_Class& e = *encoder_;
    // A video device other than the one shown at load resets the TV input to -1 and the channel to
    // 0.
    if (videoSource_->currentText() != shownVideoDevice_) {
        e.setTVInput(-1);
        e.setTVKanal(0);
    }
    // A source whose list shows "None" is unchecked before the states are stored, so a stored
    // enabled source never names "None". The setChecked call fires that box's handler when the
    // state changes.
    if (audioSource_->currentText() == kNone) audioCheck_->setChecked(false);
    if (videoSource_->currentText() == kNone) videoCheck_->setChecked(false);
    e.setEncode_Video(videoCheck_->isChecked());
    e.setEncode_Audio(audioCheck_->isChecked());
    e.setEncode_Datei(dateiCheck_->isChecked());
    e.setEncode_Datei_Schleife(loopCheck_->isChecked());
    // An unchecked source stores "None" as its driver.
    e.setVideoDriver(videoCheck_->isChecked() ? videoSource_->currentText() : kNone);
    e.setAudioDriver(audioCheck_->isChecked() ? audioSource_->currentText() : kNone);
    // The path is stored even when the file source is unchecked.
    e.setDateiDriver(dateiPfad_->text());
}

void Quellen_Page::applySourceChecks(const SourceChecks& wanted) {
    // setChecked runs a box's behaviour only when its state changes; in the order of the
    // boxes, so a checked file source wins over stored devices.
    videoCheck_->setChecked(wanted.video);
    audioCheck_->setChecked(wanted.audio);
    dateiCheck_->setChecked(wanted.datei);
}

void Quellen_Page::Video_Check_Click() {
    const bool on = videoCheck_->isChecked();
    videoSource_->setEnabled(on);
    // Every video toggle turns both device buttons off; only loaded turns them on again.
    erkennen_->setEnabled(false);
    treibers_->setEnabled(false);
    emit sourcesChanged();
    // Only switching a source on runs the combination rules. The result is applied through
    // setChecked, which fires the handler of any box whose state changes.
    if (on)
        applySourceChecks(after_source_click(
            {on, audioCheck_->isChecked(), dateiCheck_->isChecked()}, SourceBox::Video));
    emit changed();
}

void Quellen_Page::Audio_Check_Click() {
    const bool on = audioCheck_->isChecked();
    audioSource_->setEnabled(on);
    mixer_->setEnabled(on);
    if (on)
        applySourceChecks(after_source_click(
            {videoCheck_->isChecked(), on, dateiCheck_->isChecked()}, SourceBox::Audio));
    emit changed();
    emit sourcesChanged();
}

void Quellen_Page::Datei_Check_Click() {
    const bool on = dateiCheck_->isChecked();
    loopCheck_->setEnabled(on);
    dateiPfad_->setEnabled(on);
    browseFile_->setEnabled(on);
    if (on)
        applySourceChecks(after_source_click(
            {videoCheck_->isChecked(), audioCheck_->isChecked(), on}, SourceBox::Datei));
    emit changed();
}

void Quellen_Page::cboVideoSource_Click() {
    emit changed();
    // A new device selection also turns off the device buttons, which only loaded enables.
    erkennen_->setEnabled(false);
    treibers_->setEnabled(false);
    emit sourcesChanged();
}

void Quellen_Page::cboAudioSource_Click() {
    emit changed();
    emit sourcesChanged();
}

void Quellen_Page::Erkennen_Click() {
    if (!encoder_) return;
    EncoderDialogOpeners& openers = encoder_dialog_openers();
    if (!openers.optimisation) return;
    // Optimization is compared before and after the dialog, so changed is emitted only when the
    // dialog altered it.
    const qint16 before = encoder_->Optimization();
    {
        BusyPointer busy;
        // The text passed is the device name followed by " - ".
        openers.optimisation(*encoder_, videoSource_->currentText() + QStringLiteral(" - "));
    }
    // encoder_ is checked again because the QPointer becomes null if the encoder was deleted while
    // the dialog ran.
    if (encoder_ && encoder_->Optimization() != before) emit changed();
}

void Quellen_Page::Treibers_Click() {
    if (!encoder_) return;
    BusyPointer busy;
    const QString device = videoSource_->currentText();
    // No driver settings open for an empty, default, screen-capture or "None" device.
    if (device.isEmpty() || device == QStringLiteral("Default_Video_Device") ||
        device == media::devices::ScreenCapture || device == kNone)
        return;
    // While the video state is PREPARE, a warning with a language text is shown instead of the
    // driver dialog.
    if (encoder_->GetStates().VideoState == QStringLiteral("PREPARE")) {
        dialogs().message(languages().text(16), QStringLiteral("Tavi"), MsgIcon::Warning);
        return;
    }
    Treiber_Config::open(*encoder_, device, owner_);
}

void Quellen_Page::Einstellungen_Click() {
    open_recording_mixer();
}

void Quellen_Page::Durchsuchen_Datei_Click() {
    // The filter lists wmv, mpg, avi and mpeg files. Without a result, the path stays as it was.
    const std::optional<QString> file = dialogs().open_file(
        QString(), dateiPfad_->text(), QStringLiteral("Audio/Video (*.wmv *.mpg *.avi *.mpeg)"));
    if (file) dateiPfad_->setText(*file);
}
