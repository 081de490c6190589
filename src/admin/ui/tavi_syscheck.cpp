/*
 * Builds the system check window. It holds one mycaptions field and one tip per SystemCheck test,
 * Refresh, OK and Cancel buttons, and a SystemCheck whose observer repaints a field with the state
 * text, the colour and, on failure, the reason as tooltip. init replaces the SystemCheck with one
 * named by the translated caption and reattaches the observer. start_Tests hands over the shared
 * chat server and runs the tests while OK and Refresh are disabled. open_syscheck_window keeps one
 * instance, removes the MDI frame's control box at creation and runs the tests on every open.
 */
#include "admin/ui/tavi_syscheck.h"

#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/window_parts.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_host.h"

#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

namespace {

const QString kWindowName = QStringLiteral("Tavi_SysCheck");

// Indexed by test number i, as are the fields and tips.
const char* const kCaptions[SystemCheck::kTests] = {
    "Internet Connection:", "Internet Access:",        "Internet IP:",
    "Port 8081 (Webcam1):", "Port 8079 (Chatserver):", "WebClient IP Settings:"};

const char* const kTips[SystemCheck::kTests] = {
    "Meldet das System eine Verbindung ins Internet?",
    "Kann eine Seite aus dem Internet gelesen werden?",
    "Ist die aktuelle Internet-IP eine öffentliche Adresse?",
    "Ist der Port der ersten Webcam unter der Internet-IP erreichbar?",
    "Ist der Port des Chat-Servers unter der Internet-IP erreichbar?",
    "Zeigt die Webseite der ersten Webcam die Internet-IP?"};

// Builds an opaque QColor from the state's red, green and blue parts.
QColor colour_of(const StateColour& c) {
    return QColor(c.red, c.green, c.blue);
}

} // namespace

// A function-local static created on first use and shared by every window instance, so it outlives
// a destroyed check window.
SystemCheck::ChatServer& system_check_chat_server() {
    static SystemCheck::ChatServer chat;
    return chat;
}

int Tavi_SysCheck::designWidth() {
    return 8715 + themed_frame().width;
}
int Tavi_SysCheck::designHeight() {
    return 6810 + themed_frame().height;
}

Tavi_SysCheck::Tavi_SysCheck(QWidget* parent) : QWidget(parent) {
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("System Check"));
    // A first check named after the English title; init replaces it.
    check_ = std::make_unique<SystemCheck>(windowTitle());

    title_ = make_title_label(this, QStringLiteral("System Check"));
    place_twips(title_, 120, 120, 8355, 375);

    for (int i = 0; i < SystemCheck::kTests; ++i) {
        auto* field = new mycaptions(this);
        set_control(field, QStringLiteral("cap_check"), i);
        field->setCaption(QString::fromUtf8(kCaptions[i]));
        field->setLocked(true);
        field->setProzent_Text(40);
        field->setFontBold(true);
        // Rows are 720 twips apart starting at 720, so field 5 sits at 4320. Each tip starts 60
        // twips higher.
        place_twips(field, 120, 720 + i * 720, 4800, 375);
        fields_[size_t(i)] = field;
        tips_[size_t(i)] = make_tip(this, QStringLiteral("Tipp"), i, QString::fromUtf8(kTips[i]));
        place_twips(tips_[size_t(i)], 5040, 660 + i * 720, 3555, 495);
        // check_ already exists here; show_state reads it only for Failed.
        show_state(i, SystemCheck::State::Reset);
    }

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    set_control(ok_, QStringLiteral("ok"));
    ok_->setDefault(true);
    refresh_ = new QPushButton(QStringLiteral("Refresh"), this);
    set_control(refresh_, QStringLiteral("refresh_button"));
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    set_control(cancel_, QStringLiteral("Abbrechen"));
    place_twips(refresh_, 3840, 5280, 1455, 375);
    place_twips(ok_, 5490, 5280, 1455, 375);
    place_twips(cancel_, 7140, 5280, 1455, 375);
    bind_default_and_cancel(this, ok_, cancel_);

    // The observer captures this and is tied to this SystemCheck instance, so it must be set again
    // whenever check_ is replaced.
    check_->set_observer([this](int i, SystemCheck::State s) { show_state(i, s); });
    connect(refresh_, &QPushButton::clicked, this, &Tavi_SysCheck::start_Tests);
    connect(ok_, &QPushButton::clicked, this, &Tavi_SysCheck::close_window);
    connect(cancel_, &QPushButton::clicked, this, &Tavi_SysCheck::close_window);

    resize_to_design(this, designWidth(), designHeight());
}

Tavi_SysCheck::~Tavi_SysCheck() = default;

void Tavi_SysCheck::Form_Load(const WindowHost* main) {
    settings_form_load(this, main, designWidth(), designHeight());
}

void Tavi_SysCheck::init() {
    Trace trace(windowTitle(), QStringLiteral("Init"));
    const QString caption = languages().caption(LangCaption::T_System_Check);
    setWindowTitle(caption);
    title_->setText(caption);
    // The unique_ptr destroys the previous check and its observer. The fields keep their last
    // states until the next run.
    check_ = std::make_unique<SystemCheck>(caption);
    check_->set_observer([this](int i, SystemCheck::State s) { show_state(i, s); });
}

void Tavi_SysCheck::start_Tests() {
    // The chat server is handed over before each run so the tests see whatever the main window has
    // set there.
    check_->set_chat_server(system_check_chat_server());
    ok_->setEnabled(false);
    refresh_->setEnabled(false);
    check_->start_Tests();
    // The buttons come back as soon as check_->start_Tests returns.
    ok_->setEnabled(true);
    refresh_->setEnabled(true);
}

void Tavi_SysCheck::show_state(int i, SystemCheck::State state) {
    mycaptions* field = fields_.at(size_t(i));
    field->setText(SystemCheck::state_text(state));
    field->setForeColor(colour_of(SystemCheck::state_colour(state)));
    // Only a failed test shows a reason; any other state clears the tooltip.
    const QString reason = state == SystemCheck::State::Failed ? check_->reason(i) : QString();
    field->setToolTip(reason);
}

void Tavi_SysCheck::close_window() {
    Trace trace(windowTitle(), QStringLiteral("Form_Unload"));
    hide_child_window(this);
}

void open_syscheck_window(WindowHost& main) {
    static QPointer<Tavi_SysCheck> window;
    if (!window) {
        window = new Tavi_SysCheck(main.hostWidget());
        main.addChildWindow(window);
        // No control box: the window closes through its buttons.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    // The order matters: load when hidden, make a fresh check in init, show the window, and only
    // then run the tests so the results appear in a visible window.
    if (!child_window_visible(window)) window->Form_Load(&main);
    window->init();
    show_child_window(window);
    window->start_Tests();
}
