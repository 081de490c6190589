/*
 * Builds and runs the general settings window. It has four check boxes, an encoder list and three
 * tip boxes, placed in twips inside a Hintergrund frame, plus three dialog buttons. laden copies
 * the Allgemeines_Class values and each encoder's Autostart into the controls. speichern writes
 * them back, matching list rows to encoders by name, and applies the tooltip setting.
 * applyEnabling ties the minimised box to box 2 and the list to box 1. The loading_ flag keeps
 * Apply disabled while laden fills the list. open_allgemein_window keeps one instance in a static
 * QPointer and reloads it on every open.
 */
#include "admin/ui/tavi_allgemein.h"

#include "admin/allgemeines_class.h"
#include "controls/ui/hintergrund.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/tip_visibility.h"
#include "controls/ui/window_parts.h"
#include "core/busy_pointer.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_host.h"
#include "core/ui/window_placement.h"
#include "webcam/controller_class.h"
#include "webcam/encoder_class.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace {

const QString kWindowName = QStringLiteral("Tavi_Allgemein");
const QString kSource = QStringLiteral("Tavi");

// Linear search by WebcamName that skips null entries. It returns the first match, so of two
// encoders with the same name only the first is found, and it returns nullptr when nothing
// matches.
Encoder_Class* find_encoder(const QList<Encoder_Class*>& encoders, const QString& name) {
    for (Encoder_Class* e : encoders)
        if (e && e->WebcamName == name) return e;
    return nullptr;
}

} // namespace

int Tavi_Allgemein::designWidth() {
    return 8370 + themed_frame().width;
}
int Tavi_Allgemein::designHeight() {
    return 7395 + themed_frame().height;
}

Tavi_Allgemein::Tavi_Allgemein(QWidget* parent, EncoderSource encoders)
    : QWidget(parent), encoders_(std::move(encoders)) {
    // An empty source falls back to the controller's Encoder_Collection, queried anew on each
    // call, so laden and speichern each see the registry as it is at that moment.
    if (!encoders_) encoders_ = [] { return controller().Encoder_Collection(); };
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("Allgemeines"));

    title_ = make_title_label(this, QStringLiteral("Allgemeines"));
    place_twips(title_, 120, 120, 8010, 375);

    auto* frame = new Hintergrund(this);
    set_control(frame, QStringLiteral("Hintergrund1"));
    set_control(frame->captionLabel(), QStringLiteral("Hintergrund1"));
    frame->setCaption(QStringLiteral("Allgemeine Einstellungen"));
    place_twips(frame, 120, 600, 8010, 5520);

    // index is the control-array index used by set_control and checks_, not the creation order.
    struct Check {
        int index;
        const char* caption;
        int left, top, width;
    };
    // Box 1 is created last but stored at checks_[1]. The "minimiert" box starts at left 600
    // instead of 240, indenting it under box 2.
    const Check checks[] = {
        {0, "In allen Formularen die gelben Tooltips anzeigen", 240, 360, 7500},
        {2, "Software bei jedem Neustart des Rechners automatisch starten.", 240, 1320, 7500},
        {3, "minimiert", 600, 1680, 3000},
        {1, "folgende Encoder nach dem Laden der Software starten:", 240, 2640, 7500},
    };
    for (const Check& c : checks) {
        auto* box = new QCheckBox(QString::fromUtf8(c.caption), frame);
        set_control(box, QStringLiteral("allgem_check"), c.index);
        place_twips(box, c.left, c.top, c.width, 315);
        checks_[size_t(c.index)] = box;
        // Every click reapplies the enabling rules before marking Apply, so unticking box 2 clears
        // box 3 at once.
        connect(box, &QCheckBox::clicked, this, [this] {
            applyEnabling();
            enableApply();
        });
    }

    list_ = new QListWidget(frame);
    set_control(list_, QStringLiteral("List1"));
    place_twips(list_, 600, 3000, 7200, 1440);
    // itemChanged also fires for setCheckState calls made by laden; the loading_ guard in
    // enableApply ignores those.
    connect(list_, &QListWidget::itemChanged, this, &Tavi_Allgemein::enableApply);
    connect(list_, &QListWidget::itemClicked, this, &Tavi_Allgemein::enableApply);

    const char* const tipTexts[] = {
        "Blendet die gelben Hinweisfelder in allen Fenstern ein oder aus. Bereits offene "
        "Fenster übernehmen die Einstellung beim nächsten Öffnen.",
        "Startet Tavi bei der Anmeldung am Desktop, auf Wunsch minimiert im Tray.",
        "Die angehakten Encoder werden nach jedem Start der Software automatisch gestartet.",
    };
    // One top (in twips) per tip text; the loop and tips_ both assume exactly three tips.
    const int tipTops[] = {720, 1980, 4530};
    for (int i = 0; i < 3; ++i) {
        tips_[size_t(i)] =
            make_tip(frame, QStringLiteral("Tipp"), i, QString::fromUtf8(tipTexts[i]));
        place_twips(tips_[size_t(i)], 240, tipTops[i], 7560, 555);
    }

    const DialogButtons buttons = make_dialog_buttons(this, 6480, {3360, 4935, 6510}, 1455);
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    apply_ = buttons.apply;

    connect_dialog_buttons(
        buttons, {[this] { laden(); }, [this] { speichern(); }, [this] { close_window(); }});

    resize_to_design(this, designWidth(), designHeight());
}

void Tavi_Allgemein::Form_Load(const WindowHost* main) {
    settings_form_load(this, main, designWidth(), designHeight());
}

// Runs on every open, so the controls are always refilled from the stored settings.
void Tavi_Allgemein::init() {
    const QString caption = languages().caption(LangCaption::T_Allgemeines);
    setWindowTitle(caption);
    title_->setText(caption);
    laden();
}

void Tavi_Allgemein::laden() {
    Trace trace(windowTitle(), QStringLiteral("laden"));
    BusyPointer busy;
    log_status(kSource, QStringLiteral("lade Allgemeindaten..."));
    // Set before the list is filled so the itemChanged signals from setCheckState do not enable
    // Apply.
    loading_ = true;
    const Allgemeines_Class& a = allgemeines();
    checks_[0]->setChecked(a.Tooltips());
    checks_[2]->setChecked(a.autostart());
    checks_[3]->setChecked(a.autostart_min());
    list_->clear();
    bool anyTicked = false;
    for (Encoder_Class* encoder : encoders_()) {
        if (!encoder) continue;
        auto* item = new QListWidgetItem(encoder->WebcamName, list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(encoder->Autostart() ? Qt::Checked : Qt::Unchecked);
        // Box 1 ends up ticked when at least one encoder has Autostart. With no encoders, or none
        // ticked, it stays unticked, which disables the list.
        anyTicked = anyTicked || encoder->Autostart();
    }
    checks_[1]->setChecked(anyTicked);
    // setChecked does not emit clicked, so the enabling rules must be applied here explicitly.
    applyEnabling();
    loading_ = false;
    clear_statuspanel();
    // Done after loading_ is reset, so the window opens with Apply off.
    apply_->setEnabled(false);
}

void Tavi_Allgemein::speichern() {
    Trace trace(windowTitle(), QStringLiteral("speichern"));
    log_status(kSource, QStringLiteral("speichere Allgemeindaten..."));
    BusyPointer busy;
    Allgemeines_Class& a = allgemeines();
    a.setTooltips(checks_[0]->isChecked());
    a.setAutostart(checks_[2]->isChecked());
    a.setAutostart_min(checks_[3]->isChecked());
    // Passes the values just stored to write_autostart.
    a.write_autostart(a.autostart(), a.autostart_min());
    const bool startEncoders = checks_[1]->isChecked();
    const QList<Encoder_Class*> encoders = encoders_();
    // Rows are matched by name against a fresh encoder list, and a row whose encoder has vanished
    // is skipped. With box 1 unticked every found encoder gets setAutostart(false), even for a
    // ticked row.
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem* item = list_->item(row);
        if (Encoder_Class* encoder = find_encoder(encoders, item->text()))
            encoder->setAutostart(startEncoders && item->checkState() == Qt::Checked);
    }
    apply_tooltips(this, a.Tooltips());
    clear_statuspanel();
}

void Tavi_Allgemein::applyEnabling() {
    // Box 3 (minimised) only with box 2 (start with the session); the list only with box 1.
    if (!checks_[2]->isChecked()) checks_[3]->setChecked(false);
    checks_[3]->setEnabled(checks_[2]->isChecked());
    list_->setEnabled(checks_[1]->isChecked());
}

void Tavi_Allgemein::enableApply() {
    if (!loading_) apply_->setEnabled(true);
}

void Tavi_Allgemein::close_window() {
    hide_child_window(this);
}

void open_allgemein_window(WindowHost& main) {
    // QPointer becomes null when the window is destroyed, so the next open builds a new one.
    static QPointer<Tavi_Allgemein> window;
    if (!window) {
        window = new Tavi_Allgemein(main.hostWidget());
        main.addChildWindow(window);
    }
    // The load handler runs only for a hidden window. init (and so laden) runs every time, so
    // reopening a visible window replaces unsaved edits with stored values.
    if (!child_window_visible(window)) window->Form_Load(&main);
    window->init();
    show_child_window(window);
    window->checkBox(0)->setFocus();
}
