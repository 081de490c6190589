// The configuration window's controls, their layout and the window's load and close.

#include "webcam/ui/tavi_config.h"

#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/window_parts.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "webcam/encoder_class.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kWindowName = QStringLiteral("Tavi_Config");
const QString kDesignCaption = QStringLiteral("Konfiguration");
// 300 twips wider than the first design: the seventh tab ("Weiterleitung") shows beside
// the other six without scroll arrows.
constexpr int kDesignWidth = 8775;
constexpr int kDesignHeight = 7455;

template <typename T> T* named(T* control, const QString& name, int index = -1) {
    set_control(control, name, index);
    return control;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, int index = -1) {
    return named(new QPushButton(text, parent), name, index);
}

QGroupBox* group(QWidget* parent, const QString& name, const QString& title) {
    return named(new QGroupBox(title, parent), name);
}

mycaptions* field(QWidget* parent, const QString& name, int index, const QString& caption,
                  int percent = 45) {
    auto* f = named(new mycaptions(parent), name, index);
    f->setCaption(caption);
    f->setText(QString());
    f->setLocked(true);
    f->setProzent_Text(percent);
    f->setMinimumHeight(f->fontMetrics().height() + 8);
    f->setMinimumWidth(160);
    return f;
}

Tip* tip(QWidget* parent, int index, const QString& text, bool warning = false) {
    Tip* t = make_tip(parent, QStringLiteral("Tipp"), index, text);
    if (warning) {
        t->setFillColor(QColor(0xFF, 0xC0, 0xC0));
    }
    t->setMinimumHeight(3 * t->fontMetrics().height() + 12);
    return t;
}

QWidget* page(QTabWidget* tabs, int index) {
    auto* w = named(new QWidget(tabs), QStringLiteral("Frame_Configs"), index);
    return w;
}

} // namespace

int Tavi_Config::designWidth() {
    return kDesignWidth + themed_frame().width;
}
int Tavi_Config::designHeight() {
    return kDesignHeight + themed_frame().height;
}

Tavi_Config::Tavi_Config(Encoder_Class& encoder, QWidget* parent)
    : QWidget(parent), encoder_(&encoder) {
    setObjectName(kWindowName);
    setWindowTitle(kDesignCaption);
    buildControls();
    connectControls();
    resize_to_design(this, designWidth(), designHeight());
}

Tavi_Config::~Tavi_Config() = default;

void Tavi_Config::buildControls() {
    auto* layout = new QVBoxLayout(this);
    title_ = named(new QLabel(kDesignCaption, this), QStringLiteral("Menuleiste"), 1);
    set_heading_font(title_);
    layout->addWidget(title_);

    tabs_ = named(new QTabWidget(this), QStringLiteral("SSTab2"));
    tabs_->addTab(buildSources(), QStringLiteral("Quellen"));
    tabs_->addTab(buildProfiles(), QStringLiteral("Profile"));
    tabs_->addTab(buildPort(), QStringLiteral("Port"));
    tabs_->addTab(buildOverlay(), QStringLiteral("Overlay"));
    tabs_->addTab(buildRecordings(), QStringLiteral("Aufzeichnungen"));
    tabs_->addTab(buildInternals(), QStringLiteral("Internes"));
    layout->addWidget(tabs_, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    ok_ = button(this, QStringLiteral("ok"), QStringLiteral("OK"));
    ok_->setDefault(true);
    cancel_ = button(this, QStringLiteral("Abbrechen"), QStringLiteral("Abbrechen"));
    apply_ = button(this, QStringLiteral("Uebernehmen"), QStringLiteral("Übernehmen"));
    apply_->setEnabled(false);
    for (QPushButton* b : {ok_, cancel_, apply_}) {
        b->setMinimumWidth(110);
        row->addWidget(b);
    }
    layout->addLayout(row);
    bind_default_and_cancel(this, ok_, cancel_);
}

QWidget* Tavi_Config::buildSources() {
    QWidget* w = page(tabs_, 0);
    auto* grid = new QGridLayout(w);
    videoCheck_ = named(new QCheckBox(QStringLiteral("Videoquelle aktivieren"), w),
                        QStringLiteral("Video_Check"));
    videoSource_ = named(new QComboBox(w), QStringLiteral("cboVideoSource"));
    treibers_ = button(w, QStringLiteral("Treibers"), QStringLiteral("Einstellungen"));
    erkennen_ = button(w, QStringLiteral("Erkennen"), QStringLiteral("Optimieren"));
    grid->addWidget(videoCheck_, 0, 0, 1, 3);
    grid->addWidget(videoSource_, 1, 0);
    grid->addWidget(treibers_, 1, 1);
    grid->addWidget(erkennen_, 1, 2);

    audioCheck_ = named(new QCheckBox(QStringLiteral("Audioquelle aktivieren"), w),
                        QStringLiteral("Audio_Check"));
    audioSource_ = named(new QComboBox(w), QStringLiteral("cboAudioSource"));
    mixer_ = button(w, QStringLiteral("Einstellungen"), QStringLiteral("Einstellungen"));
    grid->addWidget(audioCheck_, 2, 0, 1, 3);
    grid->addWidget(audioSource_, 3, 0);
    grid->addWidget(mixer_, 3, 1);

    dateiCheck_ = named(new QCheckBox(QStringLiteral("Dateiquelle aktivieren"), w),
                        QStringLiteral("Datei_Check"));
    dateiPfad_ = named(new QLineEdit(w), QStringLiteral("DateiPfad"));
    dateiPfad_->setReadOnly(true);
    browseFile_ = button(w, QStringLiteral("Durchsuchen_Datei"), QStringLiteral("Durchsuchen..."));
    loopCheck_ = named(new QCheckBox(QStringLiteral("Datei in Schleife senden"), w),
                       QStringLiteral("Check_Schleife"));
    dateidauer_ = field(w, QStringLiteral("Dateidauer"), -1, QStringLiteral("Abspieldauer: "));
    dateigroesse_ = field(w, QStringLiteral("Dateigroesse"), -1, QStringLiteral("Dateigroesse: "));
    grid->addWidget(dateiCheck_, 4, 0, 1, 3);
    grid->addWidget(dateiPfad_, 5, 0);
    grid->addWidget(browseFile_, 5, 1, 1, 2);
    grid->addWidget(loopCheck_, 6, 0, 1, 3);
    grid->addWidget(dateidauer_, 7, 0);
    grid->addWidget(dateigroesse_, 8, 0);
    tips_ << tip(w, 0,
                 QStringLiteral("Wählen Sie die Geräte für Video und Audio oder eine Datei, "
                                "die gesendet werden soll. Eine Dateiquelle ersetzt beide "
                                "Geräte."));
    grid->addWidget(tips_.back(), 9, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(10, 1);
    for (QPushButton* b : {treibers_, erkennen_, mixer_, browseFile_})
        b->setMinimumWidth(120);
    return w;
}

QWidget* Tavi_Config::buildProfiles() {
    QWidget* w = page(tabs_, 2);
    auto* layout = new QVBoxLayout(w);
    auto* top = new QHBoxLayout;
    profil_ = named(new QComboBox(w), QStringLiteral("cboProfil"));
    profil_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    profil_->setMinimumContentsLength(20);
    top->addWidget(profil_, 1);
    bearbeiten_ = button(w, QStringLiteral("Bearbeiten"), QStringLiteral("Bearbeiten"));
    bearbeiten_->setMinimumWidth(110);
    top->addWidget(bearbeiten_);
    layout->addLayout(top);

    auto* families = new QHBoxLayout;
    familyGroup_ = new QButtonGroup(w);
    const char* const kFamilies[] = {"Mpeg4", " Wmv7", " Wmv8", " Wmv9"};
    for (int i = 0; i < 4; ++i) {
        family_[size_t(i)] = named(new QRadioButton(QString::fromLatin1(kFamilies[i]), w),
                                   QStringLiteral("Profilart"), i);
        familyGroup_->addButton(family_[size_t(i)], i);
        families->addWidget(family_[size_t(i)]);
    }
    families->addStretch(1);
    layout->addLayout(families);

    QGroupBox* desc =
        group(w, QStringLiteral("Frame_Beschreibung"), QStringLiteral("Beschreibung"));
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
        group(w, QStringLiteral("Frame_Videoausgang"), QStringLiteral("Videoausgang"));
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
        group(w, QStringLiteral("Frame_Audioausgang"), QStringLiteral("Audioausgang"));
    auto* al = new QVBoxLayout(audio);
    al->setContentsMargins(4, 4, 4, 4);
    const char* const kAudio[] = {"Codec:", "Bitrate:", "Format:"};
    for (int i = 0; i < 3; ++i) {
        audioInfos_[size_t(i)] =
            field(audio, QStringLiteral("AudioInfos"), i, QString::fromLatin1(kAudio[i]), 73);
        al->addWidget(audioInfos_[size_t(i)]);
    }
    al->addStretch(1);
    outputs->addWidget(video, 6);
    outputs->addWidget(audio, 5);
    layout->addLayout(outputs, 1);
    return w;
}

QWidget* Tavi_Config::buildPort() {
    QWidget* w = page(tabs_, 3);
    auto* grid = new QGridLayout(w);
    grid->addWidget(
        named(new QLabel(QStringLiteral("Encoder Port:"), w), QStringLiteral("Label_Port")), 0, 0);
    port_ = named(new QLineEdit(w), QStringLiteral("Network_txt"), 3);
    port_->setMaximumWidth(120);
    grid->addWidget(port_, 0, 1);
    tips_ << tip(
        w, 5,
        QStringLiteral("Jeder Encoder benötigt einen freien Port zum senden der Audio und Video "
                       "Informationen. Sie dürfen einen Port nicht 2 mal vergeben oder einen "
                       "Port angeben, der bereits verwendet wird. (z.B.: durch den Chat oder "
                       "einen anderen Encoder oder durch eine andere Software)"));
    tips_.back()->setMinimumHeight(5 * tips_.back()->fontMetrics().height() + 12);
    grid->addWidget(tips_.back(), 1, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    return w;
}

QWidget* Tavi_Config::buildOverlay() {
    QWidget* w = page(tabs_, 1);
    auto* layout = new QVBoxLayout(w);
    overlayCheck_ = named(new QCheckBox(QStringLiteral("Overlay Text aktivieren"), w),
                          QStringLiteral("Check_OT_aktiv"));
    layout->addWidget(overlayCheck_);

    QGroupBox* text = group(w, QStringLiteral("Frame_Text"), QStringLiteral("Text"));
    auto* tl = new QGridLayout(text);
    modeGroup_ = new QButtonGroup(text);
    overlayMode_[1] = named(new QRadioButton(QStringLiteral("Datum / Zeit"), text),
                            QStringLiteral("Option_OT"), 1);
    overlayMode_[0] = named(new QRadioButton(QStringLiteral("freier Text"), text),
                            QStringLiteral("Option_OT"), 0);
    modeGroup_->addButton(overlayMode_[0], 0);
    modeGroup_->addButton(overlayMode_[1], 1);
    overlayText_ = named(new QLineEdit(text), QStringLiteral("Text_OT"));
    fontButton_ = button(text, QStringLiteral("btn_f"), QStringLiteral("Fonts"));
    tl->addWidget(overlayMode_[1], 0, 0);
    tl->addWidget(overlayMode_[0], 0, 1);
    tl->addWidget(overlayText_, 1, 0, 1, 2);
    tl->addWidget(fontButton_, 1, 2);
    tl->setColumnStretch(1, 1);
    layout->addWidget(text);

    auto* lower = new QHBoxLayout;
    QGroupBox* colours = group(w, QStringLiteral("Frame_Farben"),
                               QStringLiteral("Vordergrundfarbe / Hintergrundfarbe"));
    auto* cl = new QVBoxLayout(colours);
    colourGroup_ = new QButtonGroup(colours);
    const char* const kColours[] = {" white / black", " black / white", " white / none",
                                    " black / none"};
    // Sample of each choice: the text in its colours (none: the frame's background).
    const char* const kSamples[] = {"color:white;background:black", "color:black;background:white",
                                    "color:white;background:#808080", "color:black"};
    for (int i = 0; i < 4; ++i) {
        auto* row = new QHBoxLayout;
        colours_[size_t(i)] = named(new QRadioButton(QString::fromLatin1(kColours[i]), colours),
                                    QStringLiteral("colors"), i);
        colourGroup_->addButton(colours_[size_t(i)], i);
        auto* sample =
            named(new QLabel(QStringLiteral(" Tavi "), colours), QStringLiteral("Label_Farbe"), i);
        sample->setStyleSheet(QString::fromLatin1(kSamples[i]));
        row->addWidget(colours_[size_t(i)], 1);
        row->addWidget(sample);
        cl->addLayout(row);
    }
    QGroupBox* position = group(w, QStringLiteral("Frame_Position"), QStringLiteral("Position"));
    auto* pl = new QGridLayout(position);
    positionGroup_ = new QButtonGroup(position);
    const char* const kPositions[] = {"upper left", "oben rechts", "down right", "unten links"};
    // Placed where they stand for: upper row left and right, lower row left and right.
    const int rows[] = {0, 0, 1, 1};
    const int columns[] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
        positions_[size_t(i)] =
            named(new QRadioButton(QString::fromLatin1(kPositions[i]), position),
                  QStringLiteral("position"), i);
        positionGroup_->addButton(positions_[size_t(i)], i);
        pl->addWidget(positions_[size_t(i)], rows[i], columns[i]);
    }
    lower->addWidget(colours, 1);
    lower->addWidget(position, 1);
    layout->addLayout(lower);
    layout->addStretch(1);
    return w;
}

QWidget* Tavi_Config::buildRecordings() {
    QWidget* w = page(tabs_, 4);
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(named(new QLabel(QStringLiteral("Verzeichniss für Video/Audio Files:"), w),
                            QStringLiteral("Label_Pfad")));
    auto* folderRow = new QHBoxLayout;
    pfad_ = named(new QLineEdit(w), QStringLiteral("pfad"), 0);
    pfad_->setReadOnly(true);
    browseFolder_ = button(w, QStringLiteral("Durchsuchen"), QStringLiteral("Durchsuchen..."), 0);
    browseFolder_->setMinimumWidth(120);
    folderRow->addWidget(pfad_, 1);
    folderRow->addWidget(browseFolder_);
    layout->addLayout(folderRow);
    auto* spaceRow = new QHBoxLayout;
    spaceRow->addWidget(named(new QLabel(QStringLiteral("freier Speicherplatz:"), w),
                              QStringLiteral("Label_Speicherplatz")));
    speicherplatz_ = named(new QLabel(w), QStringLiteral("speicherplatz"));
    spaceRow->addWidget(speicherplatz_, 1);
    layout->addLayout(spaceRow);

    QGroupBox* limits =
        group(w, QStringLiteral("Frame_Limits"), QStringLiteral("Limits für normale Aufzeichnung"));
    auto* ll = new QGridLayout(limits);
    fileSize_ = named(new QLineEdit(limits), QStringLiteral("Filesize"));
    fileDuration_ = named(new QLineEdit(limits), QStringLiteral("Fileduration"));
    ll->addWidget(named(new QLabel(QStringLiteral("Dateigroesse:"), limits),
                        QStringLiteral("Label_Filesize")),
                  0, 0);
    ll->addWidget(fileSize_, 0, 1);
    ll->addWidget(
        named(new QLabel(QStringLiteral("KBytes"), limits), QStringLiteral("Label_KBytes")), 0, 2);
    ll->addWidget(named(new QLabel(QStringLiteral("oder"), limits), QStringLiteral("Label_oder")),
                  1, 0);
    ll->addWidget(named(new QLabel(QStringLiteral("Aufnahmedauer:"), limits),
                        QStringLiteral("Label_Fileduration")),
                  2, 0);
    ll->addWidget(fileDuration_, 2, 1);
    ll->addWidget(
        named(new QLabel(QStringLiteral("Sekunden"), limits), QStringLiteral("Label_Sekunden")), 2,
        2);
    ll->setColumnStretch(3, 1);
    layout->addWidget(limits);

    autowach_ = named(new QCheckBox(QStringLiteral("Überwachungsmodus aktivieren"), w),
                      QStringLiteral("autowach_check"));
    layout->addWidget(autowach_);
    auto* countRow = new QHBoxLayout;
    label3_ =
        named(new QLabel(QStringLiteral("max. Anzahl in Schleife:"), w), QStringLiteral("Label3"));
    wachTage_ = named(new QLineEdit(w), QStringLiteral("wach_tage"));
    wachTage_->setMaximumWidth(80);
    wachUnit_ = named(new QLabel(QStringLiteral("Dateien"), w), QStringLiteral("Label_Dateien"));
    countRow->addWidget(label3_);
    countRow->addWidget(wachTage_);
    countRow->addWidget(wachUnit_);
    countRow->addStretch(1);
    layout->addLayout(countRow);
    tips_ << tip(w, 12,
                 QStringLiteral("Für diese Funktion, sollten Sie folgendes Profil  wählen: "
                                "'Sicherheitsüberwachungsvideo."),
                 true);
    layout->addWidget(tips_.back());
    layout->addStretch(1);
    return w;
}

QWidget* Tavi_Config::buildInternals() {
    QWidget* w = page(tabs_, 6);
    auto* grid = new QGridLayout(w);
    const char* const kDesc[] = {"Author:", "Copyright:", "Beschreibung:", "Title:"};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(
            named(new QLabel(QString::fromLatin1(kDesc[i]), w), QStringLiteral("Label_desc"), i), i,
            0);
        desc_[size_t(i)] = named(new QLineEdit(w), QStringLiteral("desctext"), i);
        grid->addWidget(desc_[size_t(i)], i, 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);
    return w;
}

void Tavi_Config::closeEvent(QCloseEvent* event) {
    event->ignore();
    discarded_ = true;
    hide_child_window(this);
}
