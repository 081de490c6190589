// The main window's navigation bar and the per-webcam panels of its status bar.

#include "admin/ui/tavi_admin.h"
#include "admin/ui/tavi_allgemein.h"
#include "admin/ui/tavi_syscheck.h"
#include "app/main_window.h"
#include "chat/chat_class.h"
#include "chat/ui/tavi_chat_client.h"
#include "chat/ui/tavi_chat_server.h"
#include "conference/konferenz_class.h"
#include "conference/ui/tavi_konferenz.h"
#include "controls/outbar_model.h"
#include "controls/ui/outbar_icons.h"
#include "controls/ui/progress_panel.h"
#include "controls/ui/ucoutbar.h"
#include "core/busy_pointer.h"
#include "core/heartbeat.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "filters/ui/tavi_grabber.h"
#include "network/ui/tavi_netzwerk.h"
#include "publish/ui/site_transfer_windows.h"
#include "publish/ui/webclient_windows.h"
#include "publish/webclient_class.h"
#include "update/ui/tavi_update.h"
#include "webcam/controller_class.h"
#include "webcam/menuaufrufe.h"
#include "webcam/ui/encoder_windows.h"
#include "webcam/webcam_items.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

namespace {
const QString kWindowName = QStringLiteral("Tavi_MDI");
// layoutOutbar converts this margin with twips and takes it off both the width and the height of
// the container.
constexpr int kOutbarMargin = 64; // twips the bar stays inside its container
} // namespace

// Creates the model, owned by the window, and the view inside the container. The container's
// resize events come to eventFilter, which lays the bar out again.
void Tavi_MDI::buildOutbar() {
    outbarModel_ = new cOutBar(this);
    outbar_ = new ucOutbar(outbarContainer_, outbarModel_);
    outbar_->setObjectName(QStringLiteral("Outbar"));
    outbarContainer_->installEventFilter(this);

    // The hidden frame that holds the progress bars until they move into the status bar.
    pictureProgress_ = new QWidget(this);
    pictureProgress_->setObjectName(QStringLiteral("Picture_Progress"));
    pictureProgress_->hide();

    // Item clicks are passed straight to the controller.
    connect(outbar_, &ucOutbar::ItemClick, this,
            [](cItem* item) { controller().Outbarclick(item); });
    // A hover tooltip overwrites the message panel until the next message text replaces it.
    connect(outbar_, &ucOutbar::hotTooltip, this,
            [this](const QString& text) { messagePanel_->setText(text); });

    // QApplication's override cursors form a stack, so the handler keeps its own state and pushes
    // or pops only on a real change. Example: on, on, off gives one setOverrideCursor and one
    // restoreOverrideCursor. It also does nothing when there is no application object.
    set_busy_pointer_handler([busy = false](bool on) mutable {
        if (on == busy || !QApplication::instance()) return;
        busy = on;
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

void Tavi_MDI::connectRegistry() {
    Controller_Class& registry = controller();
    registry.setOutbar(outbarModel_);
    // Dropping every earlier controller-to-window connection first means a second call does not
    // connect each signal twice.
    disconnect(&registry, nullptr, this, nullptr); // connected once, also when called again
    connect(&registry, &Controller_Class::addWebcamPanels, this, &Tavi_MDI::addWebcamPanels);
    connect(&registry, &Controller_Class::placeProgressBar, this, &Tavi_MDI::placeProgressBar);
    connect(&registry, &Controller_Class::setProgress, this,
            [this](int bar, int value) { set_progress_value(progressBars_.value(bar), value); });
    connect(&registry, &Controller_Class::stepProgress, this,
            [this](int bar, int step) { step_progress(progressBars_.value(bar), step); });
    connect(&registry, &Controller_Class::openAdministration, this,
            [this] { open_admin_window(*this); });
    // This hook and the chat hooks below are the heartbeat's per-tick calls. disconnectRegistry
    // clears them all.
    heartbeat_->hooks().encoders = [] { controller().heartbeat_encoders(); };
    connect(&registry, &Controller_Class::openAllgemeines, this,
            [this] { open_allgemein_window(*this); });
    connect(&registry, &Controller_Class::openNetwork, this,
            [this] { open_netzwerk_window(*this); });
    // The system check receives four callbacks for the chat server: the listen port, whether it is
    // active, switching it on or off, and applying the settings.
    system_check_chat_server() = {
        [] { return int(chat().ListenPort()); }, [] { return chat().ServerAktiv(); },
        [](bool on) { chat().setServerAktiv(on); }, [] { chat().apply_settings(); }};
    connect(&registry, &Controller_Class::openOnlineUpdate, this,
            [this] { open_update_window(*this); });
    // A webcam band's items: the encoder's windows (open_webcam_item) and the windows of
    // the webcam's other objects.
    connect(&registry, &Controller_Class::openWebcamWindow, this,
            [this](const QString& webcam, LangCaption item) {
                // A conference or web client window opens only when the controller finds such an
                // item for the webcam. Otherwise nothing happens.
                switch (item) {
                case LangCaption::T_Konferenz:
                    if (Konferenz_Class* k = controller().Finde_Item3(webcam))
                        open_konferenz_window(*this, *k);
                    break;
                case LangCaption::T_Grabber:
                    show_grabber_window(*this, webcam);
                    break;
                case LangCaption::T_WebClient:
                    if (WebClient_Class* client = controller().Finde_Item2(webcam))
                        client->Show_WebClient();
                    break;
                default:
                    open_webcam_item(controller(), webcam, item);
                    break;
                }
            });
    // Each install here has a matching uninstall in disconnectRegistry.
    install_encoder_windows(*this);
    install_webclient_windows(*this);
    install_site_transfer(*this);
    connect(&registry, &Controller_Class::initChatServer, this, [] {
        chat().Init_ChatServer();
        chat().apply_settings();
    });
    connect(&registry, &Controller_Class::openChatServer, this,
            [this] { chat().show_Chat_Server([this] { open_chat_server_window(*this); }); });
    connect(&registry, &Controller_Class::openChatClient, this,
            [this] { chat().show_Chat_Client([this] { open_chat_client_window(*this); }); });
    heartbeat_->hooks().chat_pending = [] { chat().heartbeat_pending(); };
    heartbeat_->hooks().chat_watchdog = [] { chat().heartbeat_watchdog(); };
}

void Tavi_MDI::disconnectRegistry() {
    Controller_Class& registry = controller();
    // Teardown runs only while the controller still holds this window's model. A window whose
    // model has been replaced therefore leaves the other window's hooks in place.
    if (registry.outbar() == outbarModel_) {
        registry.setOutbar(nullptr);
        // Every connection of the registry's signals to this window (connectRegistry's and
        // Init_Outbar's).
        disconnect(&registry, nullptr, this, nullptr);
        heartbeat_->hooks().encoders = nullptr;
        system_check_chat_server() = {};
        uninstall_encoder_windows(*this);
        uninstall_site_transfer(*this);
        uninstall_webclient_windows(*this);
        heartbeat_->hooks().chat_pending = nullptr;
        heartbeat_->hooks().chat_watchdog = nullptr;
    }
    // Switching the busy pointer off before the handler is dropped lets the handler restore an
    // override cursor it had pushed.
    set_busy_pointer(false);
    set_busy_pointer_handler({});
}

void Tavi_MDI::Init_Outbar(const std::function<void(int)>& progress) {
    Trace trace(kWindowName, QStringLiteral("Init_Outbar"));
    const auto [normal, hot] = load_outbar_icons();
    outbar_->setIconListe1(normal);
    outbar_->setIconListe2(hot);
    outbar_->setBackColor(QColor(128, 128, 128));
    // The registry is connected before init and Build, so the panel and progress bar signals
    // emitted while they run reach this window.
    connectRegistry();
    QMetaObject::Connection splash;
    // The splash progress is connected only for init and Build, with 50 reported between them.
    if (progress)
        splash = connect(&controller(), &Controller_Class::splashProgress, this, progress);
    controller().init();
    if (progress) progress(50);
    controller().Build();
    disconnect(splash);
    layoutOutbar();
}

void Tavi_MDI::addWebcamPanels(int slot, int k, const QString& name) {
    // Each progress bar waits in the hidden Picture_Progress frame under its slot number until
    // placeProgressBar moves it onto a status bar panel.
    auto* bar = new QProgressBar(pictureProgress_);
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    bar->setProperty("tavi_index", slot);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    progressBars_.insert(slot, bar);

    auto* namePanel = new QLabel(name, statusBar());
    // The panels are named k<2k> and k<2k+1>, so for k = 1 they are k2 and k3. They are inserted
    // in that order before CPU, which puts the name to the left of its bar panel.
    namePanel->setObjectName(QStringLiteral("k%1").arg(2 * k));
    namePanel->setFrameShape(QFrame::StyledPanel);
    namePanel->setFrameShadow(QFrame::Sunken);
    auto* barPanel = new QLabel(statusBar());
    barPanel->setObjectName(QStringLiteral("k%1").arg(2 * k + 1));
    barPanel->setFrameShape(QFrame::NoFrame); // no bevel: the bar covers it
    barPanel->setMinimumWidth(100);
    insertStatusPanel(namePanel);
    insertStatusPanel(barPanel);
}

void Tavi_MDI::placeProgressBar(int bar, int panel) {
    QProgressBar* progressBar = progressBars_.value(bar);
    // panel counts from 1. If the bar or the panel is unknown, nothing happens.
    QWidget* target = panels_.value(panel - 1);
    if (!progressBar || !target) return;
    // The placement is recorded so that progressBarsInPlace can check it after later layouts.
    placedBars_.insert(bar, panel);
    set_Progress_to_Panel(statusBar(), progressBar, panel_rect(statusBar(), target));
    // A placed bar starts at zero.
    set_progress_value(progressBar, 0);
}

bool Tavi_MDI::progressBarsInPlace() const {
    // Returns true when every recorded bar sits in the status bar on its panel's current
    // rectangle. Entries whose bar or panel no longer exists are skipped, and an empty map gives
    // true.
    for (auto it = placedBars_.cbegin(); it != placedBars_.cend(); ++it) {
        const QProgressBar* bar = progressBars_.value(it.key());
        const QWidget* panel = panels_.value(it.value() - 1);
        if (!bar || !panel) continue;
        if (bar->parentWidget() != statusBar() || bar->geometry() != panel_rect(statusBar(), panel))
            return false;
    }
    return true;
}

void Tavi_MDI::followStatusLayout() {
    // The flag is cleared first, so a layout request raised during placement can queue the next
    // check.
    followQueued_ = false;
    if (!progressBarsInPlace()) controller().place_progressbars();
}

void Tavi_MDI::layoutOutbar() {
    layingOutOutbar_.run([this] {
        const int margin = twips(kOutbarMargin);
        const QSize room = outbarContainer_->size() - QSize(margin, margin);
        // The bar is resized only when both sides stay positive after the margin.
        if (room.width() > 0 && room.height() > 0) outbar_->setGeometry(QRect(QPoint(0, 0), room));
        // Setting the current band index again lays the open band out anew.
        outbar_->setBandIndex(outbar_->BandIndex()); // lay the open band out anew
        controller().place_progressbars();
    });
}

void Tavi_MDI::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A minimised window keeps its bars where they are.
    if (isMinimized()) return;
    controller().place_progressbars();
}

bool Tavi_MDI::eventFilter(QObject* watched, QEvent* event) {
    if (watched == outbarContainer_ && event->type() == QEvent::Resize) layoutOutbar();
    // The status bar lays its panels out after the window: follow with the bars once the
    // layout is done, and only where a panel has moved (every log line changes the message
    // panel, which asks for a layout again).
    if (watched == statusBar() && event->type() == QEvent::LayoutRequest && !followQueued_) {
        // followQueued_ lets only one check wait in the queue, however many layout requests arrive
        // before it runs.
        followQueued_ = true;
        QMetaObject::invokeMethod(this, &Tavi_MDI::followStatusLayout, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}
