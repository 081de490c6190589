#pragma once

#include "core/serial_call.h"
#include "core/ui/window_host.h"

#include <QList>
#include <QMainWindow>
#include <QMap>

#include <functional>

class Heartbeat;
class QAction;
class QProgressBar;
class cOutBar;
class ucOutbar;
class QLabel;
class QMdiArea;
class QMenu;
class QSystemTrayIcon;
class QTimer;
struct LanguageMenu;

// The main window Tavi_MDI: menus, the navigation bar container on the left, the child
// windows in the middle, the status bar (message, per-webcam name and progress panels,
// CPU, memory), the tray icon and the once-a-second heartbeat.
//
// Closing it is the program's shut-down: once start-up is complete (heartbeat running)
// the exit password is asked; the Status line "Programm wird beendet..." is written, the
// tray icon removed, the other windows closed and the event loop ended.
class Tavi_MDI : public QMainWindow, public WindowHost {
    Q_OBJECT
public:
    explicit Tavi_MDI(QWidget* parent = nullptr);
    ~Tavi_MDI() override;

    // The load handler: language and its menu, translation, size, tray icon, shown or
    // minimised (start with "min").
    void load(bool startMinimised);
    // Builds the navigation bar; progress reports splash progress (50).
    void Init_Outbar(const std::function<void(int)>& progress);

    QMdiArea* mdiArea() const { return mdi_; }
    QWidget* outbarContainer() const { return outbarContainer_; }
    ucOutbar* outbar() const { return outbar_; }
    cOutBar& outbarModel() const { return *outbarModel_; }
    // The progress bar of a webcam slot (ProgressBar1(slot)), nullptr when not loaded.
    QProgressBar* progressBar(int slot) const { return progressBars_.value(slot); }
    Heartbeat& heartbeat() const { return *heartbeat_; }
    QTimer* heartbeatTimer() const { return timer1_; }
    void enableHeartbeat();

    // Per-webcam panels go between the message panel and "CPU:".
    void insertStatusPanel(QWidget* panel);
    QList<QWidget*> statusPanels() const;
    QString statusText(int panel) const;

    // The window host of the child windows (log windows, settings, a webcam's windows).
    QWidget* hostWidget() override { return this; }
    void addChildWindow(QWidget* window) override;
    QRect hostGeometry() const override { return geometry(); }
    int navigationBarWidth() const override;

    // "&Beenden": Status "Beende Programm..." and close. passwordAsked false for the
    // system's request to end (SIGTERM, SIGINT).
    void quit_program(bool passwordAsked = true);
    // Restore from the tray (protection 13).
    void Wiederherstellen();
    // Brings the window to the front (a second start asked for it).
    void bringToFront();
    // True once shut-down has begun.
    bool isClosing() const { return closing_; }

    QMenu* trayMenu() const { return trayMenu_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QMenu* languageMenu() const { return languageMenu_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void showLanguageMenu(const LanguageMenu& menu);
    void switchLanguage(int k);
    void openHelp(const QString& language);
    void trayActivated(int reason);
    // Navigation bar and per-webcam status bar panels (main_window_outbar.cpp).
    void buildOutbar();
    void connectRegistry();
    void disconnectRegistry();
    void addWebcamPanels(int slot, int k, const QString& name);
    void placeProgressBar(int bar, int panel);
    bool progressBarsInPlace() const;
    void followStatusLayout();
    void layoutOutbar();

    QMdiArea* mdi_ = nullptr;
    QWidget* outbarContainer_ = nullptr;
    ucOutbar* outbar_ = nullptr;
    cOutBar* outbarModel_ = nullptr;
    QWidget* pictureProgress_ = nullptr;
    QMap<int, QProgressBar*> progressBars_;
    QMap<int, int> placedBars_; // progress bar slot -> status bar panel it was placed into
    SerialCall layingOutOutbar_;
    bool followQueued_ = false;
    QLabel* messagePanel_ = nullptr;
    QLabel* cpuPanel_ = nullptr;
    QLabel* memoryPanel_ = nullptr;
    QList<QWidget*> panels_;
    QTimer* timer1_ = nullptr;
    Heartbeat* heartbeat_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QList<QAction*> languageEntries_;
    bool askExitPassword_ = true;
    bool closing_ = false;
};
