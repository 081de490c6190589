/*
 * Qt widget tests of the online update window. Each test uses a fresh temporary environment,
 * points the stored update settings at a local HTTP test server where needed, opens the window in
 * a shown host and drives its buttons and fields. Message boxes go to a ScriptedDialogs object
 * that records each question, so messages are compared by language text number rather than by
 * wording. The tests cover button states before and after a version check, and how own HTTP, FTP
 * and key entries are shown, validated, stored or discarded. They also cover the message shown
 * when no server is set and the English captions of the own-server frame.
 */
#include "update/ui/tavi_update.h"

#include "controls/ui/mycaptions.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "support/http_test_server.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"
#include "update/signing_key.h"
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
    // Set once for the whole suite; init and cleanup leave it alone.
    void initTestCase() { themed_frame() = ThemedFrame{100, 100, true}; }

    // Every test starts with a new temporary environment holding the shipped Lang folder, so
    // settings stored by one test never reach the next.
    void init() {
        env = std::make_unique<TempEnv>();
        env->install_shipped("Lang");
        languages().reset();
        languages().load_language();
        answers = std::make_unique<ScriptedDialogs>();
        // From here on every message box goes to answers and is recorded instead of shown.
        set_dialogs(answers.get());
        init_logs();
    }
    // The dialogs are unhooked first, so nothing can ask the recorder that the next init replaces;
    // the environment goes last.
    void cleanup() {
        set_dialogs(nullptr);
        languages().reset();
        env.reset();
    }

    void checkOffersTheDownload() {
        const SigningKey key;
        HttpTestServer server;
        server.file("/tavi.txt", "9.9.9");
        // 3 * 1024 * 1024 / 2 = 1572864 bytes. The download button shows this as 1.50 MByte,
        // because 1572864 / 1048576 = 1.5.
        server.file("/tavi_Update.exe", QByteArray(3 * 1024 * 1024 / 2, 'x'));
        kUpdateWebServer.write(server.host());
        // Stored before the window opens, so its check uses this server and this key.
        kUpdatePublicKey.write(key.publicKey());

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
        // Before a check, only the test button can be used; downloading needs a known server
        // version first.
        QVERIFY(!w->downloadButton()->isEnabled());
        QVERIFY(w->testButton()->isEnabled());
        QCOMPARE(w->progressBar()->maximum(), 100);

        // The server's files are named tavi, so the session must use that name before the check
        // asks for them.
        w->session()->update().setExeName("tavi");
        w->testButton()->click();
        // The check runs asynchronously; the test waits up to 10 s for the session to stop
        // checking.
        QTRY_VERIFY_WITH_TIMEOUT(!w->session()->checking(), 10000);
        QCOMPARE(w->serverVersionField()->Text(), QStringLiteral("9.9.9"));
        QVERIFY(w->downloadButton()->isEnabled());
        QVERIFY(!w->testButton()->isEnabled());
        QVERIFY(w->okButton()->isEnabled());
        QCOMPARE(w->downloadButton()->text(), QStringLiteral("Download Update (1.50 MByte)"));
        // The success message is compared by its language text number, so the test holds in any
        // language.
        QCOMPARE(answers->asked().last().text, languages().text(78));

        // Choosing a server again offers the check, not the download.
        emit w->serverList()->activated(1);
        QVERIFY(w->testButton()->isEnabled());
        QVERIFY(!w->downloadButton()->isEnabled());
        // A screenshot for a person to look at; the test only checks that saving it works.
        QVERIFY(w->grab().save(QDir::tempPath() + "/tavi_update.png"));

        w->cancelButton()->click();
        QVERIFY(!child_window_visible(w));
        // Cancel both hides the window and marks the session as cancelled.
        QVERIFY(w->session()->cancelled());
    }

    void ownServerIsShownCheckedAndStored() {
        const SigningKey key;
        // The same public key written as hexadecimal digits, to show that the field accepts hex
        // and stores base64.
        const QString hex =
            QString::fromLatin1(QByteArray::fromBase64(key.publicKey().toLatin1()).toHex());
        HttpTestServer server;
        server.file("/tavi.txt", "9.9.9");
        server.file("/tavi_Update.exe", QByteArray(1024, 'x'));
        // Stored before the window opens, so its fields must show exactly these values.
        const UpdateServers before{"old.example", "ftp.old.example", key.publicKey()};
        store_update_servers(before);

        TestWindowHost host;
        host.resize(1000, 900);
        host.show();
        open_update_window(host);
        auto* w = host.findChild<Tavi_Update*>();
        QVERIFY(w);
        w->session()->update().setExeName("tavi");
        QCOMPARE(w->webServerField()->Text(), before.web);
        QCOMPARE(w->ftpServerField()->Text(), before.ftp);
        QCOMPARE(w->publicKeyField()->Text(), before.publicKey);
        // Every field lies inside the window, below the servers' frame and above the bar.
        for (QWidget* f : {static_cast<QWidget*>(w->webServerField()),
                           static_cast<QWidget*>(w->ftpServerField()),
                           static_cast<QWidget*>(w->publicKeyField())}) {
            // The field's rectangle in window coordinates, so it can be compared with the window
            // and its other widgets.
            const QRect r(f->mapTo(w, QPoint(0, 0)), f->size());
            QVERIFY(w->rect().contains(r));
            // Each field lies below the download button's top edge and above the progress bar.
            QVERIFY(r.bottom() < w->progressBar()->geometry().top());
            QVERIFY(r.top() > w->downloadButton()->mapTo(w, QPoint(0, 0)).y());
        }

        // A wrong key: its message, nothing stored, no server asked.
        w->webServerField()->setText(server.host());
        // Eight hex digits are only 4 bytes, far too short for a key, so the window must refuse
        // before storing anything or asking a server.
        w->publicKeyField()->setText(QStringLiteral("0123abcd"));
        w->testButton()->click();
        QCOMPARE(answers->asked().size(), 1);
        QCOMPARE(answers->asked().last().text, languages().text(130));
        QCOMPARE(answers->asked().last().icon, MsgIcon::Error);
        QCOMPARE(stored_update_servers(), before);
        // The server recorded no request, so the key is checked before any network work starts.
        QVERIFY(server.requests().isEmpty());
        QVERIFY(w->serverVersionField()->Text().isEmpty());

        // The key as hexadecimal digits: stored as base64, and the check asks that server.
        w->publicKeyField()->setText(hex);
        w->testButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->session()->checking(), 10000);
        // The check stores the new web address and the key converted to base64, and leaves the FTP
        // address unchanged.
        QCOMPARE(stored_update_servers(),
                 (UpdateServers{server.host(), before.ftp, key.publicKey()}));
        QCOMPARE(w->serverVersionField()->Text(), QStringLiteral("9.9.9"));
        QCOMPARE(answers->asked().last().text, languages().text(78));

        // OK with a wrong address keeps the window open; Abbrechen drops what was typed.
        w->ftpServerField()->setText(QStringLiteral("ftp example"));
        w->okButton()->click();
        QCOMPARE(answers->asked().last().text, languages().text(131));
        QVERIFY(child_window_visible(w));
        w->cancelButton()->click();
        QVERIFY(!child_window_visible(w));
        // Cancel discarded the typed FTP address, so the stored one is unchanged.
        QCOMPARE(stored_update_servers().ftp, before.ftp);

        // Opened again: the stored values; OK stores what was typed and closes.
        open_update_window(host);
        QCOMPARE(w->ftpServerField()->Text(), before.ftp);
        QCOMPARE(w->publicKeyField()->Text(), key.publicKey());
        w->ftpServerField()->setText(QStringLiteral("ftp://127.0.0.1:2121/"));
        w->okButton()->click();
        QVERIFY(!child_window_visible(w));
        QCOMPARE(stored_update_servers().ftp, QStringLiteral("127.0.0.1:2121"));
    }

    void withoutAServerTheCheckSaysSo() {
        // All three stored values are empty, so no server is known at all.
        store_update_servers({"", "", ""});
        TestWindowHost host;
        host.resize(1000, 900);
        host.show();
        open_update_window(host);
        auto* w = host.findChild<Tavi_Update*>();
        QVERIFY(w);
        w->testButton()->click();
        // Exactly one message is shown, and afterwards the window is still ready for another
        // check.
        QCOMPARE(answers->asked().size(), 1);
        QCOMPARE(answers->asked().last().text, languages().text(128));
        QVERIFY(!languages().text(128).isEmpty());
        QVERIFY(w->testButton()->isEnabled());
        QVERIFY(!w->downloadButton()->isEnabled());
        QVERIFY(w->okButton()->isEnabled());
    }

    void ownServerFrameSpeaksEnglish() {
        // Switches to English before the window is built, so its captions come from the English
        // language file.
        save_setting("Languages", "Sprache", "English");
        languages().load_language();
        TestWindowHost host;
        host.resize(1000, 900);
        host.show();
        open_update_window(host);
        auto* w = host.findChild<Tavi_Update*>();
        QVERIFY(w);
        QCOMPARE(w->webServerField()->Caption(), QStringLiteral("HTTP server"));
        QCOMPARE(w->ftpServerField()->Caption(), QStringLiteral("FTP server"));
        QCOMPARE(w->publicKeyField()->Caption(), QStringLiteral("Key"));
        QVERIFY(w->publicKeyField()->toolTip().startsWith(QStringLiteral("Public key")));
        QVERIFY(w->grab().save(QDir::tempPath() + "/tavi_update_english.png"));
    }

private:
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<ScriptedDialogs> answers;
};

QTEST_MAIN(TaviUpdateTest)
#include "tavi_update_qtest.moc"
