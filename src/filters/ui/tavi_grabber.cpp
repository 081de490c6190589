/*
 * Builds and drives a webcam's grabber settings window with three tabs: the snapshot browser with
 * its preview, the folder, schedule, deletion limits and JPEG quality, and motion detection. The
 * constructor only creates the controls with their defaults and wires their signals. init binds
 * the window to a webcam name, and every later read or write goes through filter(), which looks
 * that webcam's Filter_Class up anew each time. laden copies the filter's settings into the
 * controls and speichern copies them back, while the four rule methods enable controls from the
 * check boxes and radio buttons, and any user edit turns Apply on.
 */
#include "filters/ui/tavi_grabber.h"

#include "controls/ui/control_colours.h"
#include "controls/ui/hintergrund.h"
#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/window_parts.h"
#include "core/busy_pointer.h"
#include "core/dialogs.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_host.h"
#include "filters/filter_class.h"
#include "filters/grabber_class.h"
#include "filters/grabber_values.h"
#include "platform/desktop.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Also the object name, which browse_Click uses as its log source.
const QString kWindowName = QStringLiteral("Tavi_Grabber");
const QString kSource = QStringLiteral("Tavi");
// Text number handed to language_text, together with the offending box text, for the error line
// speichern logs when a box holds no usable number.
constexpr int kNoNumberInRangeText = 127;
constexpr unsigned kColourTipRed = 0xC0C0FF; // light red (&HC0C0FF)

void make_bold(QWidget* w) {
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

QLabel* make_label(QWidget* parent, const QString& name, int index, const QString& text) {
    auto* label = new QLabel(text, parent);
    set_control(label, name, index);
    return label;
}

Hintergrund* make_frame(QWidget* parent, const QString& name, const QString& caption) {
    auto* frame = new Hintergrund(parent);
    set_control(frame, name);
    frame->setCaption(caption);
    return frame;
}

// Runs a button's work with the button disabled, unless it was disabled before.
void with_button_disabled(QPushButton* button, const std::function<void()>& work) {
    // Remembering the earlier state means a button that a rule had already disabled stays disabled
    // after the work.
    const bool was = button->isEnabled();
    button->setEnabled(false);
    work();
    if (was) button->setEnabled(true);
}

} // namespace

int Tavi_Grabber::designWidth() {
    // Fixed design width plus the current themed frame's width; the constructor and Form_Load size
    // the window from it.
    return 8340 + themed_frame().width;
}
int Tavi_Grabber::designHeight() {
    return 8475 + themed_frame().height;
}

Tavi_Grabber::Tavi_Grabber(QWidget* parent) : QWidget(parent) {
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("Grabber"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    title_ = make_label(this, QStringLiteral("Menuleiste"), 1, QStringLiteral("Grabber"));
    set_heading_font(title_);
    place_twips(title_, 120, 60, 7980, 375);

    igmdCheck_ = new QCheckBox(QStringLiteral("Grabber aktivieren"), this);
    set_control(igmdCheck_, QStringLiteral("IGMD_check"));
    make_bold(igmdCheck_);
    place_twips(igmdCheck_, 120, 660, 2400, 315);

    // tips_ is indexed by each tip's own index: 0 to 2 on the configuration tab, 3 here, 4 and 5
    // on the motion tab, as tipBox(i) returns them.
    tips_[3] = make_tip(this, QStringLiteral("Tipp"), 3,
                        QStringLiteral("Beachten Sie, dass der Grabber nur funktioniert, wenn er "
                                       "zum Zeitpunkt des Encoderstarts aktiviert  (gespeichert) "
                                       "war."));
    tips_[3]->setFillColor(vb_colour(kColourTipRed));
    place_twips(tips_[3], 2640, 420, 5460, 780);

    // The tab order matters: init and grabberRule switch tabs 1 and 2 by index, so the browser
    // must stay at index 0.
    tabs_ = new QTabWidget(this);
    set_control(tabs_, QStringLiteral("SSTab1"));
    place_twips(tabs_, 120, 1260, 7980, 6240);
    auto* browserPage = new QWidget;
    auto* configPage = new QWidget;
    auto* motionPage = new QWidget;
    tabs_->addTab(browserPage, QStringLiteral("Browser"));
    tabs_->addTab(configPage, QStringLiteral("Konfiguration"));
    tabs_->addTab(motionPage, QStringLiteral("Bewegungsmelder"));

    // ---- Tab 0: the snapshots and their preview ----------------------------------------------
    frames_[0] = make_frame(browserPage, QStringLiteral("Frame1"), QString());
    place_twips(frames_[0], 60, 60, 7800, 5460);
    // One column of bare file names; show_preview, open_Click and delete_Click join text(0) to the
    // stored IGPfad.
    list_ = new QTreeWidget(frames_[0]);
    set_control(list_, QStringLiteral("ListView1"));
    list_->setColumnCount(1);
    list_->setHeaderLabels({QStringLiteral("Files")});
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Extended selection lets delete_Click remove several files at once, while the preview and
    // open_Click use only the current item.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    place_twips(list_, 120, 240, 3000, 4440);
    preview_ = new QLabel(frames_[0]);
    set_control(preview_, QStringLiteral("Image2"));
    preview_->setScaledContents(true);
    preview_->setFrameShape(QFrame::StyledPanel);
    preview_->setFrameShadow(QFrame::Sunken);
    preview_->setAlignment(Qt::AlignCenter);
    place_twips(preview_, 3240, 240, 4440, 3330);
    auto button = [](QWidget* parent, const QString& name, const QString& text) {
        auto* b = new QPushButton(text, parent);
        set_control(b, name);
        return b;
    };
    refresh_ =
        button(frames_[0], QStringLiteral("refresh_button"), QStringLiteral("Aktualisieren"));
    place_twips(refresh_, 120, 4860, 1395, 375);
    open_ = button(frames_[0], QStringLiteral("Oeffnen"), QStringLiteral("Öffnen"));
    place_twips(open_, 1605, 4860, 1395, 375);
    delete_ = button(frames_[0], QStringLiteral("Loeschen"), QStringLiteral("Löschen"));
    place_twips(delete_, 3240, 4860, 1395, 375);
    snapshot_ = button(frames_[0], QStringLiteral("Snapshot"), QStringLiteral("Snapshot"));
    // Stays disabled until grabberRule finds the grabber check box ticked.
    snapshot_->setEnabled(false);
    place_twips(snapshot_, 6285, 4860, 1395, 375);

    // ---- Tab 1: folder, schedule, limits and quality -----------------------------------------
    make_label(configPage, QStringLiteral("Label2"), -1, QStringLiteral("Zielpfad:"))
        ->setGeometry(twips(120), twips(180), twips(1000), twips(255));
    pfad_ = new QLineEdit(configPage);
    set_control(pfad_, QStringLiteral("pfad"));
    // Read-only, so the folder changes only through browse_Click or laden; either way textChanged
    // enables Apply.
    pfad_->setReadOnly(true);
    place_twips(pfad_, 1140, 150, 5220, 315);
    browse_ = button(configPage, QStringLiteral("Durchsuchen"), QStringLiteral("Durchsuchen..."));
    place_twips(browse_, 6480, 135, 1380, 345);
    tips_[0] = make_tip(configPage, QStringLiteral("Tipp"), 0,
                        QStringLiteral("Sie können hier festlegen, wo die Bilder für diese Cam "
                                       "abgelegt werden. Die gespeicherten Files unterliegen "
                                       "einer Namenskonvention und enthalten immer ein "
                                       "Schlüsselwort (Manuell, Schedule, Motion) und einen "
                                       "Zeitstempel."));
    place_twips(tips_[0], 120, 540, 7740, 780);

    frames_[1] =
        make_frame(configPage, QStringLiteral("Hintergrund1"), QStringLiteral("Zeitplaner"));
    place_twips(frames_[1], 60, 1380, 7800, 2040);
    igCheck_ = new QCheckBox(QStringLiteral("grabben nach Zeitplan aktivieren"), frames_[1]);
    set_control(igCheck_, QStringLiteral("IG_Check"));
    make_bold(igCheck_);
    place_twips(igCheck_, 120, 300, 7560, 315);
    targets_[0] = new mycaptions(frames_[1]);
    set_control(targets_[0], QStringLiteral("target_cap1"));
    targets_[0]->setCaption(QStringLiteral("Zieldatei: "));
    targets_[0]->setLocked(true);
    targets_[0]->setProzent_Text(82);
    place_twips(targets_[0], 120, 660, 7560, 315);
    make_label(frames_[1], QStringLiteral("Label3"), -1, QStringLiteral("Zeitinterval:"))
        ->setGeometry(twips(120), twips(1050), twips(1300), twips(255));
    // Text4 to Text7 hold days, hours, minutes and seconds in that order, the order speichern
    // passes to join_interval; the defaults add up to 5 minutes.
    const char* const units[] = {"Tage", "Stunden", "Minuten", "Sekunden"};
    const char* const defaults[] = {"0", "0", "5", "0"};
    for (int i = 0; i < 4; ++i) {
        auto* box = new QLineEdit(QString::fromLatin1(defaults[i]), frames_[1]);
        set_control(box, QStringLiteral("Text%1").arg(4 + i));
        // Disabled until scheduleRule sees the schedule check box ticked.
        box->setEnabled(false);
        box->setAlignment(Qt::AlignRight);
        place_twips(box, 1500 + i * 1500, 1020, 540, 315);
        make_label(frames_[1], QStringLiteral("Label%1").arg(4 + i), -1,
                   QString::fromLatin1(units[i]))
            ->setGeometry(twips(2100 + i * 1500), twips(1050), twips(900), twips(255));
        interval_[size_t(i)] = box;
        // textEdited fires only on typing, so laden's setText calls do not enable Apply through
        // these boxes.
        connect(box, &QLineEdit::textEdited, this, &Tavi_Grabber::enableApply);
    }
    tips_[1] = make_tip(frames_[1], QStringLiteral("Tipp"), 1,
                        QStringLiteral("Hier können Sie angeben in welchen Interval ein Bild vom "
                                       "Stream gegrabbt werden soll. Z.b.: alle 5 Minuten ein "
                                       "Bild."));
    place_twips(tips_[1], 120, 1440, 7560, 480);

    frames_[2] =
        make_frame(configPage, QStringLiteral("Hintergrund2"), QStringLiteral("Bilder Limits"));
    place_twips(frames_[2], 60, 3480, 7800, 2130);
    const char* const optionTexts[] = {"Anzahl limitieren", "Zeitraum limitieren"};
    const char* const limitDefaults[] = {"100", "1"};
    const char* const limitUnits[] = {"Bilder", "Tage"};
    // Option i enables only limit box i through limitRule; speichern stores mode 0 for option 0
    // and mode 1 otherwise.
    for (int i = 0; i < 2; ++i) {
        auto* option = new QRadioButton(QString::fromUtf8(optionTexts[i]), frames_[2]);
        set_control(option, QStringLiteral("Option1"), i);
        place_twips(option, 120, 300 + i * 390, 2400, 315);
        options_[size_t(i)] = option;
        // clicked fires only on user action, so laden's setChecked calls do not reach limitRule
        // and enableApply here; laden runs limitRule itself.
        connect(option, &QRadioButton::clicked, this, [this] {
            limitRule();
            enableApply();
        });
        auto* box = new QLineEdit(QString::fromLatin1(limitDefaults[i]), frames_[2]);
        set_control(box, QStringLiteral("Text2"), i);
        box->setAlignment(Qt::AlignRight);
        place_twips(box, 2580, 270 + i * 390, 900, 315);
        limits_[size_t(i)] = box;
        connect(box, &QLineEdit::textEdited, this, &Tavi_Grabber::enableApply);
        make_label(frames_[2], QStringLiteral("Label%1").arg(8 + i), -1,
                   QString::fromLatin1(limitUnits[i]))
            ->setGeometry(twips(3540), twips(300 + i * 390), twips(1000), twips(255));
    }
    // These defaults match what limitRule gives with option 0 checked: count box enabled, days box
    // disabled.
    options_[0]->setChecked(true);
    limits_[1]->setEnabled(false);
    tips_[2] = make_tip(frames_[2], QStringLiteral("Tipp"), 2,
                        QStringLiteral("Sie können die Anzahl der gespeicherten Bilder nach dem "
                                       "Rotationsprinzip limitieren oder die Bilder nach einem "
                                       "bestimmten Zeitraum löschen  lassen."));
    place_twips(tips_[2], 120, 1080, 7560, 480);

    // The two sliders with their percent boxes: quality (tab 1), sensitivity (tab 2).
    auto make_slider = [this](QWidget* parent, int i, const QString& labelName,
                              const QString& labelText, int top) {
        make_label(parent, labelName, -1, labelText)
            ->setGeometry(twips(120), twips(top + 30), twips(1620), twips(255));
        auto* slider = new QSlider(Qt::Horizontal, parent);
        set_control(slider, QStringLiteral("Slider1"), i);
        // This range bounds validatePercent's clamping and laden's stored values: a stored 120
        // would show as 100.
        slider->setRange(0, 100);
        slider->setValue(50);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(10);
        place_twips(slider, 1800, top - 30, 4560, 390);
        auto* box = new QLineEdit(QStringLiteral("50"), parent);
        set_control(box, QStringLiteral("Text1"), i);
        box->setAlignment(Qt::AlignRight);
        place_twips(box, 6480, top, 600, 315);
        make_label(parent, QStringLiteral("Label%1").arg(12 + i), -1, QStringLiteral("%"))
            ->setGeometry(twips(7140), twips(top + 30), twips(300), twips(255));
        sliders_[size_t(i)] = slider;
        percents_[size_t(i)] = box;
        // The slider writes its percent box with setText, which emits no textEdited, so slider and
        // box do not feed back into each other. Any setValue, including laden's, reaches
        // enableApply here, which laden undoes at its end.
        connect(slider, &QSlider::valueChanged, this, [this, i](int v) {
            percents_[size_t(i)]->setText(QString::number(v));
            enableApply();
        });
        connect(box, &QLineEdit::textEdited, this, &Tavi_Grabber::enableApply);
        // Validation runs when the box loses focus or on Enter: typing 150 moves the slider to 100
        // and the box then reads 100.
        connect(box, &QLineEdit::editingFinished, this, [this, i] { validatePercent(i); });
    };
    make_slider(frames_[2], 0, QStringLiteral("Label11"), QStringLiteral("Jpg Qualitaet:"), 1680);

    // ---- Tab 2: motion detection ---------------------------------------------------------------
    frames_[3] =
        make_frame(motionPage, QStringLiteral("Hintergrund3"), QStringLiteral("Bewegungsmelder"));
    place_twips(frames_[3], 60, 60, 7800, 3060);
    mdCheck_ = new QCheckBox(QStringLiteral("grabben bei Bewegung aktivieren"), frames_[3]);
    set_control(mdCheck_, QStringLiteral("MD_Check"));
    make_bold(mdCheck_);
    place_twips(mdCheck_, 120, 300, 7560, 315);
    targets_[1] = new mycaptions(frames_[3]);
    set_control(targets_[1], QStringLiteral("target_cap2"));
    targets_[1]->setCaption(QStringLiteral("Zieldatei: "));
    targets_[1]->setLocked(true);
    targets_[1]->setProzent_Text(82);
    place_twips(targets_[1], 120, 660, 7560, 315);
    make_slider(frames_[3], 1, QStringLiteral("Label10"), QStringLiteral("Empfindlichkeit:"), 1110);
    // Sensitivity stays disabled until motionRule sees the motion check box ticked.
    sliders_[1]->setEnabled(false);
    percents_[1]->setEnabled(false);
    tips_[5] = make_tip(frames_[3], QStringLiteral("Tipp"), 5,
                        QStringLiteral("Höhere Werte bedeuten besseres Erkennen von Bewegung."));
    place_twips(tips_[5], 120, 1560, 7560, 300);
    redCheck_ = new QCheckBox(QStringLiteral("Bewegung im Stream rot markieren"), frames_[3]);
    set_control(redCheck_, QStringLiteral("red_check"));
    redCheck_->setEnabled(false);
    place_twips(redCheck_, 120, 1980, 7560, 315);
    tips_[4] = make_tip(frames_[3], QStringLiteral("Tipp"), 4,
                        QStringLiteral("Beachten Sie, dass die rote Bewegungsanzeige nur "
                                       "funktioniert, wenn der Encoder gestartet wurde."));
    place_twips(tips_[4], 120, 2400, 7560, 540);

    // ---- Buttons ------------------------------------------------------------------------------
    const DialogButtons buttons = make_dialog_buttons(this, 7590, {3360, 4935, 6510}, 1455);
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    apply_ = buttons.apply;

    connect(igmdCheck_, &QCheckBox::clicked, this, [this] {
        grabberRule();
        enableApply();
    });
    connect(igCheck_, &QCheckBox::clicked, this, [this] {
        scheduleRule();
        enableApply();
    });
    connect(mdCheck_, &QCheckBox::clicked, this, [this] {
        motionRule();
        enableApply();
    });
    connect(redCheck_, &QCheckBox::clicked, this, &Tavi_Grabber::enableApply);
    connect(pfad_, &QLineEdit::textChanged, this, &Tavi_Grabber::enableApply);
    // Both signals lead to show_preview, so clicking the current row again also reloads its image
    // from disk.
    connect(list_, &QTreeWidget::itemClicked, this, [this] { show_preview(); });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { show_preview(); });
    connect(refresh_, &QPushButton::clicked, this, &Tavi_Grabber::refresh_Click);
    connect(snapshot_, &QPushButton::clicked, this, &Tavi_Grabber::snapshot_Click);
    connect(delete_, &QPushButton::clicked, this, &Tavi_Grabber::delete_Click);
    connect(open_, &QPushButton::clicked, this, &Tavi_Grabber::open_Click);
    connect(browse_, &QPushButton::clicked, this, &Tavi_Grabber::browse_Click);
    connect_dialog_buttons(
        buttons, {[this] { laden(); }, [this] { speichern(); }, [this] { close_window(); }});

    resize_to_design(this, designWidth(), designHeight());
}

Filter_Class* Tavi_Grabber::filter() const {
    // Looked up on every call and may be null when the webcam has no filter object; each caller
    // checks for that.
    return Filter_Class::find(webcam_);
}

void Tavi_Grabber::Form_Load(const WindowHost* main) {
    settings_form_load(this, main, designWidth(), designHeight());
    for (Hintergrund* frame : frames_)
        frame->setCaption(frame->Caption()); // laid out anew for the translated caption
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
}

void Tavi_Grabber::init(const QString& webcam) {
    webcam_ = webcam;
    // With a blank between the two, as the other windows of a webcam have it.
    const QString caption = languages().caption(LangCaption::T_Grabber) + u' ' + webcam;
    setWindowTitle(caption);
    title_->setText(caption);
    // Both tabs start disabled; laden's closing grabberRule enables them again when the grabber
    // check box is ticked.
    tabs_->setTabEnabled(1, false);
    tabs_->setTabEnabled(2, false);
    // Rewrites both percent boxes from their sliders. A box holding an in-range number calls
    // enableApply, which laden's final apply_->setEnabled(false) clears.
    validatePercent(0);
    validatePercent(1);
    laden();
    // Runs after laden so the listing comes from the folder just shown.
    list_files(false);
}

void Tavi_Grabber::laden() {
    Trace trace(caption(), QStringLiteral("laden"));
    Filter_Class* f = filter();
    // Without a filter object the trace records the failure and every control keeps its current
    // content.
    if (!f) {
        trace.fail(QStringLiteral("No filter object for '%1'").arg(webcam_));
        return;
    }
    BusyPointer busy;
    log_status(kSource, QStringLiteral("lade Grabberkonfiguration..."));
    igCheck_->setChecked(f->IGactiv());
    pfad_->setText(f->IGPfad());
    // The target captions show the naming pattern under the stored folder, not under the folder
    // being edited in pfad_.
    targets_[0]->setText(f->IGPfad() + QStringLiteral("/Schedule_YYYYMMDDhhmmss.jpg"));
    targets_[1]->setText(f->IGPfad() + QStringLiteral("/Motion_YYYYMMDDhhmmss.jpg"));
    sliders_[0]->setValue(f->IGImageQuality());
    // Taken from the slider rather than from the filter, so the box shows the value as the
    // slider's 0 to 100 range clamped it.
    percents_[0]->setText(QString::number(sliders_[0]->value()));
    limits_[0]->setText(QString::number(f->IGDeletecount()));
    // Shown through age_days; speichern turns the box text back with age_seconds.
    limits_[1]->setText(QString::number(age_days(f->IGDeleteInterval())));
    options_[0]->setChecked(f->IGDeleteMode() == 0);
    options_[1]->setChecked(f->IGDeleteMode() == 1);
    // Runs after both options are set, so the enabled limit box follows the stored mode.
    limitRule();
    const IntervalParts parts = split_interval(f->IGInterval());
    interval_[0]->setText(QString::number(parts.days));
    interval_[1]->setText(QString::number(parts.hours));
    interval_[2]->setText(QString::number(parts.minutes));
    interval_[3]->setText(QString::number(parts.seconds));
    // Runs after the interval boxes are filled, so they are enabled only when scheduled grabbing
    // is ticked.
    scheduleRule();
    mdCheck_->setChecked(f->MDactiv());
    sliders_[1]->setValue(f->MDSens());
    percents_[1]->setText(QString::number(sliders_[1]->value()));
    redCheck_->setChecked(f->MDRedArea());
    motionRule();
    igmdCheck_->setChecked(f->IGMDactiv());
    // Runs last; it enables the tabs and the snapshot button only from the grabber check box.
    grabberRule();
    // Disabled last because pfad_'s textChanged and the slider setValue calls above have each
    // turned Apply on.
    apply_->setEnabled(false);
    clear_statuspanel();
}

bool Tavi_Grabber::speichern() {
    Trace trace(caption(), QStringLiteral("speichern"));
    Filter_Class* f = filter();
    if (!f) {
        trace.fail(QStringLiteral("No filter object for '%1'").arg(webcam_));
        return false;
    }
    log_status(kSource, QStringLiteral("speichere Grabberkonfiguration..."));
    // Logs the language text with the rejected input and yields false, so each failed check ends
    // speichern in one line.
    auto no_number = [&](const QString& text) {
        trace.fail(language_text(kNoNumberInRangeText, text));
        return false;
    };
    // The setters run in order, so when a later box fails, the values set before it are already on
    // the filter object; IGsave and MDsave run only after every box has parsed.
    f->setIGMDactiv(igmdCheck_->isChecked());
    f->setIGactiv(igCheck_->isChecked());
    f->setIGPfad(pfad_->text());
    f->setIGImageQuality(qint16(sliders_[0]->value()));
    const auto count = box_number(limits_[0]->text());
    if (!count) return no_number(limits_[0]->text());
    f->setIGDeletecount(*count);
    const auto age = age_seconds(limits_[1]->text());
    if (!age) return no_number(limits_[1]->text());
    f->setIGDeleteInterval(*age);
    f->setIGDeleteMode(options_[0]->isChecked() ? 0 : 1);
    const auto interval = join_interval(interval_[0]->text(), interval_[1]->text(),
                                        interval_[2]->text(), interval_[3]->text());
    if (!interval) {
        QStringList texts;
        for (const QLineEdit* box : interval_)
            texts << box->text();
        // The error line lists all four interval texts, for example "0, x, 5, 0".
        return no_number(texts.join(QStringLiteral(", ")));
    }
    f->setIGInterval(*interval);
    f->setMDactiv(mdCheck_->isChecked());
    f->setMDSens(qint16(sliders_[1]->value()));
    f->setMDRedArea(redCheck_->isChecked());
    f->IGsave();
    f->MDsave();
    clear_statuspanel();
    return true;
}

void Tavi_Grabber::list_files(bool selectLast) {
    Filter_Class* f = filter();
    // Without a filter object the table is empty, so the list is cleared and the preview clears
    // too.
    const SnapshotTable table = f ? list_snapshots(f->IGPfad()) : SnapshotTable{};
    // Hidden while being refilled, then shown again.
    list_->hide();
    list_->clear();
    for (const QString& name : table.names)
        new QTreeWidgetItem(list_, QStringList{name});
    if (list_->topLevelItemCount() > 0) {
        // With the newest-first listing, selectLast picks the oldest snapshot; delete_Click uses
        // this after removing files.
        QTreeWidgetItem* row = list_->topLevelItem(selectLast ? list_->topLevelItemCount() - 1 : 0);
        list_->setCurrentItem(row);
        row->setSelected(true);
    }
    list_->show();
    show_preview();
    // Focus only when the window is showing, since init calls this before the window is shown.
    if (isVisible()) list_->setFocus();
}

void Tavi_Grabber::show_preview() {
    const QTreeWidgetItem* row = list_->currentItem();
    Filter_Class* f = filter();
    // No current row, an empty name or no filter all leave an empty preview.
    if (!row || row->text(0).isEmpty() || !f) {
        preview_->clear();
        return;
    }
    // The image is read from disk on every call, and repaint draws it at once rather than at the
    // next event round.
    preview_->setPixmap(QPixmap(path_join(f->IGPfad(), row->text(0))));
    preview_->repaint();
}

// ---- Control rules ----------------------------------------------------------------------

void Tavi_Grabber::grabberRule() {
    const bool on = igmdCheck_->isChecked();
    // Tabs 1 and 2 and the snapshot button follow the grabber check box; the browser tab is never
    // disabled.
    tabs_->setTabEnabled(1, on);
    tabs_->setTabEnabled(2, on);
    snapshot_->setEnabled(on);
}

void Tavi_Grabber::scheduleRule() {
    for (QLineEdit* box : interval_)
        box->setEnabled(igCheck_->isChecked());
}

void Tavi_Grabber::motionRule() {
    const bool on = mdCheck_->isChecked();
    redCheck_->setEnabled(on);
    percents_[1]->setEnabled(on);
    sliders_[1]->setEnabled(on);
}

void Tavi_Grabber::limitRule() {
    // With exactly one option checked, exactly one limit box is editable.
    limits_[0]->setEnabled(options_[0]->isChecked());
    limits_[1]->setEnabled(options_[1]->isChecked());
}

void Tavi_Grabber::validatePercent(int i) {
    QSlider* slider = sliders_[size_t(i)];
    const std::optional<qint32> v = percent_box_value(percents_[size_t(i)]->text());
    // Examples: "abc" puts the slider's value back in the box, "150" moves the slider to 100, "-5"
    // moves it to 0. Only the in-range branch calls enableApply directly; a clamped setValue
    // enables Apply through valueChanged only when the slider's value actually changes.
    if (!v) {
        // No number: the box shows the slider's value again.
    } else if (*v > slider->maximum()) {
        slider->setValue(slider->maximum());
    } else if (*v < slider->minimum()) {
        slider->setValue(slider->minimum());
    } else {
        slider->setValue(*v);
        enableApply();
    }
    // The box is always rewritten from the slider, so it ends up holding a number within range.
    percents_[size_t(i)]->setText(QString::number(slider->value()));
}

void Tavi_Grabber::enableApply() {
    apply_->setEnabled(true);
}

// ---- Buttons ----------------------------------------------------------------------------

void Tavi_Grabber::refresh_Click() {
    with_button_disabled(refresh_, [this] { list_files(false); });
}

void Tavi_Grabber::snapshot_Click() {
    // Disabled during the wait so a second click cannot request another snapshot meanwhile.
    snapshot_->setEnabled(false);
    // Without a filter object nothing is requested, but the list is still refreshed after the
    // wait.
    if (Filter_Class* f = filter()) f->Do_IG(true);
    wait_with_events(1000); // the grabber writes the file meanwhile
    list_files(false);      // the newest first: the new snapshot is selected
    grabberRule();          // enabled again while the grabber is ticked
}

void Tavi_Grabber::delete_Click() {
    with_button_disabled(delete_, [this] {
        Filter_Class* f = filter();
        if (!f) return;
        // A file that cannot be removed is logged with its path and the error text, and the loop
        // goes on with the others.
        for (const QTreeWidgetItem* row : list_->selectedItems()) {
            if (row->text(0).isEmpty()) continue;
            QFile file(path_join(f->IGPfad(), row->text(0)));
            if (!file.remove())
                log_error(caption() + QStringLiteral(" / Loeschen_Click"),
                          file.fileName() + QStringLiteral(": ") + file.errorString());
        }
        list_files(true);
    });
}

void Tavi_Grabber::open_Click() {
    with_button_disabled(open_, [this] {
        const QTreeWidgetItem* row = list_->currentItem();
        Filter_Class* f = filter();
        if (row && !row->text(0).isEmpty() && f) shell_open(path_join(f->IGPfad(), row->text(0)));
    });
}

void Tavi_Grabber::browse_Click() {
    const QString source = objectName();
    log_debug(source, QStringLiteral("Start Durchsuchen_Click "));
    // No value means the dialog was cancelled. A chosen folder is taken only when it exists, and
    // taking it enables Apply through pfad_'s textChanged.
    const std::optional<QString> chosen = dialogs().folder(caption(), pfad_->text());
    if (!chosen) return; // cancelled
    if (folder_exists(*chosen)) pfad_->setText(*chosen);
    log_debug(source, QStringLiteral("Ende Durchsuchen_Click "));
}

void Tavi_Grabber::close_window() {
    log_debug(caption(), QStringLiteral("Start Form_Unload"));
    hide_child_window(this);
    log_debug(caption(), QStringLiteral("Ende Form_Unload"));
}

// ---- Opening ----------------------------------------------------------------------------

Tavi_Grabber* open_grabber_window(WindowHost& main, const QString& webcam) {
    // One window per webcam name; the QPointer becomes null once its window is destroyed, so the
    // next call creates a new one.
    static QMap<QString, QPointer<Tavi_Grabber>> windows;
    QPointer<Tavi_Grabber>& window = windows[webcam];
    if (!window) {
        window = new Tavi_Grabber(main.hostWidget());
        main.addChildWindow(window);
    }
    // Form_Load runs only when the window is not already showing. init runs on every call, so
    // reopening an open window reloads the stored settings over any unsaved edits.
    if (!child_window_visible(window)) window->Form_Load(&main);
    window->init(webcam);
    show_child_window(window);
    if (window->isVisible() && window->isEnabled()) window->setFocus();
    return window;
}

void show_grabber_window(WindowHost& main, const QString& webcam) {
    // A webcam without a Grabber_Class gets an error line and no window.
    Grabber_Class* grabber = Grabber_Class::find(webcam);
    if (!grabber) {
        log_error(QStringLiteral("Tavi_Grabber / show_Grabber"),
                  QStringLiteral("Webcam '%1' not found").arg(webcam));
        return;
    }
    // The window is opened through this callback, which is handed to the webcam's show_Grabber.
    grabber->show_Grabber([&] { open_grabber_window(main, webcam); });
}
