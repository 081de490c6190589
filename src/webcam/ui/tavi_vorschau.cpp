// The preview window: controls, the layout rule, the picture and the level meter.

#include "webcam/ui/tavi_vorschau.h"

#include "controls/ui/hintergrund.h"
#include "controls/ui/outbar_icons.h"
#include "controls/ui/window_parts.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_placement.h"
#include "platform/program_folder.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_sources.h"
#include "webcam/preview_size.h"
#include "webcam/ui/preview_picture.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

namespace {

const QString kWindowName = QStringLiteral("Tavi_Vorschau");
const QString kDesignCaption = QStringLiteral("Vorschau Quelle 1");
constexpr int kMargin = 120;
constexpr int kFrameTop = 600;
constexpr int kButtonWidth = 1215;
constexpr int kButtonHeight = 375;
// Height of the audio frame. layout_controls places it at preview_layout's audioTop.
constexpr int kAudioFrameHeight = 600;
constexpr int kLevelTimerMs = 500;
constexpr int kPreviewIcon = 2; // the navigation bar's preview icon
// The icon and the buttons of a child window's frame beside its title.
constexpr int kFrameButtonsPixels = 100;

// The themed frame's size, passed to preview_design_size and preview_window_size as the room the
// window's frame takes.
QSize allowance() {
    return {themed_frame().width, themed_frame().height};
}

} // namespace

Tavi_Vorschau::Tavi_Vorschau(Encoder_Class& encoder, QWidget* parent)
    : QWidget(parent), encoder_(&encoder) {
    setObjectName(kWindowName);
    setWindowTitle(kDesignCaption);
    buildControls();
    timer_.setInterval(kLevelTimerMs);
    connect(&timer_, &QTimer::timeout, this, &Tavi_Vorschau::levelTick);
    connect(refresh_, &QPushButton::clicked, this, &Tavi_Vorschau::laden);
    connect(ok_, &QPushButton::clicked, this, &Tavi_Vorschau::ok_Click);
    // The design size depends on the frame allowance, so it is computed here instead of being a
    // constant. layout_controls then places the controls for it.
    const QSize design = preview_design_size(allowance());
    resize_to_design(this, design.width(), design.height());
    layout_controls();
}

// Releases the level meter when the window is destroyed.
Tavi_Vorschau::~Tavi_Vorschau() {
    level_.close();
}

void Tavi_Vorschau::buildControls() {
    title_ = new QLabel(kDesignCaption, this);
    set_control(title_, QStringLiteral("Menuleiste"), 1);
    set_heading_font(title_);

    icon_ = new QLabel(this);
    set_control(icon_, QStringLiteral("Image1"));
    // A missing or unreadable icon leaves the label empty.
    const QImage image = render_svg(
        shipped_path(QStringLiteral("Icons/outbar_%1.svg").arg(kPreviewIcon)), QSize(24, 24));
    if (!image.isNull()) icon_->setPixmap(QPixmap::fromImage(image));

    frame_ = new QFrame(this);
    set_control(frame_, QStringLiteral("Vorschau_Frame"));
    frame_->setFrameShape(QFrame::Box);
    frame_->setFrameShadow(QFrame::Sunken);
    // The black, auto-filled background shows behind the "nicht verfügbar" label. The picture
    // control is created after the label, so it lies above it.
    frame_->setAutoFillBackground(true);
    QPalette dark = frame_->palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    frame_->setPalette(dark);
    unavailable_ = new QLabel(QStringLiteral("nicht verfügbar"), frame_);
    set_control(unavailable_, QStringLiteral("Label1"));
    unavailable_->setAlignment(Qt::AlignCenter);
    picture_ = new PreviewPicture(frame_);
    set_control(picture_, QStringLiteral("Vorschau"));

    audioFrame_ = new Hintergrund(this);
    set_control(audioFrame_, QStringLiteral("Frame_Audio"));
    audioFrame_->setCaption(QStringLiteral("Audio Input / Level Peakmeter"));
    level_bar_ = new QProgressBar(audioFrame_);
    set_control(level_bar_, QStringLiteral("Level"));
    level_bar_->setTextVisible(false);
    // Range 0 to 100 until laden sets the meter's own maximum.
    level_bar_->setRange(0, 100);
    level_bar_->setValue(0);

    refresh_ = new QPushButton(QStringLiteral("Refresh"), this);
    set_control(refresh_, QStringLiteral("btn_Refresh"));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    set_control(ok_, QStringLiteral("OK"));
    ok_->setDefault(true);

    status_ = new QStatusBar(this);
    set_control(status_, QStringLiteral("StatusBar1"));
    status_->setSizeGripEnabled(false);
    panel1_ = new QLabel(
        QStringLiteral("Diese Vorschau wird erst aktiv, wenn der Encoder gestartet wurde."),
        status_);
    panel2_ = new QLabel(QStringLiteral("0 x 0"), status_);
    // Panel 1 stretches and takes the status texts; panel 2 stays at the right edge.
    status_->addWidget(panel1_, 1);
    status_->addPermanentWidget(panel2_);
}

void Tavi_Vorschau::Form_Load(const WindowHost* main) {
    Trace trace(windowTitle(), QStringLiteral("Form_Load"));
    translate_window(this);
    audioFrame_->setCaption(audioFrame_->Caption()); // laid out for the translated caption
    const QSize design = preview_design_size(allowance());
    resize_child_window(this, design_inner_size(design.width(), design.height()));
    if (main) place_in_main_window(this, *main, design.width(), design.height());
    layout_controls();
}

// An empty size when the encoder is gone. Otherwise the size preview_picture_size derives from the
// sources' profile info.
QSize Tavi_Vorschau::profilePictureSize() {
    return encoder_ ? preview_picture_size(encoder_->sources().get_profile_info()) : QSize();
}

void Tavi_Vorschau::init() {
    if (!encoder_) return;
    caption_ = languages().caption(LangCaption::T_Vorschau) + u' ' + encoder_->WebcamName;
    setWindowTitle(caption_);
    title_->setText(caption_);
    // The window is resized only when child_window_normal reports true, so a window in another
    // state keeps its size.
    const QSize window =
        preview_window_size(profilePictureSize(), allowance(), headingWidthTwips());
    if (child_window_normal(this))
        resize_child_window(this, design_inner_size(window.width(), window.height()));
    laden();
}

int Tavi_Vorschau::headingWidthTwips() {
    // The heading beside the icon (500 twips at the strip's right end), and the title of
    // the window's frame ("Vorschau WEBCAM 1 (160x120)") beside the frame's buttons.
    const QSize picture = profilePictureSize();
    const QString frameTitle =
        caption_ + QStringLiteral(" (%1x%2)").arg(picture.width()).arg(picture.height());
    const int heading = title_->fontMetrics().horizontalAdvance(caption_) + 4;
    const int frame = fontMetrics().horizontalAdvance(frameTitle) + kFrameButtonsPixels;
    // Pixel widths are multiplied by 15. For a heading advance of 100 and a frame-title advance of
    // 200, this gives max(104*15 + 500, 300*15 - 300) = max(2060, 4200) = 4200.
    return std::max(heading * 15 + 500, frame * 15 - 300);
}

void Tavi_Vorschau::laden() {
    Trace trace(windowTitle(), QStringLiteral("Laden"));
    if (!encoder_) {
        trace.fail(QStringLiteral("the encoder is gone"));
        return;
    }
    picture_size_ = profilePictureSize();
    setWindowTitle(
        caption_ +
        QStringLiteral(" (%1x%2)").arg(picture_size_.width()).arg(picture_size_.height()));
    encoder_->Make_Preview(nullptr);
    // encoder_ is a QPointer, so it turns null if the encoder was deleted during Make_Preview. It
    // is checked again before use.
    if (!encoder_) return;
    // The level meter is set up only when the encoder encodes audio. A maximum of zero or less
    // closes the meter and stops the timer.
    const int maximum = encoder_->Encode_Audio() ? level_.init_audiolevel(*encoder_) : 0;
    if (maximum > 0) {
        level_bar_->setRange(0, maximum);
        audio_ = true;
        timer_.start();
    } else {
        level_.close();
        audio_ = false;
        timer_.stop();
    }
    // audio_ decides whether preview_layout reserves room for the audio frame, so the layout is
    // redone.
    layout_controls();
}

void Tavi_Vorschau::layout_controls() {
    const QSize window = inner_design_size(this); // the design size, allowance taken off
    const PreviewLayout l = preview_layout(window, audio_, QSize(0, 0));
    audioFrame_->setVisible(audio_);
    place_twips(audioFrame_, kMargin, l.audioTop, l.innerWidth, kAudioFrameHeight);
    place_twips(level_bar_, kMargin, 270, l.innerWidth - 250, 225);
    // The status bar along the bottom edge, as a window's status bar lies.
    const int barHeight = status_->sizeHint().height();
    status_->setGeometry(0, height() - barHeight, width(), barHeight);
    // An invalid layout leaves the title, picture and buttons where they were.
    if (!l.valid) return;
    // The icon sits at the strip's right end; the caption keeps clear of it.
    place_twips(title_, kMargin, 120, std::max(0, l.innerWidth - 500), 375);
    place_twips(icon_, kMargin + l.innerWidth - 500, 90, 450, 450);
    place_twips(frame_, kMargin, kFrameTop, l.innerWidth, l.innerHeight);
    unavailable_->setGeometry(frame_->rect());
    const int border = frame_->frameWidth();
    // The picture is inset by the frame's border width so the sunken border stays visible.
    picture_->setGeometry(frame_->rect().adjusted(border, border, -border, -border));
    // Refresh at the left, OK at the right edge; narrower in a narrow window.
    const int buttonWidth = std::min(kButtonWidth, (l.innerWidth - 120) / 2);
    place_twips(refresh_, kMargin, l.buttonsTop, buttonWidth, kButtonHeight);
    place_twips(ok_, kMargin + l.innerWidth - buttonWidth, l.buttonsTop, buttonWidth,
                kButtonHeight);
    // Shows the picture frame's layout size as converted by twips().
    panel2_->setText(QStringLiteral("%1x%2").arg(twips(l.innerWidth)).arg(twips(l.innerHeight)));
}

// The timer stops itself once audio is off. Readings of 0, or at or above the maximum, leave the
// bar at its last value.
void Tavi_Vorschau::levelTick() {
    if (!audio_) {
        timer_.stop();
        return;
    }
    const int level = level_.get_audiolevel();
    if (level > 0 && level < level_bar_->maximum()) level_bar_->setValue(level);
}

void Tavi_Vorschau::set_preview_feed(Feed feed) {
    picture_->set_preview_feed(std::move(feed));
}

// Reports false as soon as the window is discarded, even before deleteLater removes it.
bool Tavi_Vorschau::preview_shown() const {
    return !discarded_ && child_window_visible(this);
}

void Tavi_Vorschau::set_preview_status(const QString& text) {
    panel1_->setText(text);
}

void Tavi_Vorschau::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout_controls();
}

// Hides the window without destroying it. The preview, the feed and the level meter stop, and
// laden (through init or Refresh) starts them again.
void Tavi_Vorschau::ok_Click() {
    if (encoder_) encoder_->Close_Preview();
    picture_->set_preview_feed({});
    level_.close();
    timer_.stop();
    hide_child_window(this);
}

void Tavi_Vorschau::closeEvent(QCloseEvent* event) {
    // Closed by the operator: the preview ends with the window, which goes (the next use
    // makes a new one).
    if (encoder_) encoder_->Close_Preview();
    picture_->set_preview_feed({});
    level_.close();
    timer_.stop();
    event->accept();
    discarded_ = true;
    // As in the statistics window, the MDI sub-window is deleted when there is one, otherwise the
    // window itself.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    (frame ? frame : static_cast<QWidget*>(this))->deleteLater();
}
