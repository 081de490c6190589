// The configuration window: its tabs, Laden and Speichern over the pages, and its buttons.

#include "webcam/ui/tavi_config.h"

#include "controls/ui/tip_visibility.h"
#include "controls/ui/window_parts.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_placement.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_sources.h"
#include "webcam/ui/aufzeichnungen_page.h"
#include "webcam/ui/encoder_windows.h"
#include "webcam/ui/internes_page.h"
#include "webcam/ui/overlay_page.h"
#include "webcam/ui/port_page.h"
#include "webcam/ui/profile_page.h"
#include "webcam/ui/quellen_page.h"
#include "webcam/ui/weiterleitung_page.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Object name of the window, set in the constructor before the controls are built.
const QString kWindowName = QStringLiteral("Tavi_Config");
const QString kDesignCaption = QStringLiteral("Konfiguration");
// Log source for the status lines of Laden and Speichern. It stays fixed, while source() returns
// the window title, which init replaces with the webcam's caption.
const QString kLogSource = QStringLiteral("Tavi");
// 300 twips wider than the first design: the seventh tab ("Weiterleitung") shows beside
// the other six without scroll arrows.
constexpr int kDesignWidth = 8775;
// Design height in twips. designHeight adds the themed frame's height to it.
constexpr int kDesignHeight = 7455;

// Creates a push button under parent and registers it with set_control under a name of its own.
// The name can differ from the shown text, as "Uebernehmen" does from "Übernehmen".
QPushButton* button(QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    set_control(b, name);
    return b;
}

} // namespace

// The frame allowance is read each time this is called, so the size follows the current theme.
int Tavi_Config::designWidth() {
    return kDesignWidth + themed_frame().width;
}
int Tavi_Config::designHeight() {
    return kDesignHeight + themed_frame().height;
}

// encoder_ is a QPointer, so later calls can find out when the encoder has gone. The caption stays
// the design caption until init sets the webcam's own.
Tavi_Config::Tavi_Config(Encoder_Class& encoder, QWidget* parent)
    : QWidget(parent), encoder_(&encoder) {
    setObjectName(kWindowName);
    setWindowTitle(kDesignCaption);
    buildControls();
    resize_to_design(this, designWidth(), designHeight());
}

// The pages, tabs and buttons are children of this widget and are deleted by Qt with it.
Tavi_Config::~Tavi_Config() = default;

// Builds the title strip, the seven pages in a tab widget and the OK/Abbrechen/Übernehmen row. The
// Quellen and Profile pages also get this window as the owner of the windows they open.
void Tavi_Config::buildControls() {
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(kDesignCaption, this);
    set_control(title_, QStringLiteral("Menuleiste"), 1);
    set_heading_font(title_);
    layout->addWidget(title_);

    tabs_ = new QTabWidget(this);
    set_control(tabs_, QStringLiteral("SSTab2"));
    // The constructor got a reference, so encoder_ is live while the controls are built.
    Encoder_Class& e = *encoder_;
    quellen_ = new Quellen_Page(e, this, tabs_);
    profile_ = new Profile_Page(e, this, tabs_);
    port_ = new Port_Page(e, tabs_);
    overlay_ = new Overlay_Page(this, tabs_);
    aufzeichnungen_ = new Aufzeichnungen_Page(e, tabs_);
    internes_ = new Internes_Page(e, tabs_);
    // The Weiterleitung page gets only the encoder's push part.
    weiterleitung_ = new Weiterleitung_Page(e.push(), tabs_);
    // The tab order sets the indices. Form_Load finds the Weiterleitung tab with indexOf, so
    // retitling it does not depend on its position.
    tabs_->addTab(quellen_, QStringLiteral("Quellen"));
    tabs_->addTab(profile_, QStringLiteral("Profile"));
    tabs_->addTab(port_, QStringLiteral("Port"));
    tabs_->addTab(overlay_, QStringLiteral("Overlay"));
    tabs_->addTab(aufzeichnungen_, QStringLiteral("Aufzeichnungen"));
    tabs_->addTab(internes_, QStringLiteral("Internes"));
    tabs_->addTab(weiterleitung_, QStringLiteral("Weiterleitung"));
    layout->addWidget(tabs_, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    ok_ = button(this, QStringLiteral("ok"), QStringLiteral("OK"));
    // OK is the default button, so Enter triggers it.
    ok_->setDefault(true);
    cancel_ = button(this, QStringLiteral("Abbrechen"), QStringLiteral("Abbrechen"));
    apply_ = button(this, QStringLiteral("Uebernehmen"), QStringLiteral("Übernehmen"));
    // Apply starts disabled and is enabled only by changed(), which ignores everything while Laden
    // runs.
    apply_->setEnabled(false);
    for (QPushButton* b : {ok_, cancel_, apply_}) {
        b->setMinimumWidth(110);
        row->addWidget(b);
    }
    layout->addLayout(row);
    bind_default_and_cancel(this, ok_, cancel_);

    // Each page's edits reach changed(). The pages' own fills during Laden also emit these
    // signals, which is why loading_ exists.
    connect(quellen_, &Quellen_Page::changed, this, &Tavi_Config::changed);
    connect(profile_, &Profile_Page::changed, this, &Tavi_Config::changed);
    connect(port_, &Port_Page::changed, this, &Tavi_Config::changed);
    connect(overlay_, &Overlay_Page::changed, this, &Tavi_Config::changed);
    connect(aufzeichnungen_, &Aufzeichnungen_Page::changed, this, &Tavi_Config::changed);
    connect(internes_, &Internes_Page::changed, this, &Tavi_Config::changed);
    connect(weiterleitung_, &Weiterleitung_Page::changed, this, &Tavi_Config::changed);
    // A changed source waits for the next Laden before its profile can be edited.
    connect(quellen_, &Quellen_Page::sourcesChanged, this,
            [this] { profile_->editButton()->setEnabled(false); });
    // A saving that stops at a box holding no number keeps the window open on OK (the
    // operator can correct it).
    connect_dialog_buttons({ok_, cancel_, apply_}, {.load = [this] { Laden(); },
                                                    .close = [this] { close(); },
                                                    .try_save = [this] { return Speichern(); }});
}

// While Laden fills the pages, loading_ is true, so their signals leave Apply alone. Laden then
// disables Apply itself.
void Tavi_Config::changed() {
    if (!loading_) apply_->setEnabled(true);
}

// The Weiterleitung tab caption comes from that page's own language section and falls back to the
// German text when it is empty. The window is then translated and, when a main window is given,
// placed in it.
void Tavi_Config::Form_Load(const WindowHost* main) {
    log_debug(source(), QStringLiteral("Start Form_Load"));
    const QString caption = read_language_value(
        languages().language_file(), QStringLiteral("Weiterleitung_Page"), QStringLiteral("c_Tab"));
    tabs_->setTabText(tabs_->indexOf(weiterleitung_),
                      caption.isEmpty() ? QStringLiteral("Weiterleitung") : caption);
    translate_window(this);
    apply_tooltips(this);
    if (main) place_in_main_window(this, *main, designWidth(), designHeight(), 100);
    log_debug(source(), QStringLiteral("Ende Form_Load"));
}

// Returns silently once the encoder is gone. The filter found by webcam name may be null;
// overlay_->laden receives it as it is.
void Tavi_Config::init() {
    if (!encoder_) return;
    filter_ = Filter_Class::find(encoder_->WebcamName);
    const QString caption =
        languages().caption(LangCaption::T_Konfiguration) + u' ' + encoder_->WebcamName;
    setWindowTitle(caption);
    title_->setText(caption);
    Laden();
}

// Fills every page from the encoder. The overlay page is filled from the webcam's filter.
bool Tavi_Config::Laden() {
    Trace trace(source(), QStringLiteral("Laden"));
    if (!encoder_) {
        trace.fail(QStringLiteral("No encoder"));
        return false;
    }
    log_status(kLogSource, QStringLiteral("lade Encoderkonfiguration..."));
    // Held true for the page fills only, so none of them enables Apply.
    loading_ = true;
    quellen_->laden();
    profile_->laden();
    port_->laden();
    aufzeichnungen_->laden();
    internes_->laden();
    overlay_->laden(filter_);
    weiterleitung_->laden();

    loading_ = false;
    apply_->setEnabled(false);
    // loaded() runs after loading_ is cleared and before the edit button is set. A profile can be
    // edited only while some source is switched on.
    quellen_->loaded();
    profile_->editButton()->setEnabled(quellen_->anySource());
    clear_statuspanel();
    return true;
}

// In the stored order: a page whose box holds no number ends the saving there (what is
// stored so far stays).
bool Tavi_Config::Speichern() {
    // Saves in a fixed order. Quellen goes first, so a device "None" has already switched its
    // source off.
    Trace trace(source(), QStringLiteral("Speichern"));
    if (!encoder_) {
        trace.fail(QStringLiteral("No encoder"));
        return false;
    }
    Encoder_Class& e = *encoder_;
    log_status(kLogSource, QStringLiteral("speichere Encoderkonfiguration..."));
    quellen_->speichern();
    internes_->speichern();
    profile_->speichern();
    // The || short-circuits: when the port box holds no number, Aufzeichnungen is not saved, and
    // the steps below are skipped.
    if (!port_->speichern(trace) || !aufzeichnungen_->speichern(trace)) return false;

    // Refreshes the engine's sources only after every page before it has written to the encoder.
    EncoderSources& sources = e.sources();
    sources.Refresh_Video();
    sources.Refresh_Audio();
    sources.Refresh_Datei();
    sources.Refresh_Profil();
    sources.Refresh_Desc();
    profile_->storeFamily();
    overlay_->speichern();
    weiterleitung_->speichern();

    EncoderDialogOpeners& openers = encoder_dialog_openers();
    // Encoding video makes the preview; otherwise it is closed. Either opener may be unset, in
    // which case nothing happens.
    if (e.Encode_Video()) {
        if (openers.make_preview) openers.make_preview(e, nullptr);
    } else if (openers.close_preview) {
        openers.close_preview(e);
    }
    clear_statuspanel();
    return true;
}

// Closing only hides the window and marks it discarded. The window is not destroyed, and the owner
// can see the mark through discarded().
void Tavi_Config::closeEvent(QCloseEvent* event) {
    event->ignore();
    discarded_ = true;
    hide_child_window(this);
}
