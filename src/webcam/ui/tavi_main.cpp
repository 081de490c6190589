// The control window's controls, its two layouts, load and unload.

#include "webcam/ui/tavi_main.h"

#include "controls/ui/hintergrund.h"
#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/tip_visibility.h"
#include "controls/ui/window_parts.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_placement.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_push.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

// Object name of the window, and the design caption shown on the window and its title strip until
// init replaces both.
const QString kWindowName = QStringLiteral("Tavi_Main");
const QString kDesignCaption = QStringLiteral("Hauptsteuerung");

// Layout in twips. The frame "frame_q" holds everything above the row of buttons; its
// height and the row's top are the two forms of the window.
constexpr int kMargin = 120;
// Top of frame_q. With the frame heights below, the collapsed frame ends at 600 + 3255 = 3855
// twips and the expanded one at 600 + 5370 = 5970.
constexpr int kFrameTop = 600;
constexpr int kFrameWidth = 7200;
constexpr int kFieldWidth = 6960; // fields and inner frames inside frame_q
constexpr int kFieldHeight = 285;
constexpr int kButtonHeight = 375;

// One of the two window forms. setExpanded picks one and moves only frame_q's bottom and the
// button row; every other control stays where buildControls put it.
struct Form {
    int windowHeight; // without the allowance
    int frameHeight;
    int buttonsTop;
};
// Expanding adds 5370 − 3255 = 2115 twips to the frame, moves the buttons down 6165 − 4020 = 2145
// and grows the window by 7050 − 4915 = 2135. The recording frame starts at 3555 inside frame_q,
// below the collapsed height of 3255, so only the expanded frame has room for it.
constexpr Form kCollapsed{4915, 3255, 4020};
constexpr Form kExpanded{7050, 5370, 6165};
constexpr int kWindowWidth = 7575;

// Gives a read-only captioned field with empty text. percent goes unchanged to setProzent_Text: 75
// for the source fields and the wide push row, 65 for the half-width status fields.
mycaptions* make_field(QWidget* parent, const QString& name, const QString& caption, int percent) {
    auto* field = new mycaptions(parent);
    set_control(field, name);
    field->setCaption(caption);
    field->setText(QString());
    field->setLocked(true);
    field->setProzent_Text(percent);
    return field;
}

QPushButton* make_button(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    set_control(button, name);
    return button;
}

} // namespace

// Adds the themed frame's width to the design width. The heights below add the frame's height the
// same way, so all three follow the theme current at each call.
int Tavi_Main::windowWidth() {
    return kWindowWidth + themed_frame().width;
}
int Tavi_Main::collapsedHeight() {
    return kCollapsed.windowHeight + themed_frame().height;
}
int Tavi_Main::expandedHeight() {
    return kExpanded.windowHeight + themed_frame().height;
}

// Controls are built before any connect, because each connect uses the control pointers that
// buildControls sets.
Tavi_Main::Tavi_Main(Encoder_Class& encoder, QWidget* parent)
    : QWidget(parent), encoder_(&encoder) {
    setObjectName(kWindowName);
    setWindowTitle(kDesignCaption);
    buildControls();
    // This window is the context, so updates of the push state stop once the window is deleted.
    connect(&encoder.push(), &EncoderPush::stateChanged, this, &Tavi_Main::show_push_state);
    connect(start_, &QPushButton::clicked, this, &Tavi_Main::btn_Start_Encoder_Click);
    connect(stop_, &QPushButton::clicked, this, &Tavi_Main::btn_Stop_Encoder_Click);
    connect(sessionCheck_, &QCheckBox::clicked, this, &Tavi_Main::Session_Check_Click);
    connect(localFilename_, &QLineEdit::textChanged, this, &Tavi_Main::LocalFilename_Change);
    connect(browse_, &QPushButton::clicked, this, &Tavi_Main::Durchsuchen_Click);
    connect(play_, &QPushButton::clicked, this, &Tavi_Main::Play_Click);
    connect(close_, &QPushButton::clicked, this, &Tavi_Main::Schliessen_Click);
    // Sized to the collapsed design, then laid out collapsed. setExpanded resizes again only while
    // the child window is normal.
    resize_to_design(this, windowWidth(), collapsedHeight());
    setExpanded(false);
}

Tavi_Main::~Tavi_Main() = default;

void Tavi_Main::buildControls() {
    title_ = new QLabel(kDesignCaption, this);
    set_control(title_, QStringLiteral("Menuleiste"), 1);
    set_heading_font(title_);
    place_twips(title_, kMargin, 120, kFrameWidth, 375);

    frameQ_ = new Hintergrund(this);
    set_control(frameQ_, QStringLiteral("frame_q"));
    frameQ_->setCaption(QString());

    video_ = make_field(frameQ_, QStringLiteral("Label_Videotreiber"),
                        QStringLiteral("VideoTreiber:"), 75);
    place_twips(video_, kMargin, 180, kFieldWidth, kFieldHeight);
    audio_ = make_field(frameQ_, QStringLiteral("Label_Audiotreiber"),
                        QStringLiteral("AudioTreiber:"), 75);
    place_twips(audio_, kMargin, 525, kFieldWidth, kFieldHeight);
    profile_ = make_field(frameQ_, QStringLiteral("Label_Profil"), QStringLiteral("Profil:"), 75);
    place_twips(profile_, kMargin, 870, kFieldWidth, kFieldHeight);

    statusFrame_ = new Hintergrund(frameQ_);
    set_control(statusFrame_, QStringLiteral("Status_Frame"));
    statusFrame_->setCaption(QStringLiteral("Status"));
    place_twips(statusFrame_, kMargin, 1230, kFieldWidth, 1605);
    struct StatusDesign {
        const char* name;
        const char* caption;
    };
    // Profil, Encoder, Datei down the left column; Video, Audio, Internet down the right;
    // the push to an ingest below them across the frame.
    static const StatusDesign kStatus[] = {{"Status_Profil", "Profil:"},
                                           {"Status_Encoder", "Encoder:"},
                                           {"Status_Datei", "Datei:"},
                                           {"Status_Video", "Video:"},
                                           {"Status_Audio", "Audio:"},
                                           {"Status_Internet", "Internet:"},
                                           {"Status_Weiterleitung", "Weiterleitung:"}};
    // The count 7 matches kStatus, status_ and the StatusField order, so status_[i] is the field
    // of enum value i. In the trace, i = 0..2 sit at x 120 and i = 3..5 at x 3540, both at y 270,
    // 585 and 900 from i % 3. Weiterleitung (i = 6) has i % 3 = 0 plus 3 rows, so y = 270 + 3 ×
    // 315 = 1215 at the full width of 6720, ending at 1500 inside the 1605-high frame.
    for (int i = 0; i < 7; ++i) {
        const bool wide = i == Weiterleitung;
        mycaptions* field = make_field(statusFrame_, QString::fromLatin1(kStatus[i].name),
                                       QString::fromLatin1(kStatus[i].caption), wide ? 75 : 65);
        place_twips(field, i < 3 || wide ? 120 : 3540, 270 + (i % 3 + (wide ? 3 : 0)) * 315,
                    wide ? 6720 : 3300, kFieldHeight);
        status_[size_t(i)] = field;
    }

    sessionCheck_ = new QCheckBox(QStringLiteral("Session in Datei aufzeichnen:"), frameQ_);
    set_control(sessionCheck_, QStringLiteral("Session_Check"));
    place_twips(sessionCheck_, kMargin, 2895, 6840, kFieldHeight);

    // Below the check box, in the part of the frame that only the expanded window shows.
    autowach_ = new QLabel(QStringLiteral("automatischer Überwachungsmodus ist aktiv!"), frameQ_);
    set_control(autowach_, QStringLiteral("autowachlabel"));
    QPalette red = autowach_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    autowach_->setPalette(red);
    // Its bottom, 3240 + 255 = 3495, lies past the collapsed frame's 3255, so the collapsed
    // frame_q clips it.
    place_twips(autowach_, kMargin, 3240, 6840, 255);
    // Stays hidden until Session_Check_Click turns recording on for an encoder whose Autowach is
    // set.
    autowach_->hide();

    sessionFrame_ = new Hintergrund(frameQ_);
    set_control(sessionFrame_, QStringLiteral("Session_Info_Frame"));
    sessionFrame_->setCaption(QStringLiteral("Aufzeichnungsdatei"));
    place_twips(sessionFrame_, kMargin, 3555, kFieldWidth, 1740);
    tips_[0] = make_tip(sessionFrame_, QStringLiteral("Tipp"), 0,
                        QStringLiteral("Session wird in Datei aufgezeichnet bis Limits erreicht "
                                       "sind. Diese Limits können Sie unter "
                                       "Konfiguration/Aufzeichnungen ändern."));
    place_twips(tips_[0], 120, 270, 6720, 600);
    sessionLabel_ = new QLabel(QStringLiteral("Dateiname:"), sessionFrame_);
    set_control(sessionLabel_, QStringLiteral("lbl_Session_Infos"));
    place_twips(sessionLabel_, 120, 1020, 1200, 255);
    localFilename_ = new QLineEdit(sessionFrame_);
    set_control(localFilename_, QStringLiteral("LocalFilename"));
    place_twips(localFilename_, 1320, 990, 5520, 315);
    play_ = make_button(sessionFrame_, QStringLiteral("Play"), QStringLiteral("Wiedergabe"));
    place_twips(play_, 3780, 1335, 1470, kButtonHeight);
    browse_ =
        make_button(sessionFrame_, QStringLiteral("Durchsuchen"), QStringLiteral("Durchsuchen"));
    place_twips(browse_, 5370, 1335, 1470, kButtonHeight);

    tips_[1] = make_tip(
        this, QStringLiteral("Tipp"), 1,
        QStringLiteral("Starten Sie den Encoder um Video- bzw. Audioinformationen zu senden."));
    // Two lines beside the buttons, in the small print of the design.
    QFont small = tips_[1]->font();
    small.setPointSize(8);
    tips_[1]->setFont(small);
    start_ =
        make_button(this, QStringLiteral("btn_Start_Encoder"), QStringLiteral("Start Encoder"));
    stop_ = make_button(this, QStringLiteral("btn_Stop_Encoder"), QStringLiteral("Stop Encoder"));
    // Stays disabled until refresh_anzeige sees an encoder state other than STOPPED.
    stop_->setEnabled(false);
    close_ = make_button(this, QStringLiteral("Schliessen"), QStringLiteral("OK"));
    close_->setDefault(true);
}

void Tavi_Main::setExpanded(bool on) {
    // Stored before the layout, so expanded() reports the form even when the window's own size is
    // left alone.
    expanded_ = on;
    const Form& form = on ? kExpanded : kCollapsed;
    place_twips(frameQ_, kMargin, kFrameTop, kFrameWidth, form.frameHeight);
    place_twips(tips_[1], kMargin, form.buttonsTop, 3240, 465);
    place_twips(start_, 3480, form.buttonsTop, 1380, kButtonHeight);
    place_twips(stop_, 4980, form.buttonsTop, 1380, kButtonHeight);
    place_twips(close_, 6480, form.buttonsTop, 840, kButtonHeight);
    sessionFrame_->setVisible(on);
    // A minimised or maximised child window keeps its size; only the frame and the button row
    // move.
    if (child_window_normal(this))
        resize_child_window(
            this, design_inner_size(windowWidth(), on ? expandedHeight() : collapsedHeight()));
}

// main may be null, and then the window is laid out but not placed.
void Tavi_Main::Form_Load(const WindowHost* main) {
    Trace trace(source(), QStringLiteral("Form_Load"));
    translate_window(this);
    // The frames are laid out anew for their translated captions.
    for (Hintergrund* frame : {frameQ_, statusFrame_, sessionFrame_})
        frame->setCaption(frame->Caption());
    apply_tooltips(this);
    // Collapsed, as the recording box is off in a new window (unless the encoder's state
    // changed while this handler let events run, and loaded the window with it on).
    setExpanded(sessionCheck_->isChecked());
    // Placed by the collapsed height even when the box was already on and the window is now
    // expanded.
    if (main) place_in_main_window(this, *main, windowWidth(), collapsedHeight());
}

void Tavi_Main::init() {
    // With an empty tag, as before setTag, the caption is just "Encoder ".
    const QString caption = QStringLiteral("Encoder ") + tag_;
    setWindowTitle(caption);
    title_->setText(caption);
    // If the encoder is gone, laden logs the failure and the fields keep their previous text.
    laden();
}

void Tavi_Main::closeEvent(QCloseEvent* event) {
    // Form_Unload hides the child window before the event is accepted.
    Form_Unload();
    event->accept();
    // Set before deletion is scheduled, so discarded() already reports true while the window still
    // exists.
    discarded_ = true;
    // Discarded once the close has run its course; the frame in the window area goes with
    // the window.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    (frame ? frame : static_cast<QWidget*>(this))->deleteLater();
}

void Tavi_Main::Form_Unload() {
    log_debug(source(), QStringLiteral("Start Form_Unload"));
    // Hides rather than destroys, as Schliessen_Click also does; only closeEvent schedules
    // deletion.
    hide_child_window(this);
    log_debug(source(), QStringLiteral("Ende Form_Unload"));
}
