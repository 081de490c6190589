/*
 * Builds and runs the main window. The constructor lays out the navigation container on the left
 * and the MDI area on the right, then builds the menus, status bar and navigation bar, and
 * connects a one-second timer to the Heartbeat, whose loadShown signal fills the CPU and memory
 * panels. load() then applies the language, size, tray icon and visibility, and enableHeartbeat
 * starts the timer. Every close, whether from a menu, the tray or the window, ends in closeEvent,
 * which asks for the exit password once the timer runs, removes the tray icon, closes the other
 * windows and ends the event loop. Minimising hides the window into the tray when one exists, and
 * Wiederherstellen restores it after an authorization check.
 */
#include "app/main_window.h"

#include "admin/ui/frm_tip.h"
#include "admin/ui/tavi_about.h"
#include "admin/ui/tavi_logfiles.h"
#include "admin/ui/tavi_syscheck.h"
#include "core/authorization.h"
#include "core/dialogs.h"
#include "core/heartbeat.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/translate_window.h"
#include "network/ui/frm_router.h"
#include "platform/desktop.h"
#include "platform/program_folder.h"
#include "platform/system_load.h"
#include "webcam/controller_class.h"
#include "webcam/menuaufrufe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {
// kSource is the log source of the status and debug lines; kWindowName is both the window's object
// name and the source of closeEvent's trace line.
const QString kSource = QStringLiteral("Tavi");
const QString kWindowName = QStringLiteral("Tavi_MDI");

// Adds an action with the given text, registers it with set_control under name and index, and
// returns it so the caller can connect its triggered signal.
QAction* addEntry(QMenu* menu, const QString& text, const QString& name, int index = -1) {
    QAction* a = menu->addAction(text);
    set_control(a, name, index);
    return a;
}

// Draws the icon at run time on a transparent 32x32 pixmap: a blue rounded body with a white lens
// and a red centre, both centred at (16,16).
QIcon programIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 110, 160));
    p.setPen(Qt::NoPen);
    // The body spans x 2 to 30 and y 6 to 26, so it is centred on the same point as the lens.
    p.drawRoundedRect(2, 6, 28, 20, 5, 5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPoint(16, 16), 7, 7);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(QPoint(16, 16), 3, 3);
    return QIcon(pm);
}
} // namespace

Tavi_MDI::Tavi_MDI(QWidget* parent) : QMainWindow(parent) {
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("Tavicam Tavi"));
    setWindowIcon(programIcon());

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    outbarContainer_ = new QWidget(central);
    set_control(outbarContainer_, QStringLiteral("Outbar_Container"));
    // The container's width is fixed, so the MDI area, added with stretch 1, takes all the
    // remaining width.
    outbarContainer_->setFixedWidth(twips(2000));
    mdi_ = new QMdiArea(central);
    mdi_->setBackground(palette().brush(QPalette::Dark)); // the application workspace
    layout->addWidget(outbarContainer_);
    layout->addWidget(mdi_, 1);
    setCentralWidget(central);

    buildMenus();
    buildStatusBar();
    buildOutbar();
    // Layout requests of the status bar reach eventFilter, which then re-places the progress bars
    // that sit on its panels.
    statusBar()->installEventFilter(this);

    // The Heartbeat samples CPU and memory through these two callbacks and emits loadShown with
    // the finished panel texts.
    heartbeat_ =
        new Heartbeat([] { return int(cpu_usage()); }, [] { return int(memory_usage()); }, this);
    connect(heartbeat_, &Heartbeat::loadShown, this,
            [this](const QString& cpu, const QString& mem) {
                cpuPanel_->setText(cpu);
                memoryPanel_->setText(mem);
            });
    // timer1_ is created stopped and only enableHeartbeat starts it. closeEvent also uses its
    // running state to tell whether start-up is complete.
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(1000);
    connect(timer1_, &QTimer::timeout, heartbeat_, &Heartbeat::tick);
}

// Detaches the window from the shared controller, so the controller no longer holds this window's
// model or signals into a destroyed window.
Tavi_MDI::~Tavi_MDI() {
    disconnectRegistry();
}

void Tavi_MDI::buildMenus() {
    QMenu* webcam = menuBar()->addMenu(QStringLiteral("&Webcam"));
    set_control(webcam, QStringLiteral("mnu_Webcam"));
    connect(addEntry(webcam, QStringLiteral("&Hinzufügen"), QStringLiteral("mnu_Hinzufuegen")),
            &QAction::triggered, this, [] { Show_AddWebcam(controller()); });
    connect(addEntry(webcam, QStringLiteral("&Entfernen"), QStringLiteral("mnu_Entfernen")),
            &QAction::triggered, this, [this] { Show_RemoveWebcam(controller(), *outbarModel_); });
    // The Wizard entry is created and registered under its name but stays hidden.
    addEntry(webcam, QStringLiteral("&Wizard"), QStringLiteral("mnu_Wizard"))->setVisible(false);
    webcam->addSeparator();
    connect(addEntry(webcam, QStringLiteral("&Beenden"), QStringLiteral("mnu_Beenden")),
            &QAction::triggered, this, [this] { quit_program(); });

    QMenu* logs = menuBar()->addMenu(QStringLiteral("&LogFiles"));
    set_control(logs, QStringLiteral("mnu_LogFiles"));
    connect(addEntry(logs, QStringLiteral("Konfiguration"), QStringLiteral("mnu_LogKonfiguration")),
            &QAction::triggered, this, [this] { open_logfiles_window(*this); });
    logs->addSeparator();
    connect(addEntry(logs, QStringLiteral("&Status"), QStringLiteral("mnu_LogStatus")),
            &QAction::triggered, this, [] { status_log().show_log(); });
    connect(addEntry(logs, QStringLiteral("&Error"), QStringLiteral("mnu_LogError")),
            &QAction::triggered, this, [] { error_log().show_log(); });
    connect(addEntry(logs, QStringLiteral("&Debug"), QStringLiteral("mnu_LogDebug")),
            &QAction::triggered, this, [] { debug_log().show_log(); });

    // The title starts as "Deutsch" and showLanguageMenu replaces it with the current language.
    // All kMaxEntries slots are created up front as hidden, checkable actions, and each slot calls
    // switchLanguage with its own index k.
    languageMenu_ = menuBar()->addMenu(QStringLiteral("Deutsch"));
    set_control(languageMenu_, QStringLiteral("mnu_Language"));
    for (int k = 0; k < LanguageMenu::kMaxEntries; ++k) {
        QAction* a = addEntry(languageMenu_, QString(), QStringLiteral("mnu_Lang"), k);
        a->setCheckable(true);
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, k] { switchLanguage(k); });
        languageEntries_ << a;
    }

    windowMenu_ = menuBar()->addMenu(QStringLiteral("&Fenster"));
    set_control(windowMenu_, QStringLiteral("mnu_Fenster"));
    // The menu is rebuilt each time it opens, listing only visible subwindows and checking the
    // active one. Child windows that addChildWindow has hidden are left out.
    connect(windowMenu_, &QMenu::aboutToShow, this, [this] {
        windowMenu_->clear();
        const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
        for (QMdiSubWindow* w : windows) {
            if (!w->isVisible()) continue;
            QAction* a = windowMenu_->addAction(w->windowTitle());
            a->setCheckable(true);
            a->setChecked(w == mdi_->activeSubWindow());
            connect(a, &QAction::triggered, this, [this, w] { mdi_->setActiveSubWindow(w); });
        }
        // When no window is visible, a disabled "-" entry keeps the menu from opening empty.
        if (windowMenu_->isEmpty()) windowMenu_->addAction(QStringLiteral("-"))->setEnabled(false);
    });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&?"));
    set_control(help, QStringLiteral("mnu_Fragezeichen"));
    QMenu* helpFiles = help->addMenu(QStringLiteral("&Hilfe"));
    set_control(helpFiles, QStringLiteral("mnu_Hilfe"));
    connect(addEntry(helpFiles, QStringLiteral("Deutsch"), QStringLiteral("mnu_HilfeDeutsch")),
            &QAction::triggered, this, [this] { openHelp(QStringLiteral("Deutsch")); });
    connect(addEntry(helpFiles, QStringLiteral("English"), QStringLiteral("mnu_HilfeEnglish")),
            &QAction::triggered, this, [this] { openHelp(QStringLiteral("English")); });
    connect(addEntry(help, QStringLiteral("&Tips und Tricks"), QStringLiteral("mnu_Tips")),
            &QAction::triggered, this, [this] { open_tips_window(*this); });
    help->addSeparator();
    connect(addEntry(help, QStringLiteral("System Check"), QStringLiteral("mnu_SystemCheck")),
            &QAction::triggered, this, [this] { open_syscheck_window(*this); });
    connect(addEntry(help, QStringLiteral("Router Check"), QStringLiteral("mnu_RouterCheck")),
            &QAction::triggered, this, [this] { open_router_window(*this); });
    help->addSeparator();
    connect(addEntry(help, QStringLiteral("&Info"), QStringLiteral("mnu_Info")),
            &QAction::triggered, this, [this] { open_about_window(this); });

    // The tray menu is the tray icon's context menu and never stands in the menu bar.
    trayMenu_ = new QMenu(QStringLiteral("Tray"), this);
    set_control(trayMenu_, QStringLiteral("mnu_Tray"));
    connect(
        addEntry(trayMenu_, QStringLiteral("Wiederherstellen"), QStringLiteral("mnu_TrayRestore")),
        &QAction::triggered, this, &Tavi_MDI::Wiederherstellen);
    connect(addEntry(trayMenu_, QStringLiteral("Beenden"), QStringLiteral("mnu_TrayBeenden")),
            &QAction::triggered, this, [this] { quit_program(); });
}

void Tavi_MDI::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    // Every panel is a sunken, styled label at least 90 pixels wide.
    auto panel = [bar](const QString& text, const QString& name) {
        auto* l = new QLabel(text, bar);
        l->setObjectName(name);
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(90);
        return l;
    };
    // The message panel starts with "Loading ...". After that it shows the MessagePanel
    // singleton's text and the navigation bar's hover tooltips.
    messagePanel_ = panel(QStringLiteral("Loading ..."), QStringLiteral("StatusBar1_Panel1"));
    // Log texts of any length fill the free room only; they never push the other panels.
    messagePanel_->setSizePolicy(QSizePolicy::Ignored,
                                 messagePanel_->sizePolicy().verticalPolicy());
    cpuPanel_ = panel(QStringLiteral("CPU:"), QStringLiteral("StatusBar1_CPU"));
    memoryPanel_ = panel(QStringLiteral("Memory:"), QStringLiteral("StatusBar1_Memory"));
    // The message panel is a normal widget with stretch 1, while CPU and memory are permanent
    // widgets on the right.
    bar->addWidget(messagePanel_, 1);
    bar->addPermanentWidget(cpuPanel_);
    bar->addPermanentWidget(memoryPanel_);
    // panels_ keeps the panels in their visual order. statusText and placeProgressBar index it
    // from 1, and insertStatusPanel keeps CPU and memory at the end.
    panels_ = {messagePanel_, cpuPanel_, memoryPanel_};
    connect(&MessagePanel::instance(), &MessagePanel::textChanged, messagePanel_, &QLabel::setText);
}

void Tavi_MDI::insertStatusPanel(QWidget* panel) {
    // Before "CPU:" and "Memory:", which stay the last two.
    const int index = int(panels_.size()) - 2;
    panels_.insert(index, panel);
    statusBar()->insertPermanentWidget(index, panel);
}

QList<QWidget*> Tavi_MDI::statusPanels() const {
    return panels_;
}

// panel counts from 1. For 0, a number past the end, or a panel that is not a label, the result is
// an empty string, because value() then gives nullptr.
QString Tavi_MDI::statusText(int panel) const {
    auto* l = qobject_cast<QLabel*>(panels_.value(panel - 1));
    return l ? l->text() : QString();
}

void Tavi_MDI::addChildWindow(QWidget* window) {
    // The subwindow has a title bar and min/max buttons but no close button hint, since
    // CustomizeWindowHint lists only the hints given.
    QMdiSubWindow* sub =
        mdi_->addSubWindow(window, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowMinMaxButtonsHint);
    // The subwindow is not deleted on close, so the same child can be shown again later.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    // The frame keeps the size the window gave itself at load.
    const QSize inner = window->size();
    const int frame = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const int title = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
    // Example: a 400x300 child with frame 4 and title bar 22 gives a 408x326 frame, with a frame
    // on both sides and the title bar on top plus one frame at the bottom.
    sub->resize(inner.width() + 2 * frame, inner.height() + title + frame);
    // Each child window starts hidden.
    sub->hide();
}

int Tavi_MDI::navigationBarWidth() const {
    return outbarContainer_ ? outbarContainer_->width() : 0;
}

void Tavi_MDI::load(bool startMinimised) {
    // The stored language is loaded and its menu filled before translate_window runs over the
    // window.
    showLanguageMenu(languages().load_language());
    translate_window(this);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect geometry = screen->availableGeometry();
        // The window takes 90% of the available area and is centred. Example: for a 1920x1040 area
        // at the origin the window becomes 1728x936, and the offset is (959,519) minus (863,467),
        // which is (96,52).
        resize(geometry.width() * 90 / 100, geometry.height() * 90 / 100);
        move(geometry.center() - rect().center());
    }

    // tray_ stays null when the system has no tray. changeEvent uses that to decide whether a
    // minimised window is hidden.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(windowIcon(), this);
        tray_->setToolTip(QStringLiteral("Tavicam Tavi"));
        tray_->setContextMenu(trayMenu_);
        connect(tray_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason r) { trayActivated(int(r)); });
        tray_->show();
    }

    // With a tray, showMinimized triggers changeEvent, which hides the window into the tray.
    if (startMinimised) {
        showMinimized();
    } else {
        show();
    }
    // Focus is taken only by a visible, enabled window that is not maximised.
    if (!isMaximized() && isVisible() && isEnabled()) activateWindow();
}

void Tavi_MDI::enableHeartbeat() {
    timer1_->start();
}

void Tavi_MDI::showLanguageMenu(const LanguageMenu& menu) {
    // When the language folder is missing, the whole menu is hidden and the slots are left as they
    // are.
    languageMenu_->menuAction()->setVisible(!menu.folder_missing);
    if (menu.folder_missing) return;
    languageMenu_->setTitle(menu.current);
    // The first entries.size() slots are filled and shown and the rest are hidden. Entries beyond
    // the slot count never appear.
    for (int k = 0; k < languageEntries_.size(); ++k) {
        QAction* a = languageEntries_[k];
        if (k < menu.entries.size()) {
            a->setText(menu.entries[k].name);
            a->setChecked(menu.entries[k].checked);
            a->setVisible(true);
        } else {
            a->setVisible(false);
        }
    }
}

void Tavi_MDI::switchLanguage(int k) {
    const LanguageSwitch result = languages().switch_language(k);
    // If the language did not change, the menu stays as it is and no message is shown.
    if (!result.switched) return;
    showLanguageMenu(result.menu);
    dialogs().message(result.message, QStringLiteral("Tavi"), MsgIcon::Information);
}

void Tavi_MDI::openHelp(const QString& language) {
    log_status(kSource, QStringLiteral("Öffne Hilfe (%1)...").arg(language));
    // Example: "English" resolves Help/TaviDoc_English.html through shipped_path.
    const QString file = shipped_path(QStringLiteral("Help/TaviDoc_%1.html").arg(language));
    // If opening fails, the callback writes the cause to the debug log and shows text 86 with the
    // file's path.
    shell_open_checked(file, [file](const QString& cause) {
        log_debug(kSource, QStringLiteral("Hilfe: ") + cause);
        dialogs().message(languages().text(86) + QStringLiteral("\r\n\r\n") + file,
                          QStringLiteral("Tavi"), MsgIcon::Warning);
    });
}

void Tavi_MDI::quit_program(bool passwordAsked) {
    log_status(kSource, QStringLiteral("Beende Programm..."));
    // close() delivers closeEvent before it returns, so the flag holds passwordAsked only during
    // this close. Resetting it to true afterwards makes later closes, such as the window's own
    // button, ask again.
    askExitPassword_ = passwordAsked;
    close();
    askExitPassword_ = true;
}

void Tavi_MDI::closeEvent(QCloseEvent* event) {
    // Once shut-down has begun, any further close events return at once.
    if (closing_) return;
    log_debug(kWindowName, QStringLiteral("Start MDIForm_Unload"));
    // The password is asked only after start-up, while the timer runs. A failed check ignores the
    // event and the window stays open.
    if (timer1_->isActive() && askExitPassword_ && !verifiziere_authentification(1)) {
        event->ignore();
        return;
    }
    closing_ = true;
    log_status(kSource, QStringLiteral("Programm wird beendet..."));
    // The tray icon is removed before the other windows close, so it cannot restore anything
    // during shut-down.
    if (tray_) {
        tray_->hide();
        delete tray_;
        tray_ = nullptr;
    }
    // Stopping the timer keeps heartbeat ticks from running while the windows are torn down.
    timer1_->stop();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this) w->close();
    event->accept();
    // Because quitOnLastWindowClosed is false, closing the windows does not end the loop, so it is
    // ended here.
    QCoreApplication::exit(0);
}

void Tavi_MDI::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
    // Only a tray icon can bring a hidden window back; without one it stays minimised.
    if (tray_) {
        // The hide is queued, so it runs after the state change has been handled.
        QTimer::singleShot(0, this, &QWidget::hide);
    }
    log_status(kSource, QStringLiteral("Programm in den Tray minimiert..."));
}

// If protection 13 is not passed, the window stays hidden. The status line is written either way.
void Tavi_MDI::Wiederherstellen() {
    log_debug(kSource, QStringLiteral("Start Wiederherstellen"));
    if (verifiziere_authentification(13)) {
        showNormal();
        if (isVisible() && isEnabled()) activateWindow();
    }
    log_status(kSource, QStringLiteral("Programm aus dem Tray wiederhergestellt..."));
    log_debug(kSource, QStringLiteral("Ende Wiederherstellen"));
}

// Unlike Wiederherstellen, this asks for no authorization.
void Tavi_MDI::bringToFront() {
    if (isMinimized() || !isVisible()) showNormal();
    raise();
    activateWindow();
}

void Tavi_MDI::trayActivated(int reason) {
    // reason is the ActivationReason that load() converted to int. Only a double-click restores
    // the window.
    switch (QSystemTrayIcon::ActivationReason(reason)) {
    case QSystemTrayIcon::DoubleClick:
        Wiederherstellen();
        break;
    case QSystemTrayIcon::Context:
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::MiddleClick:
        // The context menu opens by itself on the right button; the others only trace.
        log_debug(kSource, QStringLiteral("Start Tray1_MouseUp"));
        log_debug(kSource, QStringLiteral("Ende Tray1_MouseUp"));
        break;
    default:
        break;
    }
}
