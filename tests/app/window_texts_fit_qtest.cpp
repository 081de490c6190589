// Every window of the program, opened as the operator opens it (navigation bar, menus, the
// buttons of the configuration window), in German and in English: no caption is wider than
// the room its window gives it and no word-wrapped text is higher (support/text_fit.h,
// measured with the fonts' real metrics), and every tab of a window shows without scroll
// arrows. Pictures of every window go to TAVI_SCREENSHOT_DIR when it is set.

#include "app/main_window.h"
#include "app/splash_window.h"
#include "controls/outbar_model.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/log_window.h"
#include "network/netzwerk.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "support/text_fit.h"
#include "webcam/controller_class.h"
#include "webcam/encoder_class.h"
#include "webcam/ui/opti_config.h"
#include "webcam/ui/profil_config.h"
#include "webcam/ui/treiber_config.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

const QString kWebcam = QStringLiteral("WEBCAM 1");
const QString kEncoderSection = QStringLiteral("Encoder_Class WEBCAM 1");

} // namespace

class WindowTextsFitTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;
    ScriptedDialogs answers;
    std::unique_ptr<Tavi_MDI> main;
    QStringList problems;
    QString language;
    QStringList seen; // window titles checked in the current language

    // The windows open now: the main window's children and the top-level windows.
    QList<QWidget*> openWindows() const {
        QList<QWidget*> out;
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            if (sub->isVisible() && sub->widget()) out << sub->widget();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != main.get() && !w->inherits("QMenu")) out << w;
        return out;
    }

    void shoot(QWidget* w, const QString& name) {
        const QString dir = qEnvironmentVariable("TAVI_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QString file = name;
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        w->grab().save(dir + u'/' + language + u'-' + file + QStringLiteral(".png"));
    }

    // Checks one window, each tab page of its tab widgets in turn.
    void checkWindow(QWidget* w) {
        const QString title = w->windowTitle().isEmpty() ? w->objectName() : w->windowTitle();
        seen << title;
        QCoreApplication::processEvents();
        auto collect = [&](const QString& page) {
            for (const CutText& cut : cut_texts(w))
                // The message panel of the status bar shows log lines of any length in the
                // room left; it cuts long ones by design.
                if (!cut.widget.contains(QStringLiteral("StatusBar1_Panel1")))
                    problems << language + QStringLiteral(" | ") + title + page +
                                    QStringLiteral(" | ") + cut.describe();
            shoot(w, title + page);
        };
        const QList<QTabWidget*> tabs = w->findChildren<QTabWidget*>();
        if (tabs.isEmpty()) {
            collect(QString());
            return;
        }
        for (QTabWidget* t : tabs) {
            if (!t->isVisible()) continue;
            const int shown = t->currentIndex();
            for (int i = 0; i < t->count(); ++i) {
                t->setCurrentIndex(i);
                QCoreApplication::processEvents();
                collect(QStringLiteral(" [") + t->tabText(i) + u']');
            }
            t->setCurrentIndex(shown);
        }
    }

    void closeAll() {
        for (QWidget* w : openWindows())
            w->close();
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            sub->hide();
        QCoreApplication::processEvents();
    }

    // Opens windows with open(), modal ones included (checked and closed while open).
    void openAndCheck(const std::function<void()>& open) {
        bool modalDone = false;
        QTimer::singleShot(0, this, [&] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                checkWindow(m);
                m->close();
                modalDone = true;
            }
        });
        open();
        QCoreApplication::processEvents();
        if (!modalDone)
            for (QWidget* w : openWindows())
                checkWindow(w);
        closeAll();
    }

    void clickItems(const QString& band) {
        for (const auto& b : main->outbarModel().Bands()) {
            if (b->ButtonText != band) continue;
            for (const auto& item : b->Items()) {
                const cItem* i = item.get();
                openAndCheck([i] { controller().Outbarclick(i); });
            }
        }
    }

    void trigger(const QString& action) {
        QAction* a = main->findChild<QAction*>(action);
        QVERIFY2(a, qPrintable(action));
        openAndCheck([a] { a->trigger(); });
    }

private slots:
    void initTestCase() {
        themed_frame() = ThemedFrame{100, 100, true};
        env = std::make_unique<TempEnv>();
        for (const char* folder :
             {"Icons", "Lang", "Lang/Info", "Templates", "Profile", "Profile/VideoOnly", "Tip"})
            env->install_shipped(folder);
        for (const char* folder : {"Files", "Web", "Grabber", "Temp"})
            QDir().mkpath(env->programDir() + u'/' + QString::fromLatin1(folder));
        set_dialogs(&answers);
        save_setting("Options", "Show Tips at Startup", "0");
        save_setting(kEncoderSection, "mvarPull_Port", QString::number(media_test::freePort()));
        save_setting("ChatServer_Class", "mvarServerPort", QString::number(media_test::freePort()));
        // Nothing of the check reaches beyond this machine.
        save_setting("Tavi_SysCheck", "mvarTestPage", "http://127.0.0.1:1/");
        save_setting("Netzwerk Class", "mvarauto_IPcheck_website", "0");
        netzwerk().set_online_probe([] { return true; });
        languages().reset();
        languages().load_language();
        start_logs_for_test();
        error_log().set_Show_Errors(false);
        main = std::make_unique<Tavi_MDI>();
        main->load(false);
        main->Init_Outbar({});
        // The log windows, as the start creates them.
        for (Log_Class* log : all_logs())
            main->addChildWindow(new LogWindow(*log));
        main->resize(1600, 1200);
        main->show();
        QVERIFY(controller().Finde_Item(kWebcam));
    }
    void cleanupTestCase() {
        closeAll();
        main->quit_program(false);
        main.reset();
        set_dialogs(nullptr);
        languages().reset();
        env.reset();
    }

    void captionsFit_data() {
        QTest::addColumn<int>("entry");
        QTest::newRow("Deutsch") << 0;
        QTest::newRow("English") << 1;
    }
    void captionsFit() {
        QFETCH(int, entry);
        if (entry != 0 || languages().current_language() != QStringLiteral("Deutsch"))
            QVERIFY(languages().switch_language(entry).switched);
        language = languages().current_language();
        problems.clear();
        seen.clear();

        // Every item of the navigation bar (its captions stay those of the start).
        for (const auto& b : main->outbarModel().Bands())
            clickItems(b->ButtonText);
        for (const char* action : {"mnu_LogKonfiguration", "mnu_LogStatus", "mnu_Tips",
                                   "mnu_SystemCheck", "mnu_RouterCheck", "mnu_Info"})
            trigger(QString::fromLatin1(action));

        // The windows behind the configuration window's buttons.
        Encoder_Class* encoder = controller().Finde_Item(kWebcam);
        QVERIFY(encoder);
        openAndCheck([&] {
            auto* editor = new Profil_Config(main.get());
            editor->setAttribute(Qt::WA_DeleteOnClose);
            editor->Form_Load();
            editor->init(*encoder, encoder->Profile());
            editor->show();
        });
        openAndCheck([&] {
            auto* driver = new Treiber_Config(main.get());
            driver->setAttribute(Qt::WA_DeleteOnClose);
            driver->Form_Load();
            driver->init(*encoder, QStringLiteral("Default_Video_Device"));
            driver->show();
        });
        openAndCheck([&] { open_opti_window(*main, *encoder); });
        openAndCheck([] {
            auto* splash = new SplashWindow(false);
            splash->setAttribute(Qt::WA_DeleteOnClose);
            splash->show();
        });
        // The main window itself.
        checkWindow(main.get());

        qInfo("%s", qPrintable(QStringLiteral("Windows: ") + seen.join(QStringLiteral(", "))));
        QVERIFY2(seen.size() >= 24, qPrintable(seen.join(QStringLiteral(", "))));
        for (const QString& p : std::as_const(problems))
            qWarning("%s", qPrintable(p));
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QStringLiteral("%1 texts do not fit (above)").arg(problems.size())));
    }
};

QTEST_MAIN(WindowTextsFitTest)
#include "window_texts_fit_qtest.moc"
