/*
 * Tests the system check window as opened into a host window, with the network layer faked so each
 * result is fixed. The faked network has one private adapter address, empty address tables, an
 * offline probe and automatic IP checks without a website. A local HTTP server serves the
 * configured test page. The test compares each field's text, colour and tooltip, then closes the
 * window with cancel.
 */
#include "admin/ui/tavi_syscheck.h"

#include "controls/ui/mycaptions.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "network/netzwerk.h"
#include "support/http_test_server.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

class TaviSysCheckTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { themed_frame() = ThemedFrame{100, 100, true}; }

    void init() {
        env = std::make_unique<TempEnv>();
        env->install_shipped("Lang");
        languages().reset();
        languages().load_language();
        answers = std::make_unique<ScriptedDialogs>();
        set_dialogs(answers.get());
        init_logs();
        AddressSources s;
        // The single adapter address is private, which the expected FAILED of field 2 relies on.
        s.adapters = [] { return AdapterAddresses{{{"192.168.1.20"}}, {}}; };
        s.addressTable = [] { return AddressRows{{}, {}}; };
        s.hostAddresses = [] { return AddressRows{{}, {}}; };
        netzwerk().set_address_sources(s);
        // The probe always reports offline, so field 0 must fail.
        netzwerk().set_online_probe([] { return false; });
        netzwerk().set_auto_IPcheck(true);
        netzwerk().set_auto_IPcheck_website(false);
        netzwerk().set_wievielte_IP(1);
    }
    void cleanup() {
        set_dialogs(nullptr);
        languages().reset();
        env.reset();
    }

    void fieldsShowEachResultInItsColour() {
        HttpTestServer page;
        page.file("/test", "hello world");
        // The test page setting points at the local server, which is what lets field 1 pass.
        save_setting("Tavi_SysCheck", "mvarTestPage", "http://" + page.host() + "/test");
        TestWindowHost host;
        host.resize(1100, 800);
        host.show();
        open_syscheck_window(host);
        auto* w = host.findChild<Tavi_SysCheck*>();
        QVERIFY(w && child_window_visible(w));
        QCOMPARE(w->windowTitle(), languages().caption(LangCaption::T_System_Check));
        // No webcam here: 0 offline, 1 passes, 2 private address, 3 to 5 without webcam.
        const char* const texts[] = {"FAILED", "OK", "FAILED", "FAILED", "FAILED", "FAILED"};
        // The texts array has six entries, so it must grow with SystemCheck::kTests.
        for (int i = 0; i < SystemCheck::kTests; ++i) {
            QCOMPARE(w->field(i)->Text(), QString::fromLatin1(texts[i]));
            const bool ok = QLatin1String(texts[i]) == QLatin1String("OK");
            // OK fields get the light green colour and failed ones the light red; only failed ones
            // carry a tooltip.
            QCOMPARE(w->field(i)->ForeColor(), ok ? QColor(192, 255, 192) : QColor(255, 192, 192));
            QCOMPARE(w->field(i)->toolTip().isEmpty(), ok);
        }
        QVERIFY(w->okButton()->isEnabled());
        QVERIFY(w->refreshButton()->isEnabled());
        // Saving the grab checks that the window renders; the image is left in the temp folder.
        QVERIFY(w->grab().save(QDir::tempPath() + "/tavi_syscheck.png"));
        w->cancelButton()->click();
        QVERIFY(!child_window_visible(w));
    }

private:
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<ScriptedDialogs> answers;
};

QTEST_MAIN(TaviSysCheckTest)
#include "tavi_syscheck_qtest.moc"
