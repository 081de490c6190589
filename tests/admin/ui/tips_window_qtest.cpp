/*
 * Tests the tips window frmTip, which reads its tips from Tip/Tips_ and the language name with
 * .txt under the program folder. The tests cover the Next button and the "Show Tips at Startup"
 * option the check box stores. They also cover how a missing or unreadable file is reported and
 * where the window opens in the host's window area. init clears every log, so the error log checks
 * see only entries from the current test.
 */
#include "admin/tips.h"
#include "admin/ui/frm_tip.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

class TipsWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;
    ScriptedDialogs answers;

    // The Tip folder is created first because write_all is given a path inside it.
    void writeTips(const QString& language, const QByteArray& content) {
        QDir().mkpath(env->programDir() + "/Tip");
        write_all(env->programDir() + "/Tip/Tips_" + language + ".txt", content);
    }

private slots:
    void initTestCase() { themed_frame() = ThemedFrame{100, 100, true}; }
    void init() {
        env = std::make_unique<TempEnv>();
        set_dialogs(&answers);
        languages().reset();
        init_logs();
        // Every log is emptied so that an error checked later cannot come from an earlier test.
        for (Log_Class* log : all_logs())
            log->clear_entries();
    }
    void cleanup() {
        languages().reset();
        set_dialogs(nullptr);
        env.reset();
    }

    void oneTipIsAlwaysTheOneShown() {
        writeTips("Deutsch", "Der einzige Tipp.\n");
        frmTip window;
        window.Form_Load(nullptr);
        QCOMPARE(window.tipLabel()->text(), QStringLiteral("Der einzige Tipp."));
        for (int i = 0; i < 20; ++i) {
            QTest::mouseClick(window.nextButton(), Qt::LeftButton);
            QCOMPARE(window.tipLabel()->text(), QStringLiteral("Der einzige Tipp."));
            // The counter stays at 1 however often Next is clicked, so with one tip, counting
            // starts at 1.
            QCOMPARE(window.tips().current(), 1);
        }
    }

    void nextTipComesFromTheFileOfTheLanguage() {
        QDir().mkpath(env->programDir() + "/Lang");
        write_all(env->programDir() + "/Lang/Deutsch.txt", "[Text]\nT0=Tavi\n");
        write_all(env->programDir() + "/Lang/English.txt", "[Text]\nT0=Tavi\n");
        // English is chosen before load_language; since the German file holds other text, seeing
        // only English lines proves the file follows the language.
        save_setting("Languages", "Sprache", "English");
        languages().load_language();
        writeTips("Deutsch", "Deutsch\n");
        writeTips("English", "one\ntwo\nthree\n");

        frmTip window;
        window.Form_Load(nullptr);
        QSet<QString> seen;
        // The order of tips isn't fixed, so Next is clicked until all three lines are seen, with
        // 200 clicks as the limit.
        for (int i = 0; i < 200 && seen.size() < 3; ++i) {
            QTest::mouseClick(window.nextButton(), Qt::LeftButton);
            seen << window.tipLabel()->text();
        }
        QCOMPARE(seen, (QSet<QString>{"one", "two", "three"}));
    }

    void openingTicksTheBoxAndClicksStoreIt() {
        writeTips("Deutsch", "Tipp\n");
        save_option("Show Tips at Startup", "0"); // switched off at the last start
        frmTip window;
        // The box is unticked beforehand so that any tick afterwards must come from Form_Load.
        window.startupBox()->setChecked(false);
        window.Form_Load(nullptr);
        QVERIFY(window.startupBox()->isChecked());
        QCOMPARE(get_option("Show Tips at Startup", "x"), QStringLiteral("1"));

        window.show();
        // The window must be exposed before mouse clicks reach its widgets.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(window.startupBox(), Qt::LeftButton);
        QVERIFY(!window.startupBox()->isChecked());
        // Each click on the box stores the option at once, before OK is pressed.
        QCOMPARE(get_option("Show Tips at Startup", "x"), QStringLiteral("0"));
        QTest::mouseClick(window.okButton(), Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QCOMPARE(get_option("Show Tips at Startup", "x"), QStringLiteral("0"));
    }

    void missingFileIsNamedInTheLabel() {
        frmTip window;
        // No tips file exists, so the label shows the full path followed by " not found !", and
        // Next leaves it unchanged.
        window.Form_Load(nullptr);
        const QString file = env->programDir() + "/Tip/Tips_Deutsch.txt";
        QCOMPARE(window.tipLabel()->text(), file + " not found !");
        QCOMPARE(window.tips().count(), 0);
        QTest::mouseClick(window.nextButton(), Qt::LeftButton); // nothing to show
        QCOMPARE(window.tipLabel()->text(), file + " not found !");
        QVERIFY(error_log().entries().isEmpty()); // a missing file is no failure
    }

    void unreadableFileIsAnErrorLine() {
        QDir().mkpath(env->programDir() + "/Tip/Tips_Deutsch.txt"); // a folder, not a file
        frmTip window;
        QVERIFY(!window.LoadTips(env->programDir() + "/Tip/Tips_Deutsch.txt"));
        QVERIFY(!error_log().entries().isEmpty());
        // The error names its source, which is what a maintainer will search the logs for.
        QCOMPARE(error_log().entries().last().source, QStringLiteral("frmTip / FormTips"));
    }

    void opensInTheWindowAreaAtItsPlace() {
        writeTips("Deutsch", "Tipp\n");
        TestWindowHost main;
        main.resize(1200, 900);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        open_tips_window(main);
        auto* window = main.findChild<frmTip*>("frmTip");
        QVERIFY(window);
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        QVERIFY(frame);
        QVERIFY(frame->isVisible());
        QCOMPARE(main.mdiArea()->activeSubWindow(), frame);
        // Sizes in pixels times 15 share the units of the design sizes, and twips() converts the
        // result back; a 900 high host gives 6750 minus half the design height minus 1500.
        const int top = main.height() * 15 / 2 - frmTip::designHeight() / 2 - 1500;
        const int left =
            (main.width() * 15 - frmTip::designWidth() - main.navigationBarWidth() * 15) / 2;
        QCOMPARE(frame->pos(), QPoint(twips(left), twips(top)));

        // Closed with the box unticked, opened again: ticked and stored again.
        QTest::mouseClick(window->startupBox(), Qt::LeftButton);
        QCOMPARE(get_option("Show Tips at Startup", "x"), QStringLiteral("0"));
        QTest::mouseClick(window->okButton(), Qt::LeftButton);
        QVERIFY(!frame->isVisible());
        open_tips_window(main);
        // Opening again reuses the same window instead of creating a second one.
        QCOMPARE(main.findChildren<frmTip*>().size(), 1);
        QVERIFY(frame->isVisible());
        // Reopening ticks the box and stores the option again, as it did at first load.
        QVERIFY(window->startupBox()->isChecked());
        QCOMPARE(get_option("Show Tips at Startup", "x"), QStringLiteral("1"));
    }
};

QTEST_MAIN(TipsWindowTest)
#include "tips_window_qtest.moc"
