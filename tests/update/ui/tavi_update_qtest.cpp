#include "update/ui/tavi_update.h"

#include "controls/ui/mycaptions.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "support/http_test_server.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"
#include "update/update_session.h"
#include "update/update_settings.h"
#include "update/update_version.h"

#include <QComboBox>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>

class TaviUpdateTest : public QObject {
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
    }
    void cleanup() {
        set_dialogs(nullptr);
        languages().reset();
        env.reset();
    }

    void checkOffersTheDownload() {
        HttpTestServer server;
        server.file("/tavi.txt", "9.9.9");
        server.file("/tavi_Update.exe", QByteArray(3 * 1024 * 1024 / 2, 'x'));
        kUpdateWebServer.write(server.host());

        TestWindowHost host;
        host.resize(1000, 800);
        host.show();
        open_update_window(host);
        auto* w = host.findChild<Tavi_Update*>();
        QVERIFY(w && child_window_visible(w));
        QCOMPARE(w->windowTitle(), languages().caption(LangCaption::T_Online_Update));
        QCOMPARE(w->serverList()->count(), 2);
        QCOMPARE(w->serverList()->currentIndex(), 0);
        QCOMPARE(w->localVersionField()->Text(), local_version_text());
        QVERIFY(!w->downloadButton()->isEnabled());
        QVERIFY(w->testButton()->isEnabled());
        QCOMPARE(w->progressBar()->maximum(), 100);

        w->session()->update().setExeName("tavi");
        w->testButton()->click();
        QCOMPARE(w->serverVersionField()->Text(), QStringLiteral("9.9.9"));
        QVERIFY(w->downloadButton()->isEnabled());
        QVERIFY(!w->testButton()->isEnabled());
        QVERIFY(w->okButton()->isEnabled());
        QCOMPARE(w->downloadButton()->text(), QStringLiteral("Download Update (1.50 MByte)"));
        QCOMPARE(answers->asked().last().text, languages().text(78));

        // Choosing a server again offers the check, not the download.
        emit w->serverList()->activated(1);
        QVERIFY(w->testButton()->isEnabled());
        QVERIFY(!w->downloadButton()->isEnabled());
        QVERIFY(w->grab().save(QDir::tempPath() + "/tavi_update.png"));

        w->cancelButton()->click();
        QVERIFY(!child_window_visible(w));
        QVERIFY(w->session()->cancelled());
    }

private:
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<ScriptedDialogs> answers;
};

QTEST_MAIN(TaviUpdateTest)
#include "tavi_update_qtest.moc"
