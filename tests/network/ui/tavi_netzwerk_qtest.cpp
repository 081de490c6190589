/*
 * Qt Test cases for the network configuration window (Tavi_Netzwerk) and the router help window
 * (frmRouter). Before each test, init() builds a temporary environment with the shipped language
 * files, loads the language, installs scripted dialog answers and feeds the global network object
 * fixed address sources; only then does it run Init_Netzwerk. Each test opens the window into a
 * TestWindowHost, fetches it with netzwerk_window(), drives its controls and checks both the
 * controls and the values stored in the "Netzwerk Class" settings section. Any question the window
 * asks is answered from the queue filled with addAnswer, so an answer must be queued before the
 * action that asks.
 */
#include "network/netzwerk.h"
#include "network/ui/frm_router.h"
#include "network/ui/tavi_netzwerk.h"

#include "controls/ui/mycaptions.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/translate_window.h"
#include "support/contrast.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Addresses the network object reports in these tests: one public, one private.
void feed(Netzwerk& net) {
    AddressSources s;
    s.adapters = [] { return AdapterAddresses{{{"192.168.1.20", "203.0.113.5"}}, {}}; };
    // The table and host sources give empty rows, so the adapter is the only source of addresses.
    s.addressTable = [] { return AddressRows{{}, {}}; };
    s.hostAddresses = [] { return AddressRows{{}, {}}; };
    net.set_address_sources(s);
    // Offline by default, so the online field reads OFFLINE unless a test replaces the probe, as
    // onlineStateIsReadableOnItsColour does.
    net.set_online_probe([] { return false; });
}

QString stored(const QString& key) {
    return get_setting(QStringLiteral("Netzwerk Class"), key, QStringLiteral("<none>"));
}

} // namespace

class TaviNetzwerkTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before any test builds a window, and sets the shared themed frame for the whole
    // run.
    void initTestCase() { themed_frame() = ThemedFrame{100, 100, true}; }

    // The language files must be in the temporary environment before load_language reads them. The
    // address sources must be fed before Init_Netzwerk, so the window lists the fixed addresses.
    void init() {
        env = std::make_unique<TempEnv>();
        env->install_shipped("Lang");
        env->install_shipped("Lang/Info");
        languages().reset();
        languages().load_language();
        answers = std::make_unique<ScriptedDialogs>();
        set_dialogs(answers.get());
        init_logs();
        feed(netzwerk());
        netzwerk().Init_Netzwerk();
    }
    // The dialog hook is cleared before the next init replaces answers, so it never points at a
    // destroyed object.
    void cleanup() {
        set_dialogs(nullptr);
        languages().reset();
        env.reset();
    }

    void loadFillsTheControls() {
        netzwerk().set_wievielte_IP(0);
        TestWindowHost host;
        host.resize(1200, 900);
        host.show();
        open_netzwerk_window(host);
        Tavi_Netzwerk* w = netzwerk_window();
        QVERIFY(w && child_window_visible(w));
        QCOMPARE(w->windowTitle(), QStringLiteral("Netzwerk Konfiguration"));
        // list1 always has kIpCount rows, even though only two addresses are fed.
        QCOMPARE(w->list1()->topLevelItemCount(), Netzwerk::kIpCount);
        QCOMPARE(w->list1()->topLevelItem(0)->text(1), QStringLiteral("192.168.1.20"));
        // Only the public address carries the icon.
        QVERIFY(w->list1()->topLevelItem(0)->icon(0).isNull());
        QVERIFY(!w->list1()->topLevelItem(1)->icon(0).isNull());
        QCOMPARE(w->list2()->topLevelItemCount(), 2); // the two echo pages of a first start
        // No dial-up entry: only the placeholder.
        QCOMPARE(w->combo(0)->count(), 1);
        QCOMPARE(w->combo(0)->itemText(0), languages().platzhalter());
        // The entries stand for positions 1 upwards: index 2 shows "3". Position 2 therefore sits
        // at index 1.
        QCOMPARE(w->combo(1)->count(), 10);
        QCOMPARE(w->combo(1)->itemText(2),
                 languages().text(75) + QStringLiteral("3") + languages().text(76));
        // Position 0 (automatic) picks the public address, the second entry.
        QCOMPARE(netzwerk().wievielte_IP(), qint16(2));
        QCOMPARE(w->combo(1)->currentIndex(), 1);
        // Each check box and its combo agree, since the box switches the combo on and off.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w->combo(i)->isEnabled(), w->check(i)->isChecked());
        // Apply stays off until something is edited. Get IP stays off until a row of list1 is
        // selected, as takingAnAddressFromListOne shows.
        QVERIFY(!w->applyButton()->isEnabled());
        QVERIFY(!w->getIpButton()->isEnabled());
        QCOMPARE(w->onlineField()->Text(), QStringLiteral("OFFLINE"));
        QVERIFY(w->grab().save(QDir::tempPath() + "/tavi_netzwerk.png"));
        w->close_window();
    }

    // The online state stays readable on each of its colours (WCAG: at least 4.5:1).
    void onlineStateIsReadableOnItsColour() {
        TestWindowHost host;
        host.resize(1200, 900);
        host.show();
        // The window is reopened for each state so that it reads the replaced probe.
        for (bool online : {true, false}) {
            netzwerk().set_online_probe([online] { return online; });
            open_netzwerk_window(host);
            Tavi_Netzwerk* w = netzwerk_window();
            QVERIFY(w);
            QCOMPARE(w->onlineField()->Text(),
                     online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"));
            const QPalette shown = w->onlineField()->valueBox()->palette();
            const double ratio =
                contrast_ratio(shown.color(QPalette::Text), shown.color(QPalette::Base));
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 at %2:1")
                                                  .arg(w->onlineField()->Text(),
                                                       QString::number(ratio, 'f', 2))));
            w->close_window();
        }
    }

    void checkBoxesSwitchTheirComboAndEditsEnableApply() {
        TestWindowHost host;
        open_netzwerk_window(host);
        Tavi_Netzwerk* w = netzwerk_window();
        QVERIFY(!w->applyButton()->isEnabled());
        const bool before = w->check(0)->isChecked();
        w->check(0)->click();
        // The click flips the tick, so the combo's enabled state follows the new tick, and the
        // edit turns Apply on.
        QCOMPARE(w->combo(0)->isEnabled(), !before);
        QVERIFY(w->applyButton()->isEnabled());
        w->close_window();
    }

    void savingUnticksChecksWithoutChoice() {
        TestWindowHost host;
        open_netzwerk_window(host);
        Tavi_Netzwerk* w = netzwerk_window();
        // Dial-up ticked with only the placeholder, echo page ticked with no page.
        if (!w->check(0)->isChecked()) w->check(0)->click();
        if (!w->check(2)->isChecked()) w->check(2)->click();
        // Index -1 leaves the echo page combo with no selection at all.
        w->combo(2)->setCurrentIndex(-1);
        w->internetIp()->setText(QStringLiteral("198.51.100.4"));
        // Saving removes a tick that has no real choice behind it and stores "0" for that option.
        // The echo page key is stored empty, and the typed address becomes both last_ip and the
        // current address.
        w->Speichern();
        QVERIFY(!w->check(0)->isChecked());
        QVERIFY(!w->check(2)->isChecked());
        QCOMPARE(stored("mvarauto_online"), QStringLiteral("0"));
        QCOMPARE(stored("mvarauto_IPcheck_website"), QStringLiteral("0"));
        QCOMPARE(stored("mvarIPWebsite"), QString());
        QCOMPARE(stored("last_ip"), QStringLiteral("198.51.100.4"));
        QCOMPARE(netzwerk().akt_IP(), QStringLiteral("198.51.100.4"));
        w->close_window();
    }

    void typingAnAddressAsksOnceUntilClosed() {
        // The question only comes while the automatic address check is on.
        netzwerk().set_auto_IPcheck(true);
        TestWindowHost host;
        open_netzwerk_window(host);
        Tavi_Netzwerk* w = netzwerk_window();
        answers->addAnswer("no");
        // Typing two characters still asks only once. Answering "no" keeps the check on, and the
        // flag stays set until the window closes.
        QTest::keyClicks(w->internetIp()->valueBox(), "12");
        QCOMPARE(answers->asked().size(), 1);
        QVERIFY(netzwerk().auto_IPcheck());
        QVERIFY(w->typingQuestionAsked());
        w->close_window();
        QVERIFY(!w->typingQuestionAsked());
        // w is used again after reopening, so this step relies on the same window object coming
        // back. Answering "yes" this time turns the automatic check off, unticks its box and
        // stores "0".
        open_netzwerk_window(host);
        answers->addAnswer("yes");
        QTest::keyClicks(w->internetIp()->valueBox(), "3");
        QCOMPARE(answers->asked().size(), 2);
        QVERIFY(!netzwerk().auto_IPcheck());
        QVERIFY(!w->check(1)->isChecked());
        QCOMPARE(stored("mvarauto_IPcheck"), QStringLiteral("0"));
        w->close_window();
    }

    void takingAnAddressFromListOne() {
        netzwerk().set_auto_IPcheck(false);
        TestWindowHost host;
        open_netzwerk_window(host);
        Tavi_Netzwerk* w = netzwerk_window();
        w->list1()->setCurrentItem(w->list1()->topLevelItem(1));
        QVERIFY(w->getIpButton()->isEnabled());
        answers->addAnswer("yes");
        w->getIpButton()->click();
        QCOMPARE(w->internetIp()->Text(), QStringLiteral("203.0.113.5"));
        // The question names position "2", one more than the selected row index 1. Answering "yes"
        // switches the check on with that position, which combo(1) shows at index 1.
        QCOMPARE(answers->asked().last().text,
                 languages().text(21) + QStringLiteral("2") + languages().text(22));
        QVERIFY(netzwerk().auto_IPcheck());
        QCOMPARE(netzwerk().wievielte_IP(), qint16(2));
        QVERIFY(w->check(1)->isChecked());
        QCOMPARE(w->combo(1)->currentIndex(), 1);
        w->close_window();
    }

    void addingAndRemovingAnEchoPage() {
        TestWindowHost host;
        open_netzwerk_window(host);
        Tavi_Netzwerk* w = netzwerk_window();
        // The "text:" answer is the page address typed into the input dialog; the list grows from
        // the two first-start pages to three.
        answers->addAnswer("text:http://127.0.0.1:9/ip");
        w->addButton()->click();
        QCOMPARE(w->list2()->topLevelItemCount(), 3);
        w->list2()->setCurrentItem(w->list2()->topLevelItem(2));
        // The removal is confirmed with "yes", taking the new row out again.
        answers->addAnswer("yes");
        w->removeButton()->click();
        QCOMPARE(w->list2()->topLevelItemCount(), 2);
        w->close_window();
    }

    void routerWindowShowsTheTextOfItsLanguage() {
        TestWindowHost host;
        // Built directly rather than through the host; Init loads the router text of the current
        // language, here German.
        frmRouter w;
        w.Init();
        QVERIFY(
            w.textBox()->toPlainText().startsWith(QStringLiteral("Webcams hinter einem Router")));
        QVERIFY(w.textBox()->isReadOnly());
        // A language without a router text shows the English one.
        QFile::remove(QDir(env->programDir()).filePath("Lang/Info/Deutsch_router.txt"));
        w.Init();
        QVERIFY(w.textBox()->toPlainText().startsWith(QStringLiteral("Webcams behind a router")));
        w.show();
        w.resize(w.size() + QSize(200, 100));
        // After growing, the OK button stays near the right edge and the text box stays above the
        // auto configure button, so the layout follows the window size.
        QVERIFY(w.okButton()->geometry().right() > w.width() - 20);
        QVERIFY(w.textBox()->geometry().bottom() < w.autoConfigButton()->geometry().top());
        w.grab().save(QDir::tempPath() + "/tavi_router.png");
    }

private:
    // Recreated in init for each test and dropped in cleanup, so every test starts with fresh
    // files.
    std::unique_ptr<TempEnv> env;
    // Owns the scripted answers; set_dialogs only receives a plain pointer to it.
    std::unique_ptr<ScriptedDialogs> answers;
};

QTEST_MAIN(TaviNetzwerkTest)
#include "tavi_netzwerk_qtest.moc"
