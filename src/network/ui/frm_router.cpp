/*
 * Builds the router check window, lays its controls out in twips, and fills caption and
 * explanation from the current language. The Auto-Config button is handed to router_autoconfig
 * together with a callback that closes the network window. open_router_window keeps a single
 * window through a guarded pointer. It reloads the window's placement only when the window is not
 * visible, but refreshes its texts on every call.
 */
#include "network/ui/frm_router.h"

#include "controls/ui/tip_box.h"
#include "controls/ui/window_parts.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_host.h"
#include "network/router_autoconfig.h"
#include "network/router_text.h"
#include "network/ui/tavi_netzwerk.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

namespace {
const QString kWindowName = QStringLiteral("frmRouter");
// Below this inner size (twips) the layout stays as it is.
constexpr int kMinInnerHeight = 1900;
constexpr int kMinInnerWidth = 2620;
} // namespace

int frmRouter::designWidth() {
    return 8715 + themed_frame().width;
}
int frmRouter::designHeight() {
    return 6810 + themed_frame().height;
}

frmRouter::frmRouter(QWidget* parent) : QWidget(parent) {
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("Router Check"));

    title_ = make_title_label(this, QStringLiteral("Router Check"));
    place_twips(title_, 120, 120, 8355, 375);

    text_ = new QPlainTextEdit(this);
    set_control(text_, QStringLiteral("Text1"));
    text_->setReadOnly(true);

    tip_ = make_tip(this, QStringLiteral("Tipp"), 0,
                    QStringLiteral("Auto-Config stellt alle gestoppten Webcams auf ihre "
                                   "Internet-IP um."));

    autoConfig_ = new QPushButton(QStringLiteral("Auto-Config"), this);
    set_control(autoConfig_, QStringLiteral("cmd_autoconfig"));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    set_control(ok_, QStringLiteral("cmdOK"));
    ok_->setDefault(true);
    bind_default_and_cancel(this, ok_, ok_);

    connect(ok_, &QPushButton::clicked, this, [this] { hide_child_window(this); });
    connect(autoConfig_, &QPushButton::clicked, this, &frmRouter::cmd_autoconfig_Click);

    resize_to_design(this, designWidth(), designHeight());
    // A widget that is not yet shown may defer its resize event, so the controls are placed
    // directly here as well.
    layout_controls();
}

void frmRouter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout_controls();
}

// Works in design twips of the inner area. For an inner size of 8715 x 6810: width 8595, height
// 6405, buttonsTop 5910. OK goes at left 7020 and Auto-Config at 5445. The tip is 5205 wide at top
// 5850, and the text is 8355 x 5130 from top 600.
void frmRouter::layout_controls() {
    const QSize inner = inner_design_size(this);
    const int width = inner.width() - 120;
    const int height = inner.height() - 405;
    // The minima are compared with the already reduced width and height, not the raw inner size,
    // and reaching a minimum exactly also stops the layout.
    if (height <= kMinInnerHeight || width <= kMinInnerWidth) return;
    // Buttons and tip at the bottom right, the text takes the rest.
    const int buttonsTop = height - 120 - 375;
    place_twips(ok_, width - 120 - 1455, buttonsTop, 1455, 375);
    place_twips(autoConfig_, width - 2 * (120 + 1455), buttonsTop, 1455, 375);
    place_twips(tip_, 120, buttonsTop - 60, width - 2 * (120 + 1455) - 240, 495);
    place_twips(text_, 120, 600, width - 240, buttonsTop - 600 - 180);
}

void frmRouter::Form_Load(const WindowHost* main) {
    settings_form_load(this, main, designWidth(), designHeight());
}

void frmRouter::Init() {
    const QString caption = languages().caption(LangCaption::T_Router_Check);
    setWindowTitle(caption);
    title_->setText(caption);
    text_->setPlainText(router_text());
}

// The title, which Init sets from the language, serves as the caption for the dialogs and log
// lines of the Auto-Config.
void frmRouter::cmd_autoconfig_Click() {
    router_autoconfig(windowTitle(), [] { close_netzwerk_window(); });
}

void open_router_window(WindowHost& main) {
    // The QPointer turns null if the window is deleted, and the next call then builds a new one.
    static QPointer<frmRouter> window;
    if (!window) {
        window = new frmRouter(main.hostWidget());
        main.addChildWindow(window);
    }
    // Form_Load runs only for a hidden window, so an open window keeps its place; Init runs every
    // time, picking up a changed language.
    if (!child_window_visible(window)) window->Form_Load(&main);
    window->Init();
    show_child_window(window);
    window->okButton()->setFocus();
}
