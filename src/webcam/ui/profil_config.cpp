/*
 * Builds a modal dialog that edits one profile's picture size, bitrate mode and six video figures,
 * each figure shown as a text box paired with a slider. open creates the dialog on the stack,
 * translates it with Form_Load, fills it from the encoder's get_profil_values through init,
 * centres it over the parent's top window and runs exec. Moving a slider rewrites its text, and
 * finishing a text edit snaps the text to the slider through slider_position. OK calls speichern,
 * which turns the texts into figures with profile_figures and hands them to change_Profil, and the
 * dialog closes only when that succeeds.
 */
#include "webcam/ui/profil_config.h"

#include "controls/ui/tip_box.h"
#include "controls/ui/tip_visibility.h"
#include "controls/ui/window_parts.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_sources.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

// Mode list entries. init selects the profile's BitrateMode by exact text match, and both
// speichern and Combo2_Click detect VBR by equality with kVbr.
const QString Profil_Config::kCbr = QStringLiteral("CBR (Bitrate based)");
const QString Profil_Config::kVbr = QStringLiteral("VBR (Quality based)");

namespace {

// Design size of the dialog. designWidth and designHeight add the themed frame to it.
constexpr int kDesignWidth = 5370;
constexpr int kDesignHeight = 7530;

// Default label, unit and starting text of one figure row. Entry i of kRows becomes entry i of
// texts_, sliders_ and rowParts_.
struct RowDesign {
    const char* label;
    const char* unit;
    const char* text;
};
const RowDesign kRows[kProfileRows] = {
    {"Bitrate:", "Kbit/s", "30"}, {"Framerate:", "Frames/s", "12"},
    {"Buffer:", "s", "3"},        {"KeyFrame:", "s", "10"},
    {"Sharpness:", "%", "50"},    {"Compress. Quality:", "%", "50"}};

} // namespace

int Profil_Config::designWidth() {
    return kDesignWidth + themed_frame().width;
}
int Profil_Config::designHeight() {
    return kDesignHeight + themed_frame().height;
}

Profil_Config::Profil_Config(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Profil_Config"));
    setWindowTitle(QStringLiteral("Profil ändern"));
    buildControls();
    resize_to_design(this, designWidth(), designHeight());
}

Profil_Config::~Profil_Config() = default;

void Profil_Config::buildControls() {
    auto* layout = new QVBoxLayout(this);
    caption_ = new QLabel(QStringLiteral("Profil: "), this);
    set_control(caption_, QStringLiteral("mycaptions1"));
    caption_->setWordWrap(true);
    set_heading_font(caption_);
    layout->addWidget(caption_);

    auto* grid = new QGridLayout;
    auto* sizeLabel = new QLabel(QStringLiteral("Groesse:"), this);
    set_control(sizeLabel, QStringLiteral("Label_Groesse"));
    size_ = new QComboBox(this);
    set_control(size_, QStringLiteral("Combo1"));
    auto* modeLabel = new QLabel(QStringLiteral("Mode:"), this);
    set_control(modeLabel, QStringLiteral("Label_Mode"));
    mode_ = new QComboBox(this);
    set_control(mode_, QStringLiteral("Combo2"));
    mode_->setToolTip(QStringLiteral("Default is CBR !"));
    grid->addWidget(sizeLabel, 0, 0);
    grid->addWidget(size_, 0, 1, 1, 3);
    grid->addWidget(modeLabel, 1, 0);
    grid->addWidget(mode_, 1, 1, 1, 3);

    for (int i = 0; i < kProfileRows; ++i) {
        auto* label = new QLabel(QString::fromLatin1(kRows[i].label), this);
        set_control(label, QStringLiteral("Label_Wert"), i);
        auto* text = new QLineEdit(QString::fromLatin1(kRows[i].text), this);
        set_control(text, QStringLiteral("Text1"), i);
        text->setMaximumWidth(80);
        auto* unit = new QLabel(QString::fromLatin1(kRows[i].unit), this);
        set_control(unit, QStringLiteral("Label_Einheit"), i);
        auto* slider = new QSlider(Qt::Horizontal, this);
        set_control(slider, QStringLiteral("Slider1"), i);
        // Each slider's range comes from the kProfileSliders entry for the same row.
        slider->setRange(kProfileSliders[size_t(i)].minimum, kProfileSliders[size_t(i)].maximum);
        // Each figure takes two grid rows after the two combo rows: row 2+2i holds the label, text
        // and unit, and row 3+2i holds the slider. The last figure (i 5) uses rows 12 and 13.
        const int row = 2 + 2 * i;
        grid->addWidget(label, row, 0);
        grid->addWidget(text, row, 1);
        grid->addWidget(unit, row, 2);
        grid->addWidget(slider, row + 1, 0, 1, 4);
        texts_[size_t(i)] = text;
        sliders_[size_t(i)] = slider;
        rowParts_[size_t(i)] = {label, text, unit, slider};
        // This connection only makes the text follow the slider. The other direction goes through
        // Text1_Validate, which blocks the slider's signals.
        connect(slider, &QSlider::valueChanged, this,
                [text](int v) { text->setText(slider_text(v)); });
        // editingFinished fires on Enter or loss of focus, so typed text is normalised only then.
        connect(text, &QLineEdit::editingFinished, this, [this, i] { Text1_Validate(i); });
    }
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);

    tip_ = make_tip(this, QStringLiteral("Tipp"), 0,
                    QStringLiteral("Die Änderungen es Profils betreffen nur die "
                                   "Video-Einstellungen. Die Audio- Eigenschaften des Profils "
                                   "können nicht verändert werden."));
    // Leaves room for about four lines of tip text plus a margin.
    tip_->setMinimumHeight(4 * tip_->fontMetrics().height() + 12);
    layout->addWidget(tip_);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    set_control(ok_, QStringLiteral("ok"));
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    set_control(cancel_, QStringLiteral("Abbrechen"));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    ok_->setDefault(true);
    // activated fires only for picks made by the user, so clearing and filling the list in init
    // does not trigger it; init calls Combo2_Click itself.
    connect(mode_, &QComboBox::activated, this, &Profil_Config::Combo2_Click);
    connect(ok_, &QPushButton::clicked, this, [this] {
        // A failed save keeps the dialog open with the user's entries.
        if (speichern()) accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void Profil_Config::Form_Load() {
    setWindowTitle(languages().caption(LangCaption::T_Profil_Config));
    translate_window(this);
    apply_tooltips(this);
}

void Profil_Config::open(Encoder_Class& encoder, const QString& profile, QWidget* parent) {
    // Both the parent and the centring use the parent's top-level window. Without a parent, the
    // dialog keeps its default position.
    QWidget* top = parent ? parent->window() : nullptr;
    // The dialog is a stack object: exec blocks until it closes, and the dialog is destroyed when
    // open returns.
    Profil_Config window(top);
    window.Form_Load();
    window.init(encoder, profile);
    if (top) {
        const QRect main = top->geometry();
        const QSize own = window.size();
        // Centres the dialog over the main window and clamps each coordinate at 0. For example, a
        // main window at x 100 with width 800 and a dialog of width 1000 gives 100 + 400 - 500 =
        // 0.
        window.move(qMax(0, main.left() + main.width() / 2 - own.width() / 2),
                    qMax(0, main.top() + main.height() / 2 - own.height() / 2));
    }
    window.exec();
}

void Profil_Config::init(Encoder_Class& encoder, const QString& profile) {
    log_debug(source(), QStringLiteral("Start Init"));
    encoder_ = &encoder;
    profile_ = profile;
    caption_->setText(QStringLiteral("Profil: ") + profile);
    const ProfileInfo info = encoder.sources().get_profil_values(profile);

    // The first size entry is a language text. It is chosen for profiles whose VideoWidth is not a
    // positive number.
    const QString sourceSize = languages().text(62);
    size_->clear();
    size_->addItems({sourceSize, QStringLiteral("160 x 120"), QStringLiteral("192 x 144"),
                     QStringLiteral("320 x 240"), QStringLiteral("384 x 288"),
                     QStringLiteral("640 x 480"), QStringLiteral("768 x 576"),
                     QStringLiteral("800 x 600")});
    const QString current = info.VideoWidth.toInt() > 0
                                ? info.VideoWidth + QStringLiteral(" x ") + info.VideoHeight
                                : sourceSize;
    // findText returns -1 for a size that is not in the list, which leaves the box with no
    // selection.
    size_->setCurrentIndex(size_->findText(current));

    mode_->clear();
    mode_->addItems({kCbr, kVbr});
    // Likewise, a BitrateMode other than the two mode texts leaves no mode selected.
    mode_->setCurrentIndex(mode_->findText(info.BitrateMode));

    const QString figures[kProfileRows] = {info.VideoBitrate,   info.VideoFPS,
                                           info.VideoBuffer,    info.KeyFrame,
                                           info.VideoSharpness, info.VideoQuality};
    for (int i = 0; i < kProfileRows; ++i) {
        // A numeric figure is shown with one decimal in the user's locale, so "12" becomes "12.0"
        // or "12,0". Text that does not parse is shown as figure_number returned it. In both cases
        // Text1_Validate then snaps the text to the slider.
        const std::optional<double> v = parse_figure(figure_number(figures[i]));
        texts_[size_t(i)]->setText(v ? QLocale().toString(*v, 'f', 1) : figure_number(figures[i]));
        Text1_Validate(i);
    }
    // Sets which rows are visible for the loaded mode.
    Combo2_Click();
    log_debug(source(), QStringLiteral("Ende Init"));
}

void Profil_Config::setRowVisible(int row, bool shown) {
    for (QWidget* w : rowParts_[size_t(row)])
        w->setVisible(shown);
}

void Profil_Config::Combo2_Click() {
    // VBR shows the quality row and hides the bitrate row; CBR does the reverse.
    const bool quality = mode_->currentText() == kVbr;
    setRowVisible(RowQuality, quality);
    setRowVisible(RowBitrate, !quality);
    // In VBR, a bitrate text that holds no number is set to 10. In CBR, a quality text of exactly
    // "1" becomes 10.
    if (quality && !parse_figure(texts_[RowBitrate]->text()))
        texts_[RowBitrate]->setText(QStringLiteral("10"));
    if (!quality && texts_[RowQuality]->text() == QStringLiteral("1"))
        texts_[RowQuality]->setText(QStringLiteral("10"));
}

void Profil_Config::Text1_Validate(int row) {
    QSlider* slider = sliders_[size_t(row)];
    // Maps the text to a slider position under this row's rules, then writes the slider's own text
    // back. QSlider::setValue clamps to the range, so out-of-range input ends at the slider's
    // limit and the text always shows a value the slider can hold.
    const int position = slider_position(texts_[size_t(row)]->text(), ProfileRow(row));
    // Blocking the slider stops its valueChanged lambda from writing the text before the final
    // setText.
    const QSignalBlocker block(slider);
    slider->setValue(position);
    texts_[size_t(row)]->setText(slider_text(slider->value()));
}

bool Profil_Config::speichern() {
    // Failures are reported through a Trace named after the window title.
    Trace trace(source(), QStringLiteral("speichern"));
    if (!encoder_) {
        trace.fail(QStringLiteral("No encoder"));
        return false;
    }
    const PictureSize size = parse_picture_size(size_->currentText());
    std::array<QString, kProfileRows> texts;
    for (int i = 0; i < kProfileRows; ++i)
        texts[size_t(i)] = texts_[size_t(i)]->text();
    // The mode flag is passed together with all six texts, including those of hidden rows.
    const ProfileFigures f = profile_figures(texts, mode_->currentText() == kVbr);
    const bool ok =
        encoder_->sources().change_Profil(profile_, size.width, size.height, f.bitrate, f.frameRate,
                                          f.buffer, f.keyFrameMs, f.sharpness, f.quality);
    // After a refusal the dialog stays open, because the OK handler accepts only on true.
    if (!ok) {
        trace.fail(QStringLiteral("Profile '%1' not changed").arg(profile_));
        return false;
    }
    log_status(source(), QStringLiteral("Profil geändert: ") + profile_);
    return true;
}
