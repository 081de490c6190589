/*
 * Tests the general settings window Tavi_Allgemein against the Allgemeines settings and a set of
 * encoders. Each test gets a fresh temporary environment with the German language file, scripted
 * dialogs, fresh logs and Allgemeines defaults. It also gets three encoders, of which only the
 * middle one does not autostart; the window reads them through source(). The tests cover loading
 * via init and laden, how the check boxes depend on one another, and what apply, OK and cancel
 * write. They also check the autostart desktop entry and that tips are hidden at once.
 */
#include "admin/allgemeines_class.h"
#include "admin/ui/tavi_allgemein.h"
#include "controls/ui/tip_box.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "core/ui/translate_window.h"
#include "support/temp_env.h"
#include "webcam/encoder_class.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

class TaviAllgemeinTest : public QObject {
    Q_OBJECT

private slots:
    // The themed frame is global and set once for the whole run, before any window is built.
    void initTestCase() { themed_frame() = ThemedFrame{100, 100, true}; }

    // Languages are reset before loading so every test starts from the German file just installed,
    // whatever an earlier test switched to.
    void init() {
        env = std::make_unique<TempEnv>();
        env->install_shipped("Lang", {"Deutsch.txt"});
        languages().reset();
        languages().load_language();
        set_dialogs(&answers);
        init_logs();
        allgemeines().init_Allgemeines();
        encoders.clear();
        // Order and flags here fix what the list must show: rows WEBCAM 1, GARTEN, WEBCAM 3 with
        // GARTEN the only unticked one.
        for (auto [name, on] : {std::pair{"WEBCAM 1", true}, std::pair{"GARTEN", false},
                                std::pair{"WEBCAM 3", true}}) {
            encoders.push_back(std::make_unique<Encoder_Class>());
            encoders.back()->WebcamName = name;
            encoders.back()->setAutostart(on);
        }
    }
    // Dialogs are unhooked before the fixture's answers object can go stale, and the environment
    // is dropped last, after the languages that read from it.
    void cleanup() {
        set_dialogs(nullptr);
        languages().reset();
        env.reset();
    }

    void loadFillsTheListInRegistryOrderAndAppliesTheRules() {
        Tavi_Allgemein w(nullptr, source());
        // Before init the window already has its design size, for example twips(8250) by
        // twips(6990) from the subtractions shown.
        QCOMPARE(w.size(), QSize(twips(8370 - 120), twips(7395 - 405)));
        w.init();
        QCOMPARE(w.windowTitle(), languages().caption(LangCaption::T_Allgemeines));
        QCOMPARE(w.titleLabel()->text(), w.windowTitle());
        // The four boxes must carry control indices 0 to 3 in the same order checkBox() hands them
        // out.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(control_index(w.checkBox(i)), i);
        QCOMPARE(w.checkBox(3)->text(), QStringLiteral("minimiert"));
        QCOMPARE(w.list()->count(), 3);
        const char* names[] = {"WEBCAM 1", "GARTEN", "WEBCAM 3"};
        const Qt::CheckState states[] = {Qt::Checked, Qt::Unchecked, Qt::Checked};
        // Row texts and check states follow the encoder vector one for one, so a reordering in the
        // window's list would fail here.
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(w.list()->item(row)->text(), QString::fromLatin1(names[row]));
            QCOMPARE(w.list()->item(row)->checkState(), states[row]);
        }
        QVERIFY(w.checkBox(0)->isChecked()); // tips on by default
        QVERIFY(w.checkBox(1)->isChecked()); // at least one encoder starts
        QVERIFY(w.list()->isEnabled());
        // Box 2 starts unticked, which is why box 3 is expected disabled on the next line.
        QVERIFY(!w.checkBox(2)->isChecked());
        QVERIFY(!w.checkBox(3)->isEnabled());
        QVERIFY(!w.applyButton()->isEnabled());

        // No encoder marked: box 1 off, list disabled.
        for (auto& e : encoders)
            e->setAutostart(false);
        // laden rereads through source(), so the flags cleared just above are seen without
        // building a new window.
        w.laden();
        QVERIFY(!w.checkBox(1)->isChecked());
        QVERIFY(!w.list()->isEnabled());
    }

    void boxTwoGovernsMinimisedAndEveryClickEnablesApply() {
        Tavi_Allgemein w(nullptr, source());
        w.init();
        w.checkBox(2)->click();
        QVERIFY(w.checkBox(3)->isEnabled());
        QVERIFY(w.applyButton()->isEnabled());
        w.checkBox(3)->click();
        QVERIFY(w.checkBox(3)->isChecked());
        w.checkBox(2)->click(); // unticked: 3 unticked and disabled
        QVERIFY(!w.checkBox(3)->isChecked());
        QVERIFY(!w.checkBox(3)->isEnabled());

        // laden leaves apply disabled, and then a single change of an item's check state is enough
        // to enable it.
        w.laden();
        QVERIFY(!w.applyButton()->isEnabled());
        w.list()->item(1)->setCheckState(Qt::Checked);
        QVERIFY(w.applyButton()->isEnabled());
        w.laden();
        // Unticking box 1 disables the list and still counts as a change for apply.
        w.checkBox(1)->click();
        QVERIFY(!w.list()->isEnabled());
        QVERIFY(w.applyButton()->isEnabled());
    }

    void savingWritesAndRemovesTheAutostartEntry() {
        const QString entry = env->configDir() + "/autostart/tavi.desktop";
        Tavi_Allgemein w(nullptr, source());
        w.init();
        w.checkBox(2)->click();
        w.checkBox(3)->click();
        // With boxes 2 and 3 ticked, apply must store both flags and write an Exec line that
        // quotes the program path and adds -min.
        w.applyButton()->click();
        QVERIFY(allgemeines().autostart());
        QVERIFY(allgemeines().autostart_min());
        QVERIFY(
            read_all(entry).contains("Exec=\"" + env->programDir().toUtf8() + "/tavi\" -min\n"));
        QVERIFY(!w.applyButton()->isEnabled()); // reloaded
        QVERIFY(w.checkBox(3)->isChecked());

        // Unticking box 2 also unticks box 3, so OK must delete the entry and store both flags
        // off.
        w.checkBox(2)->click();
        w.okButton()->click();
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!allgemeines().autostart());
        QVERIFY(!allgemeines().autostart_min());
        // The "?" default shows the key was really written as "0", not merely missing.
        QCOMPARE(get_setting("Allgemeines Class", "mvarautostart_min", "?"), QStringLiteral("0"));
    }

    void encoderFlagsFollowTheListOnlyWhileBoxOneIsTicked() {
        Tavi_Allgemein w(nullptr, source());
        w.init();
        w.list()->item(0)->setCheckState(Qt::Unchecked);
        w.list()->item(1)->setCheckState(Qt::Checked);
        // Row 2 was left alone, so WEBCAM 3 keeps its flag while rows 0 and 1 swap theirs.
        w.applyButton()->click();
        QVERIFY(!encoders[0]->Autostart());
        QVERIFY(encoders[1]->Autostart());
        QVERIFY(encoders[2]->Autostart());

        // Unticking box 1 clears every encoder's flag, whatever the list shows.
        w.checkBox(1)->click();
        // The disabled list keeps its marks; only the stored flags are cleared.
        QCOMPARE(w.list()->item(1)->checkState(), Qt::Checked);
        w.okButton()->click();
        for (auto& e : encoders)
            QVERIFY(!e->Autostart());
        // Each encoder's flag lives in its own section named after the webcam.
        QCOMPARE(get_setting("Encoder_Class GARTEN", "mvarAutostart", "?"), QStringLiteral("0"));
    }

    void cancelStoresNothing() {
        Tavi_Allgemein w(nullptr, source());
        w.init();
        // Shown first so that the hidden state after cancel proves the click closed it.
        w.show();
        w.checkBox(0)->click();
        w.checkBox(1)->click();
        w.cancelButton()->click();
        QVERIFY(!w.isVisible());
        // Tips stay on and the first encoder keeps autostart although boxes 0 and 1 were clicked
        // before cancel.
        QVERIFY(allgemeines().Tooltips());
        QVERIFY(encoders[0]->Autostart());
        QVERIFY(!QFile::exists(env->configDir() + "/autostart/tavi.desktop"));
    }

    void switchingTipsOffHidesThisWindowsTipsAtOnce() {
        Tavi_Allgemein w(nullptr, source());
        // Form_Load runs before init here, which this test needs so that the tip boxes exist and
        // show once the window is shown.
        w.Form_Load(nullptr);
        w.init();
        w.show();
        QVERIFY(w.tipBox(0)->isVisible());
        w.checkBox(0)->click();
        w.applyButton()->click();
        QVERIFY(!allgemeines().Tooltips());
        // All three tip boxes must be hidden right after apply, without reopening the window.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!w.tipBox(i)->isVisible());
    }

private:
    // The returned function builds a new list of raw pointers on each call, so later changes to
    // encoders are seen; the vector keeps ownership and outlives every window, which is local to
    // one test.
    Tavi_Allgemein::EncoderSource source() {
        return [this] {
            QList<Encoder_Class*> list;
            for (auto& e : encoders)
                list << e.get();
            return list;
        };
    }

    std::unique_ptr<TempEnv> env;
    ScriptedDialogs answers;
    std::vector<std::unique_ptr<Encoder_Class>> encoders;
};

QTEST_MAIN(TaviAllgemeinTest)
#include "tavi_allgemein_qtest.moc"
