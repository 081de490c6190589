/*
 * Builds the profile tab: four family radio buttons, a profile list for the chosen family, a
 * description box, and read-only video and audio figure fields. Choosing a family refills the list
 * through fill_Profil_Combo from the encoder's Get_Profiles and shows the selected profile's
 * figures from get_profil_values. descriptions_ runs parallel to the list items. laden selects the
 * encoder's stored family and profile, while speichern and storeFamily write the profile and the
 * family back separately. Bearbeiten opens the profile editor and re-reads the figures once it
 * closes.
 */
#include "webcam/ui/profile_page.h"

#include "core/busy_pointer.h"
#include "core/languages.h"
#include "core/logs.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_sources.h"
#include "webcam/ui/config_controls.h"
#include "webcam/ui/profil_config.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace config_controls;

Profile_Page::Profile_Page(Encoder_Class& encoder, QWidget* owner, QWidget* parent)
    : QWidget(parent), encoder_(&encoder), owner_(owner) {
    set_control(this, QStringLiteral("Frame_Configs"), 2);
    buildControls();
    // idClicked passes the button id, which buildControls sets to the family index 0 to 3.
    connect(familyGroup_, &QButtonGroup::idClicked, this, &Profile_Page::Profilart_Click);
    // activated fires only for picks made by the user, so filling the list from code does not
    // reach cboProfil_Click.
    connect(profil_, &QComboBox::activated, this, &Profile_Page::cboProfil_Click);
    connect(bearbeiten_, &QPushButton::clicked, this, &Profile_Page::Bearbeiten_Click);
}

void Profile_Page::buildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    profil_ = named(new QComboBox(this), QStringLiteral("cboProfil"));
    profil_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    profil_->setMinimumContentsLength(20);
    top->addWidget(profil_, 1);
    bearbeiten_ = button(this, QStringLiteral("Bearbeiten"), QStringLiteral("Bearbeiten"));
    bearbeiten_->setMinimumWidth(110);
    top->addWidget(bearbeiten_);
    layout->addLayout(top);

    auto* families = new QHBoxLayout;
    familyGroup_ = new QButtonGroup(this);
    const char* const kFamilies[] = {"Mpeg4", " Wmv7", " Wmv8", " Wmv9"};
    // Button id i equals the family index stored as ProfilDirIndex.
    for (int i = 0; i < 4; ++i) {
        family_[size_t(i)] = named(new QRadioButton(QString::fromLatin1(kFamilies[i]), this),
                                   QStringLiteral("Profilart"), i);
        familyGroup_->addButton(family_[size_t(i)], i);
        families->addWidget(family_[size_t(i)]);
    }
    families->addStretch(1);
    layout->addLayout(families);

    QGroupBox* desc =
        group(this, QStringLiteral("Frame_Beschreibung"), QStringLiteral("Beschreibung"));
    auto* dl = new QGridLayout(desc);
    encoderInfos_ =
        field(desc, QStringLiteral("EncoderInfos"), -1, QStringLiteral("Gesamt Bitrate:"));
    bitrateMode_ = field(desc, QStringLiteral("BitrateMode"), -1, QStringLiteral("Bitrate Mode:"));
    profCaption_ = named(new QLabel(desc), QStringLiteral("lbl_Prof_Caption"));
    profCaption_->setWordWrap(true);
    profCaption_->setMinimumHeight(2 * profCaption_->fontMetrics().height());
    // Prozent_Text is the value's share of a field's width.
    encoderInfos_->setProzent_Text(50);
    bitrateMode_->setProzent_Text(58);
    dl->addWidget(encoderInfos_, 0, 0);
    dl->addWidget(bitrateMode_, 0, 1);
    dl->addWidget(profCaption_, 1, 0, 1, 2);
    layout->addWidget(desc);

    auto* outputs = new QHBoxLayout;
    outputs->setSpacing(4);
    QGroupBox* video =
        group(this, QStringLiteral("Frame_Videoausgang"), QStringLiteral("Videoausgang"));
    auto* vl = new QVBoxLayout(video);
    vl->setContentsMargins(4, 4, 4, 4);
    const char* const kVideo[] = {"Codec:",       "Bitrate:",     "Bildgrösse:", "Framerate:",
                                  "Compression:", "Bildschärfe:", "Buffer:"};
    for (int i = 0; i < 7; ++i) {
        videoInfos_[size_t(i)] =
            field(video, QStringLiteral("VideoInfos"), i, QString::fromUtf8(kVideo[i]), 62);
        vl->addWidget(videoInfos_[size_t(i)]);
    }
    vl->addStretch(1);
    QGroupBox* audio =
        group(this, QStringLiteral("Frame_Audioausgang"), QStringLiteral("Audioausgang"));
    auto* al = new QVBoxLayout(audio);
    al->setContentsMargins(4, 4, 4, 4);
    const char* const kAudio[] = {"Codec:", "Bitrate:", "Format:"};
    for (int i = 0; i < 3; ++i) {
        audioInfos_[size_t(i)] =
            field(audio, QStringLiteral("AudioInfos"), i, QString::fromLatin1(kAudio[i]), 73);
        al->addWidget(audioInfos_[size_t(i)]);
    }
    al->addStretch(1);
    // Stretch factors 6:5 give the video box a little more width than the audio box.
    outputs->addWidget(video, 6);
    outputs->addWidget(audio, 5);
    layout->addLayout(outputs, 1);
}

void Profile_Page::laden() {
    if (!encoder_) return;
    // A stored index outside 0 to 3 is clamped, so 7 selects Wmv9 and -1 selects Mpeg4.
    const int familyIndex = qBound(0, int(encoder_->ProfilDirIndex()), 3);
    // setChecked does not emit idClicked, so the family handling is called directly next.
    family_[size_t(familyIndex)]->setChecked(true);
    Profilart_Click(familyIndex);
    fill_Profil_Combo(familyIndex);
    // Shows the figures and description of the profile that fill_Profil_Combo selected.
    if (profil_->currentIndex() >= 0) cboProfil_Click();
}

void Profile_Page::speichern() {
    if (encoder_) encoder_->setProfile(profil_->currentText());
}

void Profile_Page::storeFamily() {
    // checkedId is -1 when no family is checked, and that case stores family 0.
    if (encoder_) encoder_->setProfilDirIndex(qint16(qMax(0, familyGroup_->checkedId())));
}

void Profile_Page::fill_Profil_Combo(int familyIndex) {
    Trace trace(owner_->windowTitle(), QStringLiteral("fill_Profil_Combo"));
    // The selection from before the clear serves as a fallback when the stored profile is not in
    // the new list.
    const int remembered = qMax(0, profil_->currentIndex());
    // Blocks the list's signals while it is rebuilt.
    const QSignalBlocker block(profil_);
    profil_->clear();
    descriptions_.clear();
    // Without an encoder, both the list and descriptions_ stay empty.
    if (!encoder_) return;
    const QList<QPair<QString, QString>> profiles = encoder_->sources().Get_Profiles(familyIndex);
    for (const auto& [name, description] : profiles) {
        profil_->addItem(name);
        // descriptions_[i] belongs to item i. Profilart_Click and cboProfil_Click index it with
        // the current index.
        descriptions_ << description;
    }
    profil_->setCurrentIndex(-1);
    for (int i = 0; i < profil_->count(); ++i)
        if (profil_->itemText(i) == encoder_->Profile()) profil_->setCurrentIndex(i);
    if (profil_->currentIndex() < 0 && remembered < profil_->count() - 1)
        profil_->setCurrentIndex(remembered);
}

void Profile_Page::show_profile_figures() {
    auto clear = [this] {
        for (mycaptions* f : videoInfos_)
            f->setText(QString());
        for (mycaptions* f : audioInfos_)
            f->setText(QString());
        bitrateMode_->setText(QString());
        encoderInfos_->setText(QString());
    };
    // With no encoder or no selection, every field is blanked.
    if (!encoder_ || profil_->currentIndex() < 0) {
        clear();
        return;
    }
    const ProfileInfo info = encoder_->sources().get_profil_values(profil_->currentText());
    videoInfos_[0]->setText(info.VideoCodec);
    videoInfos_[1]->setText(info.VideoBitrate);
    // A width of "0" or an empty width shows a language text instead of a size; a width of "320"
    // with height "240" shows "320 x 240".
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

void Profile_Page::Profilart_Click(int familyIndex) {
    // BusyPointer lives until the end of the method, so it covers the profile lookups.
    BusyPointer busy;
    fill_Profil_Combo(familyIndex);
    // After a family change a profile is always selected when any is listed, which
    // fill_Profil_Combo alone does not ensure.
    if (profil_->currentIndex() < 0 && profil_->count() > 0) profil_->setCurrentIndex(0);
    show_profile_figures();
    // The description comes from the parallel list. An empty family shows the reason the sources
    // give instead.
    if (profil_->currentIndex() >= 0 && profil_->currentIndex() < descriptions_.size())
        profCaption_->setText(descriptions_.at(profil_->currentIndex()));
    else if (profil_->count() == 0 && encoder_)
        profCaption_->setText(
            encoder_->sources().empty_family_reason(familyIndex)); // why it is empty
    else
        profCaption_->clear();
    emit changed();
}

void Profile_Page::cboProfil_Click() {
    BusyPointer busy;
    const int i = profil_->currentIndex();
    // A selection outside descriptions_ leaves the figures and caption unchanged, but a change is
    // still reported.
    if (i >= 0 && i < descriptions_.size()) {
        show_profile_figures();
        profCaption_->setText(descriptions_.at(i));
    }
    emit changed();
}

void Profile_Page::Bearbeiten_Click() {
    if (!encoder_) return;
    // The editor is modal and returns when it closes, so the figures shown next are read after any
    // save.
    Profil_Config::open(*encoder_, profil_->currentText(), owner_);
    show_profile_figures();
}
