// The "Weiterleitung" page: filled from and written back to the webcam's push settings, its
// layout in both languages, and the test button against a real ingest and a missing one.

#include "controls/ui/hintergrund.h"
#include "core/kept_secret.h"
#include "core/languages.h"
#include "core/settings_store.h"
#include "core/ui/translate_window.h"
#include "support/fake_secret_store.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/rtmp_ingest.h"
#include "support/temp_env.h"
#include "webcam/encoder_push.h"
#include "webcam/ui/weiterleitung_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {
// The settings section the push settings are loaded from in init.
const QString kSection = QStringLiteral("Encoder_Class WEBCAM 1");
} // namespace

class WeiterleitungPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;
    // Emptied and set to Immediate mode before each test, then installed as the secret store.
    FakeSecretStore store;
    std::unique_ptr<EncoderPush> push;

    // Each call builds a fresh page on the shared push and calls laden, so its controls show the
    // push's current values. The caller owns the page.
    std::unique_ptr<Weiterleitung_Page> page() {
        auto p = std::make_unique<Weiterleitung_Page>(*push);
        p->laden();
        return p;
    }

private slots:
    void init() {
        env = std::make_unique<TempEnv>();
        env->install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        languages().reset();
        languages().load_language();
        start_logs_for_test();
        store.secrets.clear();
        store.mode = FakeSecretStore::Mode::Immediate;
        set_secret_store(&store);
        // Each test starts with the keyring silence reset and a 300 ms time limit for KeptSecret.
        KeptSecret::reset_keyring_silence();
        KeptSecret::set_time_limit_ms(300);
        push = std::make_unique<EncoderPush>();
        push->load(kSection);
    }
    void cleanup() {
        push.reset();
        set_secret_store(nullptr);
        env.reset();
    }

    void fillsAndWritesBack() {
        push->setAddress(QStringLiteral("rtmp://ingest.example.net/live"));
        push->setKey(QStringLiteral("old-key"));
        push->setVideoBitrate(600);
        push->setEnabled(false);
        auto p = page();
        QCOMPARE(p->addressEdit()->text(), QStringLiteral("rtmp://ingest.example.net/live"));
        QCOMPARE(p->keyEdit()->text(), QStringLiteral("old-key"));
        QCOMPARE(p->keyEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(p->bitrateSpin()->value(), 600);
        QVERIFY(!p->enabledCheck()->isChecked());

        // Counts the changed signals; the click and the typed key give at least two between them.
        int changed = 0;
        connect(p.get(), &Weiterleitung_Page::changed, [&] { ++changed; });
        p->enabledCheck()->click();
        // Appended to the shown "old-key", giving "old-key2" once saved.
        QTest::keyClicks(p->keyEdit(), QStringLiteral("2"));
        QVERIFY(changed >= 2);
        p->bitrateSpin()->setValue(1200);
        p->addressEdit()->setText(QStringLiteral("rtmps://other.example.net:443/app"));
        // Nothing is stored before the host says so.
        QCOMPARE(push->key(), QStringLiteral("old-key"));
        p->speichern();
        QVERIFY(push->enabled());
        QCOMPARE(push->address(), QStringLiteral("rtmps://other.example.net:443/app"));
        QCOMPARE(push->videoBitrate(), 1200);
        QCOMPARE(push->key(), QStringLiteral("old-key2"));
        // After saving, the old key does not appear in the settings file.
        QVERIFY(!read_all(env->settingsDir() + "/Tavi_Settings.ini").contains("old-key"));
    }

    void layoutInBothLanguages_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("Deutsch") << QStringLiteral("Deutsch");
        QTest::newRow("English") << QStringLiteral("English");
    }
    void layoutInBothLanguages() {
        QFETCH(QString, language);
        save_setting("Languages", "Sprache", language);
        languages().load_language();
        auto p = page();
        // Sized to its children, so the layout is checked at the page's natural size.
        p->resize(p->childrenRect().size());
        if (language == QLatin1String("English"))
            QCOMPARE(p->testButton()->text(), QStringLiteral("Test connection"));
        auto* frame = p->findChild<Hintergrund*>(QStringLiteral("Frame_Weiterleitung"));
        QVERIFY(frame);
        const QList<QWidget*> controls = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* c : controls) {
            if (c->isHidden() || c->property(kInnerPartProperty).toBool()) continue;
            QVERIFY2(frame->rect().contains(c->geometry()), qPrintable(c->objectName()));
            // Every pair is compared in both orders; hidden controls and inner parts are skipped.
            for (QWidget* other : controls)
                if (other != c && !other->isHidden() &&
                    !other->property(kInnerPartProperty).toBool())
                    QVERIFY2(!c->geometry().intersects(other->geometry()),
                             qPrintable(c->objectName() + " overlaps " + other->objectName()));
            if (auto* b = qobject_cast<QPushButton*>(c))
                QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) + 8 <= b->width(),
                         qPrintable(c->objectName()));
            // The report label is left out of the width check.
            if (qobject_cast<QCheckBox*>(c) || (qobject_cast<QLabel*>(c) && c != p->reportLabel()))
                QVERIFY2(c->sizeHint().width() <= c->width(), qPrintable(c->objectName()));
        }
        // Screenshots are saved only when TAVI_SCREENSHOTS names a folder.
        const QString folder = qEnvironmentVariable("TAVI_SCREENSHOTS");
        if (!folder.isEmpty()) p->grab().save(folder + "/weiterleitung_" + language + ".png");
    }

    // The test connects with what the page shows (not yet stored) and reports; the key is
    // never shown in the report.
    void testButtonReports() {
        media_test::ensureApp();
        RtmpIngest ingest;
        if (!ingest.start()) {
            // Without an ingest the test is skipped, unless TAVI_TEST_PEERS is "required", in
            // which case it fails.
            if (qgetenv("TAVI_TEST_PEERS") == "required") QFAIL(qPrintable(ingest.error()));
            QSKIP(qPrintable(ingest.error()));
        }
        struct Case {
            QString address;
            QString key;
            bool tried;
            bool ok;
            QString expect;
        };
        const QString live = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(ingest.rtmpPort());
        const QList<Case> cases = {
            {live, QStringLiteral("pagekey"), true, true, QStringLiteral("Verbunden: ")},
            {QStringLiteral("rtmp://127.0.0.1:%1/live").arg(media_test::freePort()),
             QStringLiteral("pagekey"), true, false, QStringLiteral("Fehler: ")},
            {live, QString(), false, false, QStringLiteral("Stream-Schlüssel")},
            {QStringLiteral("ftp://127.0.0.1/live"), QStringLiteral("pagekey"), false, false,
             QStringLiteral("rtmp://")},
        };
        for (const Case& c : cases) {
            auto p = page();
            p->setTestTimeLimitMs(5000);
            p->addressEdit()->setText(c.address);
            p->keyEdit()->setText(c.key);
            p->testButton()->click();
            // Right after the click, testing() is true only when a connection was actually
            // attempted.
            QCOMPARE(p->testing(), c.tried);
            if (c.tried) {
                QVERIFY(!p->testButton()->isEnabled());
                QTRY_VERIFY_WITH_TIMEOUT(!p->testing(), 10000);
                QVERIFY(p->testButton()->isEnabled());
            }
            const QString report = p->reportLabel()->text();
            QVERIFY2(report.contains(c.expect), qPrintable(c.address + ": " + report));
            // Whatever the outcome, the key never appears in the report.
            QVERIFY2(!report.contains(QStringLiteral("pagekey")), qPrintable(report));
            QCOMPARE(report.startsWith(QStringLiteral("Verbunden")), c.ok);
        }
        QVERIFY(push->address().isEmpty()); // a test stores nothing
    }

    // A page closed while its test runs is not called back.
    void closedDuringTheTest() {
        auto p = page();
        p->setTestTimeLimitMs(1500);
        // Nothing answers on a port that accepts but never speaks RTMP.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        p->addressEdit()->setText(
            QStringLiteral("rtmp://127.0.0.1:%1/live").arg(silent.serverPort()));
        p->keyEdit()->setText(QStringLiteral("k"));
        p->testButton()->click();
        QVERIFY(p->testing());
        // Waiting for the page's connection makes sure the test is under way before the page is
        // destroyed.
        QVERIFY(silent.waitForNewConnection(5000));
        std::unique_ptr<QTcpSocket> probe(silent.nextPendingConnection());
        // The page is destroyed while its test is still running.
        p.reset();
        // The test gives up after its limit and leaves; its answer follows at once, for nobody.
        QTRY_VERIFY_WITH_TIMEOUT(probe->state() == QAbstractSocket::UnconnectedState, 5000);
        // A short wait lets any late answer arrive. The test passes if nothing fails and the push
        // still holds no address.
        QTest::qWait(100);
        QVERIFY(push->address().isEmpty());
    }
};

QTEST_MAIN(WeiterleitungPageTest)
#include "weiterleitung_page_qtest.moc"
