#include "app/start_modul.h"

#include "admin/admin_class.h"
#include "admin/allgemeines_class.h"
#include "admin/tips.h"
#include "admin/ui/frm_tip.h"
#include "app/main_window.h"
#include "app/splash_window.h"
#include "core/authorization.h"
#include "core/beeper.h"
#include "core/dialogs.h"
#include "core/logs.h"
#include "core/setting.h"
#include "core/settings_store.h"
#include "core/start_trace.h"
#include "core/themed_frame.h"
#include "core/ui/log_window.h"
#include "core/ui/widget_dialogs.h"
#include "core/working_folders.h"
#include "platform/single_instance.h"
#include "platform/unix_signals.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

const QString kSource = QStringLiteral("Tavi");

// An "Options" value read by the strict rule; a text that is no number is reported in an
// error box and gives nothing.
template <typename T> std::optional<qint16> read_option_strictly(const Setting<T>& option) {
    const std::optional<qint16> value = read_int16_strict(option.text());
    if (!value)
        dialogs().message(QStringLiteral("Error: Type mismatch (%1)").arg(option.key()),
                          QStringLiteral("Tavi"), MsgIcon::Error);
    return value;
}

} // namespace

bool start_minimised(const QStringList& arguments) {
    return arguments.mid(1).join(u' ').contains(QStringLiteral("min"));
}

int start_tavi(const QStringList& arguments) {
    // Nobody can answer a box on the offscreen platform: answer them from the script.
    std::unique_ptr<WidgetDialogs> widgetDialogs;
    if (!headless_platform()) {
        widgetDialogs = std::make_unique<WidgetDialogs>();
        set_dialogs(widgetDialogs.get());
    }

    // A refused second start is no start that hung: the trace it began goes again, unless
    // another start (one running, or one that crashed) had a trace there already.
    const bool traceExisted = QFileInfo::exists(start_trace_path());
    start_marker(5);
    SingleInstance instance(settings_folder());
    if (!instance.claim()) {
        if (!traceExisted) delete_start_trace();
        const QString text = QStringLiteral("Tavi is already running. Please close the old "
                                            "Instance first or cancel in Taskmanager!");
        std::fprintf(stderr, "%s\n", qPrintable(text));
        dialogs().message(text, QStringLiteral("Tavi"), MsgIcon::Error);
        set_dialogs(nullptr);
        return 1;
    }

    start_marker(10);
    if (is_themed_system()) {
        themed_frame().themed = true;
        init_themed_controls();
    }

    const bool minimised = start_minimised(arguments);
    start_marker(20);
    auto splash = std::make_unique<SplashWindow>(minimised);
    start_marker(30);
    themed_frame().height = is_themed_system() ? 100 : 0;
    themed_frame().width = is_themed_system() ? 100 : 0;

    start_marker(40);
    splash->set_progress(10);

    start_marker(50);
    Tavi_MDI mainWindow;
    mainWindow.load(minimised);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &mainWindow,
                     &Tavi_MDI::bringToFront);
    // The system's request to end is not the operator's: no exit password. One that comes
    // during start-up is carried out once start-up is through.
    bool started = false;
    bool endRequested = false;
    UnixSignals unixSignals;
    QObject::connect(&unixSignals, &UnixSignals::terminationRequested, &mainWindow,
                     [&mainWindow, &started, &endRequested] {
                         if (started)
                             mainWindow.quit_program(false);
                         else
                             endRequested = true;
                     });
    start_marker(60);
    splash->set_progress(20);

    start_marker(70);
    splash->raise();
    start_marker(80);
    start_marker(90);

    // The logs, each with its window; lines written before init_log are dropped.
    QList<LogWindow*> logWindows;
    for (Log_Class* log : all_logs()) {
        auto* window = new LogWindow(*log);
        mainWindow.addChildWindow(window);
        logWindows << window;
    }
    start_marker(100);
    splash->set_progress(25);

    start_marker(110);
    init_logs();
    // Problems of the settings files go to the Error log from now on; those met before
    // the logs were up follow here.
    for (const QString& problem : settings_store().takeProblems())
        log_error(kSource, problem);
    set_settings_problem_reporter([](const QString& problem) { log_error(kSource, problem); });
    start_marker(120);
    start_marker(125);

    check_working_folders(start_marker);
    splash->set_progress(30);
    start_marker(175);
    splash->set_progress(35);
    start_marker(180);

    allgemeines().init_Allgemeines();
    splash->set_progress(40);
    start_marker(190);

    mainWindow.Init_Outbar([&splash](int p) { splash->set_progress(p); });
    start_marker(200);

    admin().Init_Admin();
    start_marker(210);
    if (!verifiziere_authentification(0)) {
        start_marker(290);
        splash.reset();
        mainWindow.quit_program(false);
        set_settings_problem_reporter({});
        set_dialogs(nullptr);
        return 0;
    }

    if (!minimised) mainWindow.show();
    start_marker(220);

    if (const auto tips = read_option_strictly(kShowTipsAtStartup); tips && *tips == 1)
        open_tips_window(mainWindow);
    start_marker(225);

    if (const auto beeper = read_option_strictly(kBeeperOption)) beeper_flag() = *beeper;
    start_marker(230);

    splash.reset();
    start_marker(240);
    if (mainWindow.isVisible() && mainWindow.isEnabled()) mainWindow.activateWindow();
    start_marker(250);

    mainWindow.enableHeartbeat();
    start_marker(260);

    allgemeines().Check_autostart();
    start_marker(270);
    log_status(kSource, QStringLiteral("Willkommen zu Tavicam Tavi"));
    start_marker(280);
    delete_start_trace();

    started = true;
    if (endRequested) mainWindow.quit_program(false);
    const int code = mainWindow.isClosing() ? 0 : QApplication::exec();
    set_settings_problem_reporter({});
    qDeleteAll(logWindows);
    set_dialogs(nullptr);
    return code;
}
