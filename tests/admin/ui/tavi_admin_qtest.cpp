/*
 * Qt tests for the administration window, where an admin password is typed twice and check boxes
 * mark protected actions, and for the helpers that hide tip boxes and open the window in the
 * host's MDI area. init builds a TempEnv with only the German language file, loads that language,
 * installs fresh scripted dialogs and starts the logs, the general settings and the admin object.
 * Tests work the window's widgets and then read back admin() and the "Admin Class" settings
 * section. cleanup clears the authorization check, the dialogs and the language before it drops
 * the TempEnv.
 */
#include "admin/admin_class.h"
#include "admin/allgemeines_class.h"
#include "admin/ui/tavi_admin.h"
#include "controls/ui/tip_visibility.h"
#include "controls/control_layouts.h"
#include "controls/ui/control_colours.h"
#include "controls/ui/hintergrund.h"
#include "controls/ui/tip_box.h"
#include "core/authorization.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/translate_window.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
// The settings section that holds the stored password ("mvarAdminPasswort") and the flags
// ("mvarProtected" plus the number).
const QString kSection = QStringLiteral("Admin Class");
}

class TaviAdminTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { themed_frame() = ThemedFrame{100, 100, true}; }

    void init() {
        env = std::make_unique<TempEnv>();
        env->install_shipped("Lang", {"Deutsch.txt"});
        languages().reset();
        languages().load_language();
        answers = std::make_unique<ScriptedDialogs>();
        set_dialogs(answers.get());
        init_logs();
        allgemeines().init_Allgemeines();
        admin().Init_Admin();
    }
    void cleanup() {
        set_authorization_check({});
        set_dialogs(nullptr);
        languages().reset();
        env.reset();
    }

    void controlsOfTheDesign() {
        Tavi_Admin w;
        QCOMPARE(w.size(), QSize(twips(7110 - 120), twips(7725 - 405)));
        // A check box exists only for a number in kNumbers. Every box shares the object name
        // "Check_adm" and uses its number as the control index, so n runs over 0 to 25 to catch
        // gaps too.
        for (int n = 0; n <= 25; ++n) {
            const bool shown = std::find(Tavi_Admin::kNumbers.begin(), Tavi_Admin::kNumbers.end(),
                                         n) != Tavi_Admin::kNumbers.end();
            QCOMPARE(w.checkBox(n) != nullptr, shown);
            if (shown) {
                QCOMPARE(w.checkBox(n)->objectName(), QStringLiteral("Check_adm"));
                QCOMPARE(control_index(w.checkBox(n)), n);
            }
        }
        QCOMPARE(w.checkBox(0)->text(), QStringLiteral("Starten der Software"));
        QCOMPARE(w.checkBox(13)->text(), QStringLiteral("Software aus Tray wiederherstellen"));
        QCOMPARE(w.checkBox(15)->text(), QStringLiteral("Web Client"));
        // Both password boxes hide their input and carry the indexes 0 and 1.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(w.passwordBox(i)->echoMode(), QLineEdit::Password);
            QCOMPARE(control_index(w.passwordBox(i)), i);
        }
        QCOMPARE(w.passwordBox(1)->toolTip(),
                 QStringLiteral("Admin-Passwort zur Sicherheit ein zweites mal eingeben."));
        QVERIFY(w.okButton()->isDefault());
        QVERIFY(!w.applyButton()->isEnabled());
        QCOMPARE(w.applyButton()->text(), QStringLiteral("Übernehmen"));
        // Tip 1 is an ordinary tip, the kind apply_tooltips hides.
        QVERIFY(w.tipBox(1)->isOrdinaryTip());

        // init sets the window title from the T_Administration caption, and the title label copies
        // it.
        w.init();
        QCOMPARE(w.windowTitle(), languages().caption(LangCaption::T_Administration));
        QCOMPARE(w.titleLabel()->text(), w.windowTitle());
        QVERIFY(!w.windowTitle().isEmpty());
    }

    void translatedFromTheLanguageFile() {
        // The keys are the control name plus index: c_ entries set captions and the i_ entry sets
        // the tooltip of password box 0. Keys missing from the file, such as check box 14 and tip
        // 0, keep their German text.
        write_all(env->programDir() + "/Lang/English.txt",
                  "[Interna]\nT_Administration=Administration (en)\n"
                  "[Tavi_Admin]\nc_Check_adm13=Restore from the tray\n"
                  "c_Tipp1=Forgotten passwords cannot be recovered.\n"
                  "c_Hintergrund1=Protect with the password above\n"
                  "i_txt_admpass0=Enter the password.\nc_Uebernehmen=Apply\n");
        save_setting("Languages", "Sprache", "English");
        languages().load_language();
        Tavi_Admin w;
        w.Form_Load(nullptr);
        w.init();
        QCOMPARE(w.windowTitle(), QStringLiteral("Administration (en)"));
        QCOMPARE(w.checkBox(13)->text(), QStringLiteral("Restore from the tray"));
        QCOMPARE(w.checkBox(14)->text(), QStringLiteral("Online Update")); // not in the file
        QCOMPARE(w.tipBox(1)->Caption(),
                 QStringLiteral("Forgotten passwords cannot be recovered."));
        QCOMPARE(w.tipBox(0)->Caption(),
                 QStringLiteral("Um das Passwort zu ändern, bitte zwei mal eingeben."));
        QCOMPARE(w.findChild<Hintergrund*>()->Caption(),
                 QStringLiteral("Protect with the password above"));
        QCOMPARE(w.passwordBox(0)->toolTip(), QStringLiteral("Enter the password."));
        QCOMPARE(w.applyButton()->text(), QStringLiteral("Apply"));
    }

    void loadShowsFlagsAndAPlaceholderForTheStoredPassword() {
        // With a password stored, both boxes show the kUnchanged placeholder and not the hash.
        admin().setAdminPasswort("Geheim");
        admin().setProtected(1, true);
        admin().setProtected(13, true);
        Tavi_Admin w;
        w.init();
        for (int i = 0; i < 2; ++i)
            QCOMPARE(w.passwordBox(i)->text(), Tavi_Admin::kUnchanged);
        QVERIFY(w.checkBox(1)->isChecked());
        QVERIFY(w.checkBox(13)->isChecked());
        QVERIFY(!w.checkBox(0)->isChecked());
        QVERIFY(!w.applyButton()->isEnabled());

        // Saving as loaded keeps the password (the very same hash).
        const QString hash = admin().AdminPasswort();
        w.checkBox(0)->click();
        QVERIFY(w.applyButton()->isEnabled());
        w.applyButton()->click();
        QCOMPARE(admin().AdminPasswort(), hash);
        QVERIFY(admin().Protected(0));
        QCOMPARE(get_setting(kSection, "mvarProtected0", "?"), QStringLiteral("1"));
        QVERIFY(!w.applyButton()->isEnabled()); // reloaded
        QVERIFY(answers->asked().isEmpty());
    }

    void differentPasswordsKeepTheWindowOpenAndStoreNothing() {
        admin().setAdminPasswort("Geheim");
        const QString hash = admin().AdminPasswort();
        Tavi_Admin w;
        w.init();
        w.show();
        w.passwordBox(0)->setText("Neu1");
        w.passwordBox(1)->setText("Neu2");
        w.checkBox(5)->click();
        // OK and Apply both refuse mismatched passwords with warning text 36 and keep the window
        // open. Nothing is stored, not even the ticked box 5, whose settings key stays unwritten
        // ("?").
        for (QPushButton* button : {w.okButton(), w.applyButton()}) {
            answers->clearAsked();
            button->click();
            QCOMPARE(answers->asked().size(), 1);
            QCOMPARE(answers->asked()[0].text, languages().text(36));
            QCOMPARE(answers->asked()[0].icon, MsgIcon::Warning);
            QVERIFY(w.isVisible());
            QCOMPARE(admin().AdminPasswort(), hash);
            QVERIFY(!admin().Protected(5));
            QCOMPARE(get_setting(kSection, "mvarProtected5", "?"), QStringLiteral("?"));
        }
        // The first of the two new passwords was not taken either.
        QVERIFY(!admin().passwort_stimmt("Neu1"));
    }

    void clearingBothStoresTheEmptyPassword() {
        admin().setAdminPasswort("Geheim");
        admin().setProtected(10, true);
        Tavi_Admin w;
        w.init();
        w.show();
        // Two emptied boxes match, so OK stores an empty password and the settings key holds an
        // empty string.
        w.passwordBox(0)->clear();
        w.passwordBox(1)->clear();
        w.okButton()->click();
        QVERIFY(!w.isVisible());
        QVERIFY(!admin().hasPassword());
        QCOMPARE(get_setting(kSection, "mvarAdminPasswort", "?"), QString());
        // Box 10 stays protected, but with an empty password the check passes.
        answers->addAnswer(""); // every protected action passes on the empty answer
        QVERIFY(verifiziere_authentification(10));
    }

    void aNewPasswordTypedTwiceIsStoredAsItsHash() {
        admin().setAdminPasswort("Alt");
        Tavi_Admin w;
        w.init();
        w.show();
        // Typing into the placeholder replaces it as a whole.
        for (int i = 0; i < 2; ++i) {
            QLineEdit* box = w.passwordBox(i);
            box->setFocus();
            // The cursor goes to the end of the placeholder before typing.
            box->end(false);
            QTest::keyClicks(box, "NeuesPw");
            QCOMPARE(box->text(), QStringLiteral("NeuesPw"));
        }
        QVERIFY(w.applyButton()->isEnabled());
        w.okButton()->click();
        QVERIFY(admin().passwort_stimmt("NeuesPw"));
        QVERIFY(!admin().passwort_stimmt("Alt"));
        // Only the hash is written to the settings file, never the typed text.
        const QByteArray file = read_all(env->settingsDir() + "/Tavi_Settings.ini");
        QVERIFY(!file.contains("NeuesPw"));

        // Deleting from the placeholder empties the box.
        w.init();
        QLineEdit* box = w.passwordBox(0);
        box->setFocus();
        box->end(false);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QString());
    }

    void cancelStoresNothing() {
        Tavi_Admin w;
        w.init();
        w.show();
        w.passwordBox(0)->setText("x");
        w.passwordBox(1)->setText("x");
        w.checkBox(2)->click();
        // Cancel hides the window without storing the typed password or the ticked box 2.
        w.cancelButton()->click();
        QVERIFY(!w.isVisible());
        QVERIFY(!admin().hasPassword());
        QVERIFY(!admin().Protected(2));
    }

    void tipBoxesFollowTheSettingAtLoad() {
        // Form_Load reads the tooltip setting. A change afterwards takes effect only at the next
        // Form_Load.
        allgemeines().setTooltips(false);
        Tavi_Admin w;
        w.Form_Load(nullptr);
        w.show();
        QVERIFY(!w.tipBox(0)->isVisible());
        QVERIFY(!w.tipBox(1)->isVisible());
        allgemeines().setTooltips(true);
        QVERIFY(!w.tipBox(0)->isVisible()); // an open window keeps its state
        w.Form_Load(nullptr);
        QVERIFY(w.tipBox(0)->isVisible());
    }

    void onlyLightYellowTipBoxesAreHidden() {
        QWidget window;
        // apply_tooltips reaches tips at any depth, here one inside a child widget, but leaves a
        // tip with the warning red fill visible.
        auto* yellow = new Tip(&window);
        auto* warning = new Tip(&window);
        warning->setFillColor(vb_colour(kColourWarningRed));
        auto* inner = new QWidget(&window);
        auto* nested = new Tip(inner);
        window.show();
        apply_tooltips(&window, false);
        QVERIFY(!yellow->isVisible());
        QVERIFY(!nested->isVisible());
        QVERIFY(warning->isVisible());
        apply_tooltips(&window, true);
        QVERIFY(yellow->isVisible());
        QVERIFY(nested->isVisible());
    }

    void openerCreatesOnceCentresAndInitialises() {
        TestWindowHost main;
        main.resize(1400, 1000);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // open_admin_window creates a single window inside an MDI subwindow and initialises it, so
        // the title is already set.
        open_admin_window(main);
        const QList<Tavi_Admin*> windows = main.findChildren<Tavi_Admin*>();
        QCOMPARE(windows.size(), 1);
        Tavi_Admin* w = windows[0];
        QVERIFY(child_window_visible(w));
        QCOMPARE(w->windowTitle(), languages().caption(LangCaption::T_Administration));

        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QVERIFY(frame);
        const int outbar = main.navigationBarWidth() * 15;
        // In twips, 15 per pixel: the 1400-pixel host gives 21000 minus the design width and the
        // navigation bar, halved. top centres the design height and then moves up 100 twips.
        const int left = (main.width() * 15 - Tavi_Admin::designWidth() - outbar) / 2;
        const int top = (main.height() * 15 - Tavi_Admin::designHeight()) / 2 - 100;
        QVERIFY(left > 0 && top > 0);
        QCOMPARE(frame->pos(), QPoint(twips(left), twips(top)));

        // Opened again while open: the same window, loaded anew (edits dropped).
        w->checkBox(4)->click();
        open_admin_window(main);
        QCOMPARE(main.findChildren<Tavi_Admin*>().size(), 1);
        // Reopening reloads the window, so the tick on box 4 is gone and Apply is disabled.
        QVERIFY(!w->checkBox(4)->isChecked());
        QVERIFY(!w->applyButton()->isEnabled());
    }

private:
    // Both are created anew in each init, so every test starts with an empty environment and an
    // empty asked() list.
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<ScriptedDialogs> answers;
};

QTEST_MAIN(TaviAdminTest)
#include "tavi_admin_qtest.moc"
