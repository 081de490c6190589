/*
 * Checks the main window (Tavi_MDI): its status-bar panels, the navigation bands built from the
 * webcam settings, the language menu, the log window, the help opener, and the password checks for
 * exit and tray restore. It also checks how "min" is read from the command line. init gives each
 * test a fresh TempEnv with two language files, the shipped icons, reset languages and logs, and
 * scripted dialog answers. cleanup clears the authorization hook and the dialogs before the folder
 * goes. Most tests build the window with load(false) and end it with quit_program(false).
 */
#include "app/main_window.h"
#include "app/start_modul.h"
#include "controls/outbar_model.h"
#include "controls/ui/ucoutbar.h"
#include "core/authorization.h"
#include "core/dialogs.h"
#include "core/heartbeat.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/log_window.h"
#include "platform/desktop.h"
#include "support/temp_env.h"
#include "webcam/controller_class.h"
#include "webcam/ui/tavi_main.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Made anew in init and reset in cleanup, so no test sees another's files or settings.
    std::unique_ptr<TempEnv> env;
    // Lives for the whole run; its recorded questions are cleared in init so that asked() only
    // holds the current test's boxes.
    ScriptedDialogs answers;

    // English.txt has no T122/T123, so only the Deutsch log-window texts are checked. The English
    // T3/T4 make up the confirmation "Language 'English' selected." after a switch.
    void writeLanguages() {
        QDir().mkpath(env->programDir() + "/Lang");
        write_all(env->programDir() + "/Lang/Deutsch.txt",
                  "[Text]\nT3=Sprache\nT4=gewählt.\nT122=Fileprotokoll aktiviert\n"
                  "T123=Fileprotokoll deaktiviert\n[Tavi_MDI]\nc_mnu_LogFiles=&Protokolle\n"
                  "[Interna]\nT_Konfiguration=Konfiguration\nT_Encoder=Encoder\n");
        write_all(env->programDir() + "/Lang/English.txt",
                  "[Text]\nT3=Language\nT4=selected.\n[Tavi_MDI]\nc_mnu_LogFiles=&Logs\n");
    }

    // Menu entries that share an object name, such as mnu_Lang, are told apart by their
    // "tavi_index" property. With no index the first match is returned, and nullptr if none
    // matches.
    QAction* action(Tavi_MDI& w, const QString& name, int index = -1) {
        for (QAction* a : w.findChildren<QAction*>(name))
            if (index < 0 || a->property("tavi_index").toInt() == index) return a;
        return nullptr;
    }

private slots:
    void init() {
        env = std::make_unique<TempEnv>();
        answers.clearAsked();
        set_dialogs(&answers);
        writeLanguages();
        // The navigation bar's pictures, as the build places them beside the program.
        env->install_shipped("Icons");
        // Languages are reset before each test so that a switch made by one test does not carry
        // into the next.
        languages().reset();
        init_logs();
    }
    // The hooks point into this test object, so they are cleared before the environment is
    // deleted.
    void cleanup() {
        set_authorization_check({});
        set_dialogs(nullptr);
        env.reset();
    }

    // statusText counts from 1, statusPanels from 0. After load there are three panels: message,
    // CPU and memory. The three inserted labels go between message and CPU in insertion order, so
    // CPU moves to statusText(5) = panels[4].
    void statusBarPanelsStayInOrder() {
        Tavi_MDI w;
        w.load(false);
        QCOMPARE(w.statusText(1), QStringLiteral("Loading ..."));
        auto* name1 = new QLabel("WEBCAM 1");
        auto* progress1 = new QLabel("p1");
        auto* name2 = new QLabel("WEBCAM 2");
        w.insertStatusPanel(name1);
        w.insertStatusPanel(progress1);
        w.insertStatusPanel(name2);
        const QList<QWidget*> panels = w.statusPanels();
        QCOMPARE(panels.size(), 6);
        QCOMPARE(panels[1], name1);
        QCOMPARE(panels[2], progress1);
        QCOMPARE(panels[3], name2);
        QCOMPARE(w.statusText(5), QStringLiteral("CPU:"));
        QCOMPARE(w.statusText(6), QStringLiteral("Memory:"));
        // The order on screen is the same: the status bar's own layout.
        QVERIFY(name1->x() < progress1->x() && progress1->x() < name2->x());
        // name2 lies left of panels[4], the CPU panel, so the inserted labels also come before it
        // on screen.
        QVERIFY(name2->x() < w.statusPanels()[4]->x());
        // The message panel shows the logs' lines and is cleared by the heartbeat.
        log_status("Tavi", "Hallo");
        QCOMPARE(w.statusText(1), QStringLiteral("Hallo"));
        // After a tick the message panel may show a load warning instead of being empty, so the
        // test only checks that "Hallo" is gone.
        w.heartbeat().tick();
        QVERIFY(w.statusText(1) != QStringLiteral("Hallo")); // cleared (or a load warning)
        QVERIFY(w.statusText(5).startsWith("CPU: "));
        w.quit_program(false);
    }

    // The registry is built once per process, like at start-up: one test uses it.
    void twoWebcamsGiveBandsPanelsAndProgressBars() {
        // Three webcams where the second has an empty name: the expected bands and panels show
        // only slots 1 and 3, and "hof" appears as "HOF".
        save_setting("Controller_Class", "Count", "3");
        save_setting("Controller_Class", "Name2", "");
        save_setting("Controller_Class", "Name3", "hof");
        Tavi_MDI w;
        w.load(false);
        QList<int> progress;
        // The callback records each progress step of the outbar build. The first is 50 and the
        // last 100.
        w.Init_Outbar([&](int p) { progress << p; });
        QCOMPARE(progress.first(), 50);
        QCOMPARE(progress.last(), 100);

        QStringList bands;
        for (const auto& band : w.outbarModel().Bands())
            bands << band->ButtonText;
        QCOMPARE(bands.size(), 4);
        QCOMPARE(bands.mid(0, 2), QStringList({"WEBCAM 1", "HOF"}));
        QCOMPARE(w.outbarModel().BandIndex(), 1);
        QVERIFY(w.outbar()->isVisible());

        // message, name 1, progress 1, name 2, progress 2, CPU, memory
        QCOMPARE(w.statusPanels().size(), 7);
        QCOMPARE(w.statusText(2), QStringLiteral("WEBCAM 1"));
        QCOMPARE(w.statusText(4), QStringLiteral("HOF"));
        QCOMPARE(w.statusText(6), QStringLiteral("CPU:"));
        // The object name number is the panel's position counted from 1: panels[1] is k2 and
        // panels[4] is k5.
        QCOMPARE(w.statusPanels()[1]->objectName(), QStringLiteral("k2"));
        QCOMPARE(w.statusPanels()[4]->objectName(), QStringLiteral("k5"));

        // The bars keep their slot numbers and lie over panels 3 and 5.
        QVERIFY(w.progressBar(1) && w.progressBar(3) && !w.progressBar(2));
        // QTRY_ waits for the status bar's layout pass, which places the bars after the event loop
        // runs.
        QTRY_VERIFY(w.progressBar(3)->geometry().intersects(w.statusPanels()[4]->geometry()));
        QVERIFY(w.progressBar(1)->geometry().intersects(w.statusPanels()[2]->geometry()));
        QCOMPARE(w.progressBar(1)->parentWidget(), w.statusBar());
        QVERIFY(w.progressBar(3)->isVisible());
        QCOMPARE(w.progressBar(3)->value(), 0);

        // A webcam's "Encoder" item opens its control window in the window area.
        controller().Outbarclick(w.outbarModel().Bands().Item(2)->Items().Item(2));
        // (the webcams' FTP log windows are made hidden at the start and stay so)
        QList<QMdiSubWindow*> opened;
        // Only visible subwindows are counted, because the hidden FTP log windows are subwindows
        // too.
        for (QMdiSubWindow* sub : w.mdiArea()->subWindowList())
            if (sub->isVisible()) opened.append(sub);
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened[0]->isVisible());
        QCOMPARE(opened[0]->widget()->objectName(), QStringLiteral("Tavi_Main"));
        QCOMPARE(opened[0]->widget()->windowTitle(), QStringLiteral("Encoder HOF"));
        // The frame around it keeps the window's collapsed design size.
        QTRY_COMPARE(opened[0]->widget()->size(),
                     design_inner_size(Tavi_Main::windowWidth(), Tavi_Main::collapsedHeight()));
        w.quit_program(false);
    }

    void languageMenuListsAndSwitches() {
        Tavi_MDI w;
        w.load(false);
        // The menu title names the current language. Entry 0 (Deutsch) starts checked, entry 1 is
        // English, and entry 2 is a hidden spare slot, since only two language files exist.
        QCOMPARE(w.languageMenu()->title(), QStringLiteral("Deutsch"));
        QCOMPARE(w.menuBar()->findChild<QMenu*>("mnu_LogFiles")->title(),
                 QStringLiteral("&Protokolle"));
        QAction* english = action(w, "mnu_Lang", 1);
        QVERIFY(english);
        QCOMPARE(english->text(), QStringLiteral("English"));
        QVERIFY(english->isVisible());
        QVERIFY(!action(w, "mnu_Lang", 2)->isVisible());
        QVERIFY(action(w, "mnu_Lang", 0)->isChecked());

        english->trigger();
        QCOMPARE(w.languageMenu()->title(), QStringLiteral("English"));
        QVERIFY(action(w, "mnu_Lang", 1)->isChecked());
        QVERIFY(!action(w, "mnu_Lang", 0)->isChecked());
        // A switch is stored under Languages/Sprache and confirmed with the new language's own
        // texts.
        QCOMPARE(get_setting("Languages", "Sprache", ""), QStringLiteral("English"));
        QCOMPARE(answers.asked().last().text, QStringLiteral("Language 'English' selected."));
        w.quit_program(false);
    }

    void missingLangFolderHidesTheMenu() {
        QDir(env->programDir() + "/Lang").removeRecursively();
        Tavi_MDI w;
        w.load(false);
        // Without a Lang folder the menu is hidden, and the first box asked is the fatal error.
        QVERIFY(!w.languageMenu()->menuAction()->isVisible());
        QVERIFY(answers.asked().first().text.startsWith("Fatal Error !!!!"));
        w.quit_program(false);
    }

    void logWindowOpensFromTheMenu() {
        Tavi_MDI w;
        LogWindow window(status_log());
        // The log window is added before load, so load finds it and keeps it hidden until the menu
        // opens it.
        w.addChildWindow(&window);
        w.load(false);
        QVERIFY(!child_window_visible(&window));
        log_status("Tavi", "eins");
        action(w, "mnu_LogStatus")->trigger();
        QVERIFY(child_window_visible(&window));
        QCOMPARE(window.list()->topLevelItemCount(), int(status_log().entries().size()));
        QCOMPARE(window.list()->topLevelItem(window.list()->topLevelItemCount() - 1)->text(2),
                 QStringLiteral("eins"));
        // Panel 1 follows the log's mitloggen flag, with texts T122 and T123 from Deutsch.txt.
        QCOMPARE(window.statusText(1), QStringLiteral("Fileprotokoll aktiviert"));
        status_log().set_mitloggen(false);
        QCOMPARE(window.statusText(1), QStringLiteral("Fileprotokoll deaktiviert"));
        QCOMPARE(window.statusText(2), QString());
        status_log().set_mitloggen(true);
        window.findChild<QAbstractButton*>("clear")->click();
        QCOMPARE(window.list()->topLevelItemCount(), 0);
        window.findChild<QAbstractButton*>("OK")->click();
        QVERIFY(!child_window_visible(&window));
        w.quit_program(false);
    }

    void helpWithoutAnOpenerSaysSo() {
        // No program can show the help page (xdg-open's "no method available"): a message
        // tells the operator instead of nothing happening at all.
        write_all(env->programDir() + "/Lang/Deutsch.txt",
                  "[Text]\nT86=Kein Programm zeigt diese Datei:\n");
        const QString opener = env->root() + "/refusing-opener";
        // The script stands in as the shell opener and fails with exit code 3, the way an opener
        // with no handler would.
        write_all(opener, "#!/bin/sh\nexit 3\n");
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        set_shell_opener(opener);
        Tavi_MDI w;
        w.load(false);
        answers.clearAsked();
        action(w, "mnu_HilfeDeutsch")->trigger();
        // The opener runs as a separate process and the warning follows its exit, so the test
        // waits up to 20 s for the single box.
        QTRY_COMPARE_WITH_TIMEOUT(answers.asked().size(), 1, 20000);
        QVERIFY(answers.asked()[0].text.startsWith("Kein Programm zeigt diese Datei:"));
        QVERIFY(answers.asked()[0].text.endsWith("Help/TaviDoc_Deutsch.html"));
        QCOMPARE(answers.asked()[0].icon, MsgIcon::Warning);
        QVERIFY(read_all(status_log().Filename()).contains("Öffne Hilfe (Deutsch)..."));
        // The opener setting is cleared here, as cleanup does not reset it.
        set_shell_opener("");
        w.quit_program(false);
    }

    void exitPasswordOnlyOnceStartIsComplete() {
        int asked = 0;
        // Protection number 1, the exit password, is refused, and each check is counted.
        set_authorization_check([&](int n) {
            ++asked;
            return n != 1; // the exit password is refused
        });
        {
            Tavi_MDI w;
            w.load(false);
            // Without enableHeartbeat the start counts as unfinished, and close asks nothing.
            w.close(); // start-up not finished: no password
            QCOMPARE(asked, 0);
            QVERIFY(!w.isVisible());
        }
        Tavi_MDI w;
        w.load(false);
        w.enableHeartbeat();
        w.close();
        QCOMPARE(asked, 1);
        QVERIFY(w.isVisible()); // refused: the program keeps running
        // quit_program(false) ends the program without a password check, so the count stays at 1.
        w.quit_program(false);  // the system's request passes without a password
        QCOMPARE(asked, 1);
        QVERIFY(!w.isVisible());
        const QByteArray status = read_all(status_log().Filename());
        QVERIFY(status.contains("Beende Programm..."));
        QVERIFY(status.contains("Programm wird beendet..."));
    }

    void restoreFromTrayIsProtected() {
        Tavi_MDI w;
        // load(true) starts minimized. Restore is guarded by protection number 13, and a refused
        // check leaves the window minimized.
        w.load(true);
        QVERIFY(w.isMinimized());
        set_authorization_check([](int n) { return n != 13; });
        w.Wiederherstellen();
        QVERIFY(w.isMinimized());
        QVERIFY(read_all(status_log().Filename())
                    .contains("Programm aus dem Tray wiederhergestellt..."));
        set_authorization_check({});
        w.Wiederherstellen();
        QVERIFY(!w.isMinimized());
        QVERIFY(read_all(status_log().Filename()).contains("Programm in den Tray minimiert..."));
        w.quit_program(false);
    }

    void minOnTheCommandLine() {
        // The first argument is the program path and is not checked for "min", so
        // "/home/admin/tavi" does not count. "-min" and "minimiert" count wherever they stand
        // after it.
        QVERIFY(start_minimised({"/usr/bin/tavi", "-min"}));
        QVERIFY(start_minimised({"/usr/bin/tavi", "x", "minimiert"}));
        QVERIFY(!start_minimised({"/home/admin/tavi"})); // the program's own path does not count
        QVERIFY(!start_minimised({"/usr/bin/tavi", "-platform", "offscreen"}));
    }
};

// QTEST_MAIN creates the application and runs every private slot, with init before each and
// cleanup after.
QTEST_MAIN(MainWindowTest)
#include "main_window_qtest.moc"
