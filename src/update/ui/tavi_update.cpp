/*
 * Builds the online update window from fixed twip positions and hands all update work to an
 * UpdateSession. The constructor creates the controls once. init, run each time a hidden window is
 * opened, makes a fresh session, connects its View callbacks to the buttons, fields and progress
 * bar, and reloads the stored servers and key. The buttons only forward to the session: Test and
 * OK first pass the typed HTTP, FTP and key values through apply_servers, and closing cancels the
 * session before the window is hidden and kept for open_update_window to show again.
 */
#include "update/ui/tavi_update.h"

#include "controls/ui/hintergrund.h"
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
#include "update/update_session.h"
#include "update/update_settings.h"
#include "update/update_version.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace {
const QString kWindowName = QStringLiteral("Tavi_Update");
} // namespace

// Width in twips: the design's content width plus the themed frame's width, the same rule
// designHeight follows for the height.
int Tavi_Update::designWidth() {
    return 5145 + themed_frame().width;
}
// The frame of the own update server adds 1605 twips to the design's 5205.
int Tavi_Update::designHeight() {
    return 6810 + themed_frame().height;
}

Tavi_Update::Tavi_Update(QWidget* parent) : QWidget(parent) {
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("Online Update"));

    title_ = make_title_label(this, QStringLiteral("Online Update"));
    place_twips(title_, 120, 120, 4785, 375);

    auto* frame = new Hintergrund(this);
    set_control(frame, QStringLiteral("Hintergrund1"));
    set_control(frame->captionLabel(), QStringLiteral("Hintergrund1"));
    frame->setCaption(QStringLiteral("Update-Server"));
    place_twips(frame, 120, 600, 4785, 3375);

    // Children of the frame take positions relative to the frame, not to the window.
    servers_ = new QComboBox(frame);
    set_control(servers_, QStringLiteral("Combo1"));
    place_twips(servers_, 240, 360, 4305, 315);

    v1_ = new mycaptions(frame);
    set_control(v1_, QStringLiteral("v1"));
    v1_->setCaption(QStringLiteral("Version lokal"));
    v1_->setLocked(true);
    v1_->setProzent_Text(50);
    place_twips(v1_, 240, 780, 4305, 315);

    v2_ = new mycaptions(frame);
    set_control(v2_, QStringLiteral("v2"));
    v2_->setCaption(QStringLiteral("Version auf Server"));
    v2_->setLocked(true);
    v2_->setProzent_Text(50);
    place_twips(v2_, 240, 1140, 4305, 315);

    tip_ = make_tip(frame, QStringLiteral("Tipp"), 0,
                    QStringLiteral("Das Update-Programm wird nur gestartet, wenn seine Signatur "
                                   "zum Schlüssel der Tavi-Veröffentlichungen passt."));
    place_twips(tip_, 240, 1500, 4305, 810); // three lines of text

    test_ = new QPushButton(QStringLiteral("Jetzt auf neue Updates prüfen."), frame);
    set_control(test_, QStringLiteral("Test"));
    place_twips(test_, 240, 2340, 4305, 375);

    download_ = new QPushButton(QStringLiteral("Download Update"), frame);
    set_control(download_, QStringLiteral("Download"));
    // Download stays off until the session turns it on through its enable_download callback.
    download_->setEnabled(false);
    place_twips(download_, 240, 2820, 4305, 375);

    // The operator's own update server: its two addresses and the release key.
    auto* own = new Hintergrund(this);
    set_control(own, QStringLiteral("Hintergrund2"));
    set_control(own->captionLabel(), QStringLiteral("Hintergrund2"));
    own->setCaption(QStringLiteral("Eigener Update-Server"));
    place_twips(own, 120, 4050, 4785, 1545);
    // Each field of the own server has the same left, width and height; only the top differs (360,
    // 750 and 1140, a step of 390 twips).
    const auto field = [own](const QString& name, const QString& caption, int top) {
        auto* f = new mycaptions(own);
        set_control(f, name);
        f->setCaption(caption);
        f->setProzent_Text(64);
        place_twips(f, 240, top, 4305, 315);
        return f;
    };
    web_ = field(QStringLiteral("WebServer"), QStringLiteral("HTTP-Server"), 360);
    web_->setToolTip(QStringLiteral("Server 1: Rechner[:Port][/Ordner], HTTP"));
    ftp_ = field(QStringLiteral("FtpServer"), QStringLiteral("FTP-Server"), 750);
    ftp_->setToolTip(QStringLiteral("Server 2: Rechner[:Port], Ordner \"release\""));
    key_ = field(QStringLiteral("PublicKey"), QStringLiteral("Schlüssel"), 1140);
    key_->setToolTip(QStringLiteral("Öffentlicher Schlüssel der Veröffentlichungen "
                                    "(tavi-release keygen): 32 Bytes als Base64 oder hexadezimal"));

    progress_ = new QProgressBar(this);
    set_control(progress_, QStringLiteral("ProgressBar"));
    // The bar takes 0 to 100, and the session sets it through set_progress.
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    place_twips(progress_, 120, 5685, 4785, 255);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    set_control(ok_, QStringLiteral("ok"));
    ok_->setDefault(true);
    place_twips(ok_, 1920, 6045, 1455, 375);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    set_control(cancel_, QStringLiteral("Abbrechen"));
    place_twips(cancel_, 3450, 6045, 1455, 375);
    bind_default_and_cancel(this, ok_, cancel_);

    // Choosing another server returns to the state before a check, with Test on and Download off,
    // so a download is only offered after a check of the server now chosen.
    connect(servers_, &QComboBox::activated, this, [this] {
        test_->setEnabled(true);
        download_->setEnabled(false);
    });
    // The typed addresses and key go to the session first. The check of entry 0 or 1 runs only
    // when apply_servers accepts them, and nothing happens before init has made a session.
    connect(test_, &QPushButton::clicked, this, [this] {
        if (session_ && session_->apply_servers(typed_servers()))
            session_->check(servers_->currentIndex());
    });
    connect(download_, &QPushButton::clicked, this, [this] {
        if (session_) session_->download();
    });
    // OK closes only when the typed values are accepted or no session exists yet; a refusal keeps
    // the window open with what was typed.
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (!session_ || session_->apply_servers(typed_servers())) close_window();
    });
    connect(cancel_, &QPushButton::clicked, this, &Tavi_Update::close_window);

    resize_to_design(this, designWidth(), designHeight());
}

Tavi_Update::~Tavi_Update() = default;

void Tavi_Update::Form_Load(const WindowHost* main) {
    settings_form_load(this, main, designWidth(), designHeight());
}

void Tavi_Update::init() {
    const QString caption = languages().caption(LangCaption::T_Online_Update);
    setWindowTitle(caption);
    title_->setText(caption);
    Trace trace(caption, QStringLiteral("Init"));
    v1_->setText(local_version_text());
    v2_->setText(QString());
    progress_->setValue(0);
    // Each opening gets a new session: the earlier one, with whatever it was doing, is deleted
    // first; deleting null on the first call does nothing.
    delete session_;
    session_ = new UpdateSession(caption, this);
    // The View holds callbacks into this window's controls, so the session changes buttons,
    // captions, the server version and the progress only through them.
    UpdateSession::View view;
    view.enable_test = [this](bool on) { test_->setEnabled(on); };
    view.enable_download = [this](bool on) { download_->setEnabled(on); };
    view.enable_ok = [this](bool on) { ok_->setEnabled(on); };
    view.set_download_caption = [this](const QString& c) { download_->setText(c); };
    view.set_server_version = [this](const QString& v) { v2_->setText(v); };
    view.set_progress = [this](int p) { progress_->setValue(p); };
    session_->set_view(view);
    // Clearing first keeps repeated inits from adding the two entries again.
    servers_->clear();
    servers_->addItems({QStringLiteral("Update Server 1"), QStringLiteral("Update Server 2")});
    servers_->setCurrentIndex(0);
    // Fields are refilled from the stored settings on every opening, which is how values dropped
    // with Abbrechen disappear.
    const UpdateServers stored = stored_update_servers();
    web_->setText(stored.web);
    ftp_->setText(stored.ftp);
    key_->setText(stored.publicKey);
    key_->valueBox()->setCursorPosition(0); // the key from its start
    test_->setEnabled(true);
    download_->setEnabled(false);
    download_->setText(QStringLiteral("Download Update"));
    ok_->setEnabled(true);
    cancel_->setEnabled(true);
}

// Values in the order UpdateServers takes them: HTTP server, FTP server, key, each taken as typed.
UpdateServers Tavi_Update::typed_servers() const {
    return {web_->Text(), ftp_->Text(), key_->Text()};
}

// The session is cancelled before hiding, so no check or download goes on in a hidden window.
void Tavi_Update::close_window() {
    Trace trace(windowTitle(), QStringLiteral("Form_Unload"));
    if (session_) session_->cancel();
    hide_child_window(this);
}

void open_update_window(WindowHost& main) {
    // QPointer becomes null when the window is destroyed, so the next call builds a new one
    // instead of using a dangling pointer.
    static QPointer<Tavi_Update> window;
    if (!window) {
        window = new Tavi_Update(main.hostWidget());
        main.addChildWindow(window);
        // No control box: the window closes through its buttons.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    // Reload and init only a hidden window: opening it again while shown just brings it to the
    // front and keeps its session and typed values.
    if (!child_window_visible(window)) {
        window->Form_Load(&main);
        window->init();
    }
    show_child_window(window);
    window->testButton()->setFocus();
}
