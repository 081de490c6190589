// The configuration window's work: load, Laden, Speichern, the profile list and figures,
// and the behaviour of its controls.

#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_visibility.h"
#include "controls/ui/window_parts.h"
#include "core/busy_pointer.h"
#include "core/dialogs.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/ui/child_window.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_placement.h"
#include "filters/filter_class.h"
#include "platform/media/device_catalog.h"
#include "webcam/encoder_class.h"
#include "webcam/recording_mixer.h"
#include "webcam/ui/encoder_windows.h"
#include "webcam/ui/profil_config.h"
#include "webcam/ui/tavi_config.h"
#include "webcam/ui/treiber_config.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <cmath>

namespace {

// Device name for no device. Speichern unchecks a box whose device is "None" and stores "None" as
// the driver of a box that is off.
const QString kNone = QStringLiteral("None");
const QString kLogSource = QStringLiteral("Tavi");
// Text numbers passed to language_text together with the offending box text when a number does not
// parse.
constexpr int kNoPortText = 100;
constexpr int kNoSizeOrDurationText = 102;
constexpr int kNoCountText = 103;

// A whole number typed into a box; nothing when the text is none.
std::optional<qint64> whole_number(const QString& text) {
    // Trims, then parses a whole number: " 12 " gives 12, while "1.5" or empty text gives nothing.
    // Ranges are checked by the caller.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// The date and time as the overlay shows them: in the language's form, whatever the
// system's locale.
QString now_text() {
    return languages().date_time_text(QDateTime::currentDateTime());
}

} // namespace

// The check boxes use toggled, which also fires on setChecked, so applySourceChecks runs their
// click behaviour. The combos use activated, which fires only on an operator's choice, so Laden's
// fills leave them quiet.
void Tavi_Config::connectControls() {
    connect(videoCheck_, &QCheckBox::toggled, this, &Tavi_Config::Video_Check_Click);
    connect(audioCheck_, &QCheckBox::toggled, this, &Tavi_Config::Audio_Check_Click);
    connect(dateiCheck_, &QCheckBox::toggled, this, &Tavi_Config::Datei_Check_Click);
    connect(videoSource_, &QComboBox::activated, this, &Tavi_Config::cboVideoSource_Click);
    connect(audioSource_, &QComboBox::activated, this, &Tavi_Config::cboAudioSource_Click);
    connect(familyGroup_, &QButtonGroup::idClicked, this, &Tavi_Config::Profilart_Click);
    connect(profil_, &QComboBox::activated, this, &Tavi_Config::cboProfil_Click);
    connect(bearbeiten_, &QPushButton::clicked, this, &Tavi_Config::Bearbeiten_Click);
    connect(erkennen_, &QPushButton::clicked, this, &Tavi_Config::Erkennen_Click);
    connect(treibers_, &QPushButton::clicked, this, &Tavi_Config::Treibers_Click);
    connect(mixer_, &QPushButton::clicked, this, &Tavi_Config::Einstellungen_Click);
    connect(browseFile_, &QPushButton::clicked, this, &Tavi_Config::Durchsuchen_Datei_Click);
    connect(browseFolder_, &QPushButton::clicked, this, &Tavi_Config::Durchsuchen_Click);
    connect(pfad_, &QLineEdit::textChanged, this, &Tavi_Config::pfad_Change);
    // clicked does not fire on setChecked, so Laden calls autowach_check_Click itself after
    // setting the box.
    connect(autowach_, &QCheckBox::clicked, this, &Tavi_Config::autowach_check_Click);
    connect(modeGroup_, &QButtonGroup::idClicked, this, &Tavi_Config::Option_OT_Click);
    connect(fontButton_, &QPushButton::clicked, this, &Tavi_Config::btn_f_Click);
    connect(ok_, &QPushButton::clicked, this, &Tavi_Config::ok_Click);
    // Abbrechen closes, which closeEvent turns into hiding.
    connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
    connect(apply_, &QPushButton::clicked, this, &Tavi_Config::Uebernehmen_Click);
    // Changes that only make the window's edits worth applying.
    for (QCheckBox* box : {overlayCheck_, loopCheck_})
        connect(box, &QCheckBox::toggled, this, &Tavi_Config::changed);
    for (QButtonGroup* g : {colourGroup_, positionGroup_})
        connect(g, &QButtonGroup::idClicked, this, &Tavi_Config::changed);
    for (QLineEdit* box : {dateiPfad_, fileSize_, fileDuration_, wachTage_, overlayText_, port_})
        connect(box, &QLineEdit::textEdited, this, &Tavi_Config::changed);
    // textEdited does not report text set by code. textChanged also catches the path that
    // Durchsuchen_Datei_Click fills in.
    connect(dateiPfad_, &QLineEdit::textChanged, this, &Tavi_Config::changed);
    for (QLineEdit* box : desc_)
        connect(box, &QLineEdit::textEdited, this, &Tavi_Config::changed);
}

void Tavi_Config::changed() {
    if (!loading_) apply_->setEnabled(true);
}

// The optional extra page from the factory is added as the last tab before translate_window runs.
// Its load and save hooks are called at the end of Laden and Speichern.
void Tavi_Config::Form_Load(const WindowHost* main) {
    log_debug(source(), QStringLiteral("Start Form_Load"));
    if (const ConfigPageFactory& factory = config_page_factory(); factory && encoder_) {
        extra_ = factory(encoder_->WebcamName, tabs_);
        if (extra_.widget) tabs_->addTab(extra_.widget, extra_.caption);
    }
    translate_window(this);
    apply_tooltips(this);
    if (main) place_in_main_window(this, *main, designWidth(), designHeight(), 100);
    log_debug(source(), QStringLiteral("Ende Form_Load"));
}

// Returns silently without an encoder. The filter may stay null, and then Laden skips the overlay
// controls.
void Tavi_Config::init() {
    if (!encoder_) return;
    filter_ = Filter_Class::find(encoder_->WebcamName);
    const QString caption =
        languages().caption(LangCaption::T_Konfiguration) + u' ' + encoder_->WebcamName;
    setWindowTitle(caption);
    title_->setText(caption);
    Laden();
}

// ---- Laden and Speichern ---------------------------------------------------------------

bool Tavi_Config::Laden() {
    // Fills every control from the encoder and the filter with loading_ set, so none of the fills
    // enables Apply.
    Trace trace(source(), QStringLiteral("Laden"));
    if (!encoder_) {
        trace.fail(QStringLiteral("No encoder"));
        return false;
    }
    Encoder_Class& e = *encoder_;
    log_status(kLogSource, QStringLiteral("lade Encoderkonfiguration..."));
    loading_ = true;

    // indexOf gives -1 when the stored driver is not in the list, for example a device no longer
    // present, so the box then shows no selection.
    auto fill = [](QComboBox* box, const QStringList& entries, const QString& current) {
        box->clear();
        box->addItems(entries);
        box->setCurrentIndex(int(entries.indexOf(current)));
    };
    fill(videoSource_, e.Get_Videodrivers(), e.VideoDriver());
    fill(audioSource_, e.Get_Audiodrivers(), e.AudioDriver());

    // Every box runs its behaviour once, so the enabled controls follow what is stored.
    applySourceChecks({e.Encode_Video(), e.Encode_Audio(), e.Encode_Datei()});
    Video_Check_Click();
    Audio_Check_Click();
    Datei_Check_Click();
    loopCheck_->setChecked(e.Encode_Datei_Schleife());
    dateiPfad_->setText(e.DateiDriver());

    // Clamps the stored family index to 0..3, so 7 becomes 3 and -1 becomes 0.
    const int familyIndex = qBound(0, int(e.ProfilDirIndex()), 3);
    family_[size_t(familyIndex)]->setChecked(true);
    Profilart_Click(familyIndex);
    fill_Profil_Combo(familyIndex);
    // Shows the figures and description only when fill_Profil_Combo found a profile to select.
    if (profil_->currentIndex() >= 0) cboProfil_Click();

    port_->setText(QString::number(e.Pull_Port()));
    pfad_->setText(e.AudioVideoPfad());
    // Called directly because setText emits textChanged only when the text differs, and the free
    // space must be shown either way.
    pfad_Change();
    fileSize_->setText(QString::number(e.FileSize()));
    fileDuration_->setText(QString::number(e.FileDuration()));
    autowach_->setChecked(e.Autowach());
    // During loading_ the preset values in autowach_check_Click are not written, so the stored
    // figures set below stay.
    autowach_check_Click();
    wachTage_->setText(QString::number(e.Autowachtage()));

    desc_[0]->setText(e.Desc_Author());
    desc_[1]->setText(e.Desc_Copyright());
    desc_[2]->setText(e.Desc_Description());
    desc_[3]->setText(e.Desc_Title());

    // Without a filter, the overlay controls keep whatever they showed before.
    if (filter_) {
        const Filter_Class& f = *filter_;
        overlayCheck_->setChecked(f.TOactiv());
        QFont font(f.TOFontname());
        // A stored size of 0 or less gives point size 1.
        font.setPointSize(qMax<int>(1, f.TOFontsize()));
        font.setBold(f.TOFontbold());
        overlayText_->setFont(font);
        const int colour =
            overlay_colour_choice(f.TOForeColor(), f.TOBackColor(), f.TOtransparent());
        // An exclusive group does not let its checked button be unchecked. Lifting the exclusivity
        // lets every button go unchecked when the stored colours match no choice.
        colourGroup_->setExclusive(false);
        for (int i = 0; i < kOverlayColourChoices; ++i)
            colours_[size_t(i)]->setChecked(i == colour);
        colourGroup_->setExclusive(true);
        // Every non-zero stored mode shows as mode 1, the date and time.
        const int mode = f.TOMode() != 0 ? 1 : 0;
        overlayMode_[size_t(mode)]->setChecked(true);
        Option_OT_Click(mode);
        positionGroup_->setExclusive(false);
        // A stored position outside 0..3 leaves no position checked, and Speichern then keeps the
        // stored one.
        for (int i = 0; i < 4; ++i)
            positions_[size_t(i)]->setChecked(i == f.TOPosition());
        positionGroup_->setExclusive(true);
    }
    if (extra_.load) extra_.load();

    // Records the device as loaded. Speichern compares against it to reset the TV input and
    // channel.
    shownVideoDevice_ = videoSource_->currentText();
    loading_ = false;
    apply_->setEnabled(false);
    // Video_Check_Click disabled these buttons. They come back here from the stored boxes, once
    // the sources have been loaded.
    erkennen_->setEnabled(videoCheck_->isChecked());
    treibers_->setEnabled(videoCheck_->isChecked());
    bearbeiten_->setEnabled(videoCheck_->isChecked() || audioCheck_->isChecked() ||
                            dateiCheck_->isChecked());
    clear_statuspanel();
    return true;
}

// Writes the controls to the encoder and the filter, then refreshes the engine and the preview.
bool Tavi_Config::Speichern() {
    Trace trace(source(), QStringLiteral("Speichern"));
    if (!encoder_) {
        trace.fail(QStringLiteral("No encoder"));
        return false;
    }
    Encoder_Class& e = *encoder_;
    log_status(kLogSource, QStringLiteral("speichere Encoderkonfiguration..."));

    // A different video device invalidates its TV input and channel, which are reset to -1 and 0.
    if (videoSource_->currentText() != shownVideoDevice_) {
        e.setTVInput(-1);
        e.setTVKanal(0);
    }
    // Unchecking fires toggled, so the click behaviour runs before the flags below are read.
    if (audioSource_->currentText() == kNone) audioCheck_->setChecked(false);
    if (videoSource_->currentText() == kNone) videoCheck_->setChecked(false);
    e.setDesc_Author(desc_[0]->text());
    e.setDesc_Copyright(desc_[1]->text());
    e.setDesc_Description(desc_[2]->text());
    e.setDesc_Title(desc_[3]->text());
    e.setEncode_Video(videoCheck_->isChecked());
    e.setEncode_Audio(audioCheck_->isChecked());
    e.setEncode_Datei(dateiCheck_->isChecked());
    e.setEncode_Datei_Schleife(loopCheck_->isChecked());
    // A source that is off stores "None" as its driver, whatever its box shows.
    e.setVideoDriver(videoCheck_->isChecked() ? videoSource_->currentText() : kNone);
    e.setAudioDriver(audioCheck_->isChecked() ? audioSource_->currentText() : kNone);
    e.setDateiDriver(dateiPfad_->text());
    e.setProfile(profil_->currentText());

    // Numbers: a box that holds none ends the saving here (what is stored so far stays).
    const std::optional<qint64> port = whole_number(port_->text());
    // The port must be 1..65535: "0", "70000" or "abc" ends the saving, and the setters above stay
    // applied.
    if (!port || *port < 1 || *port > 65535) {
        trace.fail(language_text(kNoPortText, port_->text()));
        return false;
    }
    e.setPull_Port(qint32(*port));
    e.setAudioVideoPfad(pfad_->text());
    const std::optional<qint64> size = whole_number(fileSize_->text());
    const std::optional<qint64> duration = whole_number(fileDuration_->text());
    if (!size || !duration) {
        trace.fail(language_text(kNoSizeOrDurationText, fileSize_->text(), fileDuration_->text()));
        return false;
    }
    // Clamps to 0..INT32_MAX, so "-5" is stored as 0.
    e.setFileSize(qint32(qBound<qint64>(0, *size, qint64(INT32_MAX))));
    e.setFileDuration(qint32(qBound<qint64>(0, *duration, qint64(INT32_MAX))));
    e.setAutowach(autowach_->isChecked());
    // The day count may be fractional. It is rounded and clamped: "7.6" gives 8 and "40000" gives
    // 32767.
    const std::optional<double> count = parse_figure(wachTage_->text());
    if (!count) {
        trace.fail(language_text(kNoCountText, wachTage_->text()));
        return false;
    }
    e.setAutowachtage(qint16(qBound(0.0, std::round(*count), 32767.0)));

    // Runs after all the encoder setters, so the engine takes the new values together.
    e.Refresh_Video();
    e.Refresh_Audio();
    e.Refresh_Datei();
    e.Refresh_Profil();
    e.Refresh_Desc();
    // With no family checked, checkedId is -1 and 0 is stored.
    e.setProfilDirIndex(qint16(qMax(0, familyGroup_->checkedId())));

    if (filter_) {
        Filter_Class& f = *filter_;
        // Position, colours and free text are written only when there is a choice, so an unchecked
        // group keeps the stored value.
        if (positionGroup_->checkedId() >= 0) f.setTOPosition(qint16(positionGroup_->checkedId()));
        f.setTOactiv(overlayCheck_->isChecked());
        const QFont font = overlayText_->font();
        f.setTOFontname(font.family());
        // lround rounds halves away from zero, so 10.5 pt is stored as 11.
        f.setTOFontsize(qint16(std::lround(font.pointSizeF())));
        f.setTOFontbold(font.bold());
        // The back colour is set only when the choice carries one.
        if (const int choice = colourGroup_->checkedId(); choice >= 0) {
            const OverlayColours c = overlay_colours(choice);
            f.setTOForeColor(c.fore);
            if (c.back) f.setTOBackColor(*c.back);
            f.setTOtransparent(c.transparent);
        }
        const bool dateTime = overlayMode_[1]->isChecked();
        f.setTOMode(dateTime ? 1 : 0);
        // In date/time mode the box shows the current time, so the stored free text is left as it
        // is.
        if (!dateTime) f.setTOfreeText(overlayText_->text());
        f.TOsave();
    }
    // A failing extra page ends the saving after the filter has already been saved.
    if (extra_.save && !extra_.save()) {
        trace.fail(QStringLiteral("Page '%1' not saved").arg(extra_.caption));
        return false;
    }

    EncoderDialogOpeners& openers = encoder_dialog_openers();
    if (e.Encode_Video()) {
        if (openers.make_preview) openers.make_preview(e, nullptr);
    } else if (openers.close_preview) {
        openers.close_preview(e);
    }
    clear_statuspanel();
    return true;
}

// Re-entered from the click behaviours through after_source_click. The recursion ends because
// setChecked with an unchanged state emits nothing.
void Tavi_Config::applySourceChecks(const SourceChecks& wanted) {
    // setChecked runs a box's behaviour only when its state changes; in the order of the
    // boxes, so a checked file source wins over stored devices.
    videoCheck_->setChecked(wanted.video);
    audioCheck_->setChecked(wanted.audio);
    dateiCheck_->setChecked(wanted.datei);
}

// ---- Profiles --------------------------------------------------------------------------

void Tavi_Config::fill_Profil_Combo(int familyIndex) {
    // Takes the index before clearing. Signals are blocked so the refill does not run
    // cboProfil_Click. descriptions_ stays index-aligned with the box.
    Trace trace(source(), QStringLiteral("fill_Profil_Combo"));
    const int remembered = qMax(0, profil_->currentIndex());
    const QSignalBlocker block(profil_);
    profil_->clear();
    descriptions_.clear();
    // Without an encoder the box is left empty.
    if (!encoder_) return;
    const QList<QPair<QString, QString>> profiles = encoder_->Get_Profiles(familyIndex);
    for (const auto& [name, description] : profiles) {
        profil_->addItem(name);
        descriptions_ << description;
    }
    // Selects the item equal to the encoder's profile; with duplicates the last one wins. When
    // none matches, the previous index is used only when it is below count()-1.
    profil_->setCurrentIndex(-1);
    for (int i = 0; i < profil_->count(); ++i)
        if (profil_->itemText(i) == encoder_->Profile()) profil_->setCurrentIndex(i);
    if (profil_->currentIndex() < 0 && remembered < profil_->count() - 1)
        profil_->setCurrentIndex(remembered);
}

void Tavi_Config::show_profile_figures() {
    // Blanks every figure when there is no encoder or no selected profile.
    auto clear = [this] {
        for (mycaptions* f : videoInfos_)
            f->setText(QString());
        for (mycaptions* f : audioInfos_)
            f->setText(QString());
        bitrateMode_->setText(QString());
        encoderInfos_->setText(QString());
    };
    if (!encoder_ || profil_->currentIndex() < 0) {
        clear();
        return;
    }
    const ProfileInfo info = encoder_->get_profil_values(profil_->currentText());
    videoInfos_[0]->setText(info.VideoCodec);
    videoInfos_[1]->setText(info.VideoBitrate);
    // A width of "0" or empty shows language text 56; otherwise it shows width and height, for
    // example "640 x 480".
    videoInfos_[2]->setText(info.VideoWidth == QStringLiteral("0") || info.VideoWidth.isEmpty()
                                ? languages().text(56)
                                : info.VideoWidth + QStringLiteral(" x ") + info.VideoHeight);
    videoInfos_[3]->setText(info.VideoFPS);
    videoInfos_[4]->setText(info.VideoQuality);
    videoInfos_[5]->setText(info.VideoSharpness);
    videoInfos_[6]->setText(info.VideoBuffer);
    bitrateMode_->setText(info.BitrateMode);
    audioInfos_[0]->setText(info.AudioCodec);
    audioInfos_[1]->setText(info.AudioBitrate);
    audioInfos_[2]->setText(info.AudioFormat);
    encoderInfos_->setText(info.TotalBitrate);
}

// ---- Control behaviour -----------------------------------------------------------------

void Tavi_Config::Video_Check_Click() {
    // The driver, optimise and edit buttons go off even when the box goes on; Laden brings them
    // back. Only switching a source on asks after_source_click which other boxes must change.
    const bool on = videoCheck_->isChecked();
    videoSource_->setEnabled(on);
    erkennen_->setEnabled(false);
    treibers_->setEnabled(false);
    bearbeiten_->setEnabled(false);
    if (on)
        applySourceChecks(after_source_click(
            {on, audioCheck_->isChecked(), dateiCheck_->isChecked()}, SourceBox::Video));
    changed();
}

// The mixer button follows the audio box.
void Tavi_Config::Audio_Check_Click() {
    const bool on = audioCheck_->isChecked();
    audioSource_->setEnabled(on);
    mixer_->setEnabled(on);
    if (on)
        applySourceChecks(after_source_click(
            {videoCheck_->isChecked(), on, dateiCheck_->isChecked()}, SourceBox::Audio));
    changed();
    bearbeiten_->setEnabled(false);
}

// The loop box, path and browse button follow the file box.
void Tavi_Config::Datei_Check_Click() {
    const bool on = dateiCheck_->isChecked();
    loopCheck_->setEnabled(on);
    dateiPfad_->setEnabled(on);
    browseFile_->setEnabled(on);
    if (on)
        applySourceChecks(after_source_click(
            {videoCheck_->isChecked(), audioCheck_->isChecked(), on}, SourceBox::Datei));
    changed();
}

// Another video device disables the device buttons and editing until Laden runs again.
void Tavi_Config::cboVideoSource_Click() {
    changed();
    erkennen_->setEnabled(false);
    treibers_->setEnabled(false);
    bearbeiten_->setEnabled(false);
}

void Tavi_Config::cboAudioSource_Click() {
    changed();
    bearbeiten_->setEnabled(false);
}

// Refills the list for the chosen family and selects the first profile when none matched. The
// caption shows that profile's description, or the encoder's reason when the family has no
// profiles.
void Tavi_Config::Profilart_Click(int familyIndex) {
    BusyPointer busy;
    fill_Profil_Combo(familyIndex);
    if (profil_->currentIndex() < 0 && profil_->count() > 0) profil_->setCurrentIndex(0);
    show_profile_figures();
    if (profil_->currentIndex() >= 0 && profil_->currentIndex() < descriptions_.size())
        profCaption_->setText(descriptions_.at(profil_->currentIndex()));
    else if (profil_->count() == 0 && encoder_)
        profCaption_->setText(encoder_->empty_family_reason(familyIndex)); // why it is empty
    else
        profCaption_->clear();
    changed();
}

// An index outside descriptions_ leaves the figures and caption as they were.
void Tavi_Config::cboProfil_Click() {
    BusyPointer busy;
    const int i = profil_->currentIndex();
    if (i >= 0 && i < descriptions_.size()) {
        show_profile_figures();
        profCaption_->setText(descriptions_.at(i));
    }
    changed();
}

// The figures are read again after Profil_Config::open returns.
void Tavi_Config::Bearbeiten_Click() {
    if (!encoder_) return;
    Profil_Config::open(*encoder_, profil_->currentText(), this);
    show_profile_figures();
}

// The encoder is checked again after the dialog, because the QPointer can go null in the meantime.
// Apply is enabled only when the optimisation value changed.
void Tavi_Config::Erkennen_Click() {
    if (!encoder_) return;
    EncoderDialogOpeners& openers = encoder_dialog_openers();
    if (!openers.optimisation) return;
    const qint16 before = encoder_->Optimization();
    {
        BusyPointer busy;
        openers.optimisation(*encoder_, videoSource_->currentText() + QStringLiteral(" - "));
    }
    if (encoder_ && encoder_->Optimization() != before) apply_->setEnabled(true);
}

// Opens no driver window for an empty device, the default device, screen capture or "None". While
// the video state is "PREPARE", it warns instead.
void Tavi_Config::Treibers_Click() {
    if (!encoder_) return;
    BusyPointer busy;
    const QString device = videoSource_->currentText();
    if (device.isEmpty() || device == QStringLiteral("Default_Video_Device") ||
        device == media::devices::ScreenCapture || device == kNone)
        return;
    if (encoder_->GetStates().VideoState == QStringLiteral("PREPARE")) {
        dialogs().message(languages().text(16), QStringLiteral("Tavi"), MsgIcon::Warning);
        return;
    }
    Treiber_Config::open(*encoder_, device, this);
}

void Tavi_Config::Einstellungen_Click() {
    open_recording_mixer();
}

// A cancelled dialog gives nothing, and the path stays unchanged.
void Tavi_Config::Durchsuchen_Datei_Click() {
    const std::optional<QString> file = dialogs().open_file(
        QString(), dateiPfad_->text(), QStringLiteral("Audio/Video (*.wmv *.mpg *.avi *.mpeg)"));
    if (file) dateiPfad_->setText(*file);
}

// Only an existing folder is taken, with its path cleaned: "C:/a/../b/" becomes "C:/b".
void Tavi_Config::Durchsuchen_Click() {
    Trace trace(objectName(), QStringLiteral("Durchsuchen_Click"));
    const std::optional<QString> folder = dialogs().folder(QString(), pfad_->text());
    if (folder && QFileInfo(*folder).isDir()) pfad_->setText(QDir::cleanPath(*folder));
}

// Recomputes the free space for each change of the path text.
void Tavi_Config::pfad_Change() {
    speicherplatz_->setText(QString::number(free_space_kb(pfad_->text())) +
                            QStringLiteral(" KBytes"));
    changed();
}

// Only when the operator switches this on outside Laden, and the encoder has it off, are the size,
// duration and days preset to 1000000, 86400 and 7.
void Tavi_Config::autowach_check_Click() {
    const bool on = autowach_->isChecked();
    wachTage_->setEnabled(on);
    label3_->setEnabled(on);
    wachUnit_->setEnabled(on);
    if (on && !loading_ && encoder_ && !encoder_->Autowach()) {
        fileSize_->setText(QStringLiteral("1000000"));
        fileDuration_->setText(QStringLiteral("86400"));
        wachTage_->setText(QStringLiteral("7"));
    }
    changed();
}

// Mode 1 shows the current date and time, read-only. Mode 0 restores the filter's stored free
// text, not the text last typed.
void Tavi_Config::Option_OT_Click(int mode) {
    if (mode == 1) {
        overlayText_->setText(now_text());
        overlayText_->setEnabled(false);
    } else {
        overlayText_->setText(filter_ ? filter_->TOfreeText() : QString());
        overlayText_->setEnabled(true);
    }
    changed();
}

// Only family, size and boldness come from the dialog; the box's other font attributes stay.
void Tavi_Config::btn_f_Click() {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, overlayText_->font(), this);
    if (!ok) return;
    QFont chosen = overlayText_->font();
    chosen.setFamily(font.family());
    chosen.setPointSizeF(font.pointSizeF());
    chosen.setBold(font.bold());
    overlayText_->setFont(chosen);
    changed();
}

// On failure the window stays open with its Error line, so the operator can correct the entry.
void Tavi_Config::ok_Click() {
    if (!Speichern()) return; // stays open with its Error line, the operator can correct
    close();
}

// Laden runs whatever Speichern returned, so the controls then show what the encoder holds, and
// Apply is disabled again.
void Tavi_Config::Uebernehmen_Click() {
    BusyPointer busy;
    Speichern();
    Laden();
}
