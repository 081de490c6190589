/*
 * Builds the tips window in twips at its design size and fills it with random tips. The
 * constructor lays out the white picture (heading and tip label), the start-up check box and the
 * two buttons, and wires them up. Form_Load then translates and places the window, turns start-up
 * tips back on, seeds random_ and calls LoadTips. LoadTips hands the file's tips to tips_ and
 * shows one through show_random_tip. open_tips_window reuses one window while it exists and runs
 * Form_Load whenever it opens a hidden or new window.
 */
#include "admin/ui/frm_tip.h"

#include "controls/ui/window_parts.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_host.h"
#include "core/ui/window_placement.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
const QString kWindowName = QStringLiteral("frmTip");
} // namespace

// Design size in twips is the fixed client size plus the themed frame. resize_to_design and the
// centring in Form_Load both use it.
int frmTip::designWidth() {
    return 5850 + themed_frame().width;
}
int frmTip::designHeight() {
    return 3840 + themed_frame().height;
}

frmTip::frmTip(QWidget* parent) : QWidget(parent) {
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("Tips und Tricks"));

    // The white frame with the heading and the tip.
    auto* picture = new QWidget(this);
    set_control(picture, QStringLiteral("Picture1"));
    picture->setAutoFillBackground(true);
    QPalette white = picture->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    picture->setPalette(white);
    // Children of picture use coordinates relative to picture, so the heading and tip text sit 180
    // twips in from the white frame's edge.
    picture->setGeometry(twips(120), twips(120), twips(5490), twips(2700));

    auto* heading = new QLabel(QStringLiteral("Wußten Sie schon.."), picture);
    set_control(heading, QStringLiteral("Label1"));
    set_heading_font(heading);
    heading->setGeometry(twips(180), twips(120), twips(5130), twips(360));

    tipText_ = new QLabel(picture);
    set_control(tipText_, QStringLiteral("lblTipText"));
    tipText_->setWordWrap(true);
    tipText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tipText_->setGeometry(twips(180), twips(570), twips(5130), twips(2040));

    startup_ = new QCheckBox(QStringLiteral("&Tips beim Starten anzeigen"), this);
    set_control(startup_, QStringLiteral("chkLoadTipsAtStartup"));
    startup_->setToolTip(QStringLiteral("Deaktivieren um beim nächsten Start der Software, "
                                        "dieses Fenster nicht mehr anzuzeigen."));
    startup_->setGeometry(twips(120), twips(2985), twips(2880), twips(315));

    next_ = new QPushButton(QStringLiteral("&Nächster Tip"), this);
    set_control(next_, QStringLiteral("cmdNextTip"));
    next_->setToolTip(QStringLiteral("zeigt den nächsten Tipp an."));
    next_->setGeometry(twips(3060), twips(2940), twips(1335), twips(375));

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    set_control(ok_, QStringLiteral("cmdOK"));
    ok_->setToolTip(QStringLiteral("Schliesst das Fenster."));
    ok_->setGeometry(twips(4470), twips(2940), twips(1140), twips(375));
    // One button serves for both roles, so Return, Enter and Escape all close the window.
    bind_default_and_cancel(this, ok_, ok_); // OK is the default and the cancel button

    connect(startup_, &QCheckBox::clicked, this,
            [](bool ticked) { store_show_tips_at_startup(ticked); });
    connect(next_, &QPushButton::clicked, this, &frmTip::show_random_tip);
    // The window is only hidden, so open_tips_window finds it hidden next time and runs Form_Load
    // on it again.
    connect(ok_, &QPushButton::clicked, this, [this] { hide_child_window(this); });

    resize_to_design(this, designWidth(), designHeight());
}

void frmTip::Form_Load(const WindowHost* main) {
    log_debug(kWindowName, QStringLiteral("Start Form_Load"));
    translate_window(this);
    if (main) place_in_main_window(this, *main, designWidth(), designHeight());

    // Ticking the box is a click on it: opening the window switches the tips on again.
    startup_->setChecked(true);
    store_show_tips_at_startup(true);

    // The generator is seeded from the global one on every load, so each opening starts a
    // different sequence of tips.
    random_.seed(QRandomGenerator::global()->generate());
    const QString file = current_tips_file();
    // On failure tips_ is empty, so Next does nothing and the label keeps the file name with the
    // notice.
    if (!LoadTips(file)) tipText_->setText(file + QStringLiteral(" not found !"));
    log_debug(kWindowName, QStringLiteral("Ende Form_Load"));
}

bool frmTip::LoadTips(const QString& file) {
    log_debug(kWindowName, QStringLiteral("Start LoadTips"));
    const TipsFileContent content = read_tips_file(file);
    // Only Unreadable is logged; a missing file falls through silently to the same empty-list
    // result.
    switch (content.result) {
    case TipsFileContent::Result::Loaded:
        tips_.set_tips(content.tips);
        show_random_tip();
        log_debug(kWindowName, QStringLiteral("Ende LoadTips"));
        return true;
    case TipsFileContent::Result::Unreadable:
        log_error(kWindowName + QStringLiteral(" / FormTips"), content.error);
        break;
    case TipsFileContent::Result::Missing:
        break;
    }
    // Clearing the list keeps show_random_tip from showing tips of an earlier file.
    tips_.set_tips({});
    return false;
}

void frmTip::show_random_tip() {
    // This guard keeps an empty list from ever being asked for a random entry.
    if (tips_.count() == 0) return;
    // generateDouble yields a value in [0, 1), which the TipList uses to choose the tip; the same
    // tip can come twice in a row.
    tips_.show_random(random_.generateDouble());
    tipText_->setText(tips_.current_text());
}

void open_tips_window(WindowHost& main) {
    // QPointer turns null when the window is destroyed, so the next call creates a new one.
    static QPointer<frmTip> window;
    const bool created = !window;
    if (created) window = new frmTip(main.hostWidget());
    // A window that is already visible is only brought to the front. Form_Load, and with it the
    // re-ticked check box, runs only for a hidden or new window.
    if (!child_window_visible(window)) {
        // Only a newly created window is added to the host, so it is never registered twice.
        if (created) main.addChildWindow(window);
        window->Form_Load(&main);
    }
    show_child_window(window);
}
