// The statistics window: its controls, the once-a-second refresh and the beep option.

#include "webcam/ui/tavi_statistiken.h"

#include "controls/ui/hintergrund.h"
#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/tip_visibility.h"
#include "controls/ui/window_parts.h"
#include "core/beeper.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_placement.h"
#include "webcam/encoder_class.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The object name set in the constructor.
const QString kWindowName = QStringLiteral("Tavi_Statstistiken");
const QString kDesignCaption = QStringLiteral("Statistik");
const QString kRunning = QStringLiteral("RUNNING");
// The design size, in the units place_twips takes. designWidth and designHeight add the themed
// frame's size to it. The title strip uses this width less 360.
constexpr int kDesignWidth = 7410;
constexpr int kDesignHeight = 7710;
constexpr int kMargin = 120;
// Width of each frame. The second column starts at kMargin + kColumnWidth + 90 = 3690, so its
// right edge is at 7170, inside kDesignWidth.
constexpr int kColumnWidth = 3480;
// Vertical step between fields. Field k of a frame sits at 285 + k * kRow, so the tenth video
// field (k = 9) spans 2850 to 3120, inside its frame height of 3210.
constexpr int kRow = 285;
constexpr int kFieldHeight = 270;

// The captions of infos(0) … infos(26).
const char* const kCaptions[Tavi_Statstistiken::kFieldCount] = {
    "Encoderzeit:",     "Clients max.:",   "Clients akt.:",   "Dateigroesse:",  "Aufnamedauer:",
    "Limit Groesse:",   "Limit Dauer:",    "Bitrate soll:",   "Bitrate avg:",   "Bitrate ist:",
    "Framerate soll:",  "Framerate avg:",  "Framerate ist:",  "Frames count:",  "Frames drop:",
    "Bytes count:",     "Bytes drop:",     "Bitrate soll:",   "Bitrate avg:",   "Bitrate ist:",
    "Samplerate soll:", "Samplerate avg:", "Samplerate ist:", "Samples count:", "Samples drop:",
    "Bytes count:",     "Bytes drop:"};

// The frames and the fields each holds, one under the other.
struct FrameDesign {
    const char* name;
    const char* caption;
    int left;
    int top;
    // Index into infos_ and kCaptions of the frame's first field. The four entries chain 0+3, 3+4,
    // 7+10 and 17+10, so together they cover indexes 0 to 26 exactly once.
    int firstField;
    int fields;
};
constexpr FrameDesign kFrames[] = {
    {"Frame_Encoder", "Encoder", kMargin, 540, 0, 3},
    {"Frame_Datei", "Aufzeichnung", kMargin + kColumnWidth + 90, 540, 3, 4},
    {"Frame_Video", "Video", kMargin, 2100, 7, 10},
    {"Frame_Audio", "Audio", kMargin + kColumnWidth + 90, 2100, 17, 10},
};
// Frame heights in kFrames order. buildControls pairs them with kFrames and frames_ by index, so
// all three must keep four entries.
constexpr int kFrameHeights[] = {1500, 1500, 3210, 3210};

} // namespace

int Tavi_Statstistiken::designWidth() {
    return kDesignWidth + themed_frame().width;
}
int Tavi_Statstistiken::designHeight() {
    return kDesignHeight + themed_frame().height;
}

// The controls are built before the connects because the connects use beep_ and ok_. The timer
// starts last, so the first tick comes one second after construction.
Tavi_Statstistiken::Tavi_Statstistiken(Encoder_Class& encoder, QWidget* parent)
    : QWidget(parent), encoder_(&encoder) {
    setObjectName(kWindowName);
    setWindowTitle(kDesignCaption);
    buildControls();
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &Tavi_Statstistiken::tick);
    connect(beep_, &QCheckBox::clicked, this, &Tavi_Statstistiken::beep_Click);
    connect(ok_, &QPushButton::clicked, this, [this] { hide_child_window(this); });
    // Guarded by discarded() because after closeEvent the window lives on until deleteLater runs,
    // and the encoder can still emit in that time.
    connect(&encoder, &Encoder_Class::statisticsCleared, this, [this] {
        if (!discarded()) clear();
    });
    resize_to_design(this, designWidth(), designHeight());
    timer_.start();
}

void Tavi_Statstistiken::buildControls() {
    title_ = new QLabel(kDesignCaption, this);
    set_control(title_, QStringLiteral("Menuleiste"), 1);
    set_heading_font(title_);
    place_twips(title_, kMargin, 120, kDesignWidth - 360, 375);

    for (size_t f = 0; f < frames_.size(); ++f) {
        const FrameDesign& d = kFrames[f];
        auto* frame = new Hintergrund(this);
        set_control(frame, QString::fromLatin1(d.name));
        frame->setCaption(QString::fromLatin1(d.caption));
        place_twips(frame, d.left, d.top, kColumnWidth, kFrameHeights[f]);
        frames_[f] = frame;
        // Each field is a child of its frame and is placed relative to it. For Frame_Audio, k runs
        // 0 to 9 and i runs 17 to 26.
        for (int k = 0; k < d.fields; ++k) {
            const int i = d.firstField + k;
            auto* field = new mycaptions(frame);
            set_control(field, QStringLiteral("infos"), i);
            field->setCaption(QString::fromLatin1(kCaptions[i]));
            field->setText(QStringLiteral("-"));
            field->setLocked(true);
            field->setProzent_Text(52);
            field->setFontSize(8);
            place_twips(field, 75, 285 + k * kRow, kColumnWidth - 165, kFieldHeight);
            // Stored at its global index, so clear and show_statistics address fields by index
            // whatever frame they sit in.
            infos_[size_t(i)] = field;
        }
    }

    list_ = new QTreeWidget(this);
    set_control(list_, QStringLiteral("Client_List"));
    list_->setRootIsDecorated(false);
    list_->setColumnCount(3);
    list_->setHeaderLabels(
        {QStringLiteral("1. Connect"), QStringLiteral("Client IPs"), QStringLiteral("Typ")});
    list_->header()->resizeSection(0, 110);
    list_->header()->resizeSection(1, 130);
    place_twips(list_, kMargin, 5400, 5250, 1380);

    push_ = new QLabel(this);
    set_control(push_, QStringLiteral("lbl_Weiterleitung"));
    place_twips(push_, kMargin, 6810, 5250, 285);
    // Hidden until show_statistics receives a non-empty push text.
    push_->hide();

    tip_ = make_tip(this, QStringLiteral("Tipp"), 0,
                    QStringLiteral("Die Werte werden jede Sekunde aktualisiert."));
    place_twips(tip_, 5490, 5400, 1560, 900);

    beep_ = new QCheckBox(QStringLiteral("Beep"), this);
    set_control(beep_, QStringLiteral("chk_beep"));
    beep_->setToolTip(QStringLiteral("Beep on new webcam user"));
    place_twips(beep_, 5490, 6405, 1560, 285);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    set_control(ok_, QStringLiteral("Schliessen"));
    ok_->setDefault(true);
    place_twips(ok_, 5835, 6780, 1215, 375);
}

void Tavi_Statstistiken::Form_Load(const WindowHost* main) {
    Trace trace(windowTitle(), QStringLiteral("Form_Load"));
    translate_window(this);
    for (Hintergrund* frame : frames_)
        frame->setCaption(frame->Caption()); // laid out anew for the translated caption
    apply_tooltips(this);
    // Only the value 1 of the shared beeper flag counts as checked.
    beep_->setChecked(beeper_flag() == 1);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    resize_child_window(this, design_inner_size(designWidth(), designHeight()));
    if (main) place_in_main_window(this, *main, designWidth(), designHeight());
}

void Tavi_Statstistiken::init() {
    if (!encoder_) return;
    const QString caption =
        languages().caption(LangCaption::T_Statistik) + u' ' + encoder_->WebcamName;
    setWindowTitle(caption);
    title_->setText(caption);
    clear();
}

void Tavi_Statstistiken::clear() {
    list_->clear();
    push_->hide();
    for (mycaptions* field : infos_)
        field->setText(QStringLiteral("-"));
}

// Runs every second. A missing encoder or any state other than kRunning clears the fields, but
// only while the window is visible.
void Tavi_Statstistiken::tick() {
    if (encoder_ && encoder_->GetStates().EncoderState == kRunning)
        show_statistics(encoder_->get_statistics());
    else if (child_window_visible(this))
        clear();
}

void Tavi_Statstistiken::show_statistics(const EncoderStatistics& s) {
    // Fields 0 to 6 in caption order. The video and audio blocks follow at 7 and 17.
    const QString general[7] = {s.encoderTime,     s.clientsMax, s.clientsNow,   s.archiveSize,
                                s.archiveDuration, s.limitSize,  s.limitDuration};
    for (int i = 0; i < 7; ++i)
        infos_[size_t(i)]->setText(general[i]);
    // Writes one stream's ten figures into infos(first) to infos(first + 9). For the audio stream,
    // first = 17, so the last figure lands in 26, the last field.
    auto stream = [this](int first, const StreamFigures& f) {
        const QString texts[10] = {f.bitrateExpected, f.bitrateAvg,  f.bitrateNow, f.rateExpected,
                                   f.rateAvg,         f.rateNow,     f.count,      f.dropped,
                                   f.bytes,           f.bytesDropped};
        for (int k = 0; k < 10; ++k)
            infos_[size_t(first + k)]->setText(texts[k]);
    };
    stream(7, s.video);
    stream(17, s.audio);
    push_->setText(QStringLiteral("Weiterleitung: ") + s.push);
    push_->setVisible(!s.push.isEmpty());
    // The list is rebuilt on every tick. Connect times and kinds are read with QList::value, so a
    // shorter list leaves those cells empty instead of reading past its end.
    list_->clear();
    for (qsizetype i = 0; i < s.clientAddresses.size(); ++i) {
        auto* row = new QTreeWidgetItem(
            list_, {s.connectTimes.value(i), s.clientAddresses[i], s.clientKinds.value(i)});
        row->setData(0, Qt::UserRole, int(i + 1)); // numbered from 1
    }
}

// Updates the shared flag that Form_Load reads, then stores it in the beeper option.
void Tavi_Statstistiken::beep_Click() {
    beeper_flag() = beep_->isChecked() ? 1 : 0;
    kBeeperOption.write(qint16(beeper_flag()));
}

// Closing discards the window. The flag stops the cleared-signal handler, the timer stops the
// ticks, and the enclosing MDI sub-window (or the window itself when it has none) is deleted
// later.
void Tavi_Statstistiken::closeEvent(QCloseEvent* event) {
    event->accept();
    discarded_ = true;
    timer_.stop();
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    (frame ? frame : static_cast<QWidget*>(this))->deleteLater();
}
