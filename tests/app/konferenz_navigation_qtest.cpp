// The navigation bar's "Konferenz" item of a webcam band opens that webcam's conference
// window in the main window, after the conference's password check.

#include "app/main_window.h"
#include "conference/konferenz_class.h"
#include "conference/ui/tavi_konferenz.h"
#include "controls/outbar_model.h"
#include "core/authorization.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/ui/child_window.h"
#include "support/temp_env.h"
#include "support/web_view_checks.h"
#include "webcam/controller_class.h"

#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>

class KonferenzNavigationTest : public QObject {
    Q_OBJECT

private slots:
    void conferenceItemOpensTheWebcamsWindow() {
        // The window's page names this machine's address: its pictures are not fetched.
        LoopbackOnlyBrowser loopbackOnly;
        TempEnv env;
        ScriptedDialogs answers;
        set_dialogs(&answers);
        // The icons, language files and templates are needed to build the main window and its
        // navigation bar.
        for (const char* folder : {"Icons", "Lang", "Templates"})
            env.install_shipped(folder);
        // The Web folder must exist for the conference page written later as Konferenz_HOF.html.
        QDir().mkpath(env.programDir() + "/Web");
        languages().reset();
        languages().load_language();
        init_logs();
        error_log().set_Show_Errors(false);
        // A second controller named "hof" yields the band "HOF" whose items are searched below.
        save_setting("Controller_Class", "Count", "2");
        save_setting("Controller_Class", "Name2", "hof");

        Tavi_MDI w;
        w.load(false);
        w.Init_Outbar({});

        // Looks up an item by band text and the translated caption, returning null when nothing
        // matches.
        auto item = [&](const QString& band, LangCaption caption) -> const cItem* {
            for (const auto& b : w.outbarModel().Bands())
                if (b->ButtonText == band)
                    for (const auto& i : b->Items())
                        if (i->Text == languages().caption(caption)) return i.get();
            return nullptr;
        };
        const cItem* konferenz = item("HOF", LangCaption::T_Konferenz);
        QVERIFY(konferenz);

        QList<int> asked;
        bool allow = false;
        // The check records each requested number and answers with allow, so the first click is
        // refused and opens nothing.
        set_authorization_check([&](int n) {
            asked << n;
            return allow;
        });
        controller().Outbarclick(konferenz);
        QCOMPARE(asked, QList<int>{6});
        QVERIFY(!konferenz_window("HOF"));

        allow = true;
        controller().Outbarclick(konferenz);
        Tavi_Konferenz* window = konferenz_window("HOF");
        QVERIFY(window);
        QVERIFY(child_window_visible(window));
        QVERIFY(w.mdiArea()->isAncestorOf(window));
        // The window must belong to the same conference object the controller finds for "HOF".
        QCOMPARE(window->konferenz(), controller().Finde_Item3("HOF"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Konferenz HOF"));
        QVERIFY(window->ipBox(0)->text().startsWith("http://"));
        QVERIFY(QFile::exists(env.programDir() + "/Web/Konferenz_HOF.html"));
        QVERIFY(!konferenz_window("WEBCAM 1"));

        // The other items of the band are not the conference's.
        asked.clear();
        // Another band's item must not ask for the conference check at all.
        controller().Outbarclick(item("WEBCAM 1", LangCaption::T_Statistik));
        QVERIFY(!asked.contains(6));
        QVERIFY(!konferenz_window("WEBCAM 1"));

        w.quit_program(false);
        // The check captures locals of this test, so it is removed before they go out of scope.
        set_authorization_check({});
        set_dialogs(nullptr);
        languages().reset();
    }
};

QTEST_MAIN(KonferenzNavigationTest)
#include "konferenz_navigation_qtest.moc"
