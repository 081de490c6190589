/*
 * Exercises the Tavi_WebClient window end to end for one webcam, WEBCAM 1. Before each test,
 * init() builds a fresh program folder with shipped languages and templates, scripted dialogs, a
 * fake keyring and a fixed network address. It also sets up a shown window host with the web
 * client windows installed, and a WebClient_Class initialised for the webcam. Each test opens the
 * window through Show_WebClient and checks it. The checks cover the generated page in the embedded
 * browser, link handling in the preview, loading and storing of the controls, FTP test and upload
 * through stubbed site_transfer() functions, file choices, mail and English texts. cleanup() puts
 * every global back, so no test sees another's state.
 */
#include "../fake_encoder_view.h"
#include "core/busy_pointer.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/mail.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/local_page.h"
#include "core/ui/page_preview.h"
#include "network/netzwerk.h"
#include "platform/desktop.h"
#include "publish/ftp_password.h"
#include "publish/site_transfer.h"
#include "publish/ui/tavi_webclient.h"
#include "publish/ui/webclient_windows.h"
#include "publish/webclient_class.h"
#include "support/fake_secret_store.h"
#include "support/log_lines.h"
#include "support/sample_webcam.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"
#include "support/web_view_checks.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

namespace {

const QString kWebcam = QStringLiteral("WEBCAM 1");
// Settings section under which WebClient_Class stores this webcam's values. stored() reads from
// it.
const QString kSection = QStringLiteral("WebClient_Class WEBCAM 1");
// Expected window title and title-bar text.
const QString kCaption = QStringLiteral("WEBCAM 1 Web Client");

QString stored(const char* key) {
    return get_setting(kSection, QString::fromLatin1(key), QStringLiteral("<none>"));
}

} // namespace

class TaviWebClientTest : public QObject {
    Q_OBJECT

private:
    // Created fresh in init(). Every path from program() lies under its programDir().
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<TestWindowHost> host;
    // Stands in for the webcam's encoder. startSampleWebcam() drops it for a real one.
    std::unique_ptr<FakeEncoderView> encoder;
    std::unique_ptr<WebClient_Class> client;
    // Made once in initTestCase() and cleared per test. blocked() must stay empty while the live
    // preview plays.
    std::unique_ptr<LoopbackOnlyBrowser> loopbackOnly;
    std::unique_ptr<Encoder_Class> webcam;
    // Installed as the secret store in init(). The stored password is read from secrets under the
    // client's keyring key.
    FakeSecretStore keyring;
    // Dialog answers in order: addAnswer() queues a reply for the next dialog, and asked() records
    // every message shown.
    ScriptedDialogs answers;

    Tavi_WebClient* open() {
        // Show_WebClient() creates the window or finds the existing one. A second open() returns
        // the same pointer.
        client->Show_WebClient();
        return webclient_window(*client);
    }
    QString program(const QString& rel) const { return env->programDir() + u'/' + rel; }
    // The webcam as the program runs it, in place of the fake.
    void startSampleWebcam() {
        // The fake is dropped first, so that only the sample webcam runs under the name WEBCAM 1.
        encoder.reset();
        QString why;
        webcam = start_sample_webcam(*env, QStringLiteral("WEBCAM 1"), &why);
        // A failed QVERIFY2 only leaves this helper, so the caller must check
        // QTest::currentTestFailed() itself.
        QVERIFY2(webcam, qPrintable(why));
    }
    // A program that writes its arguments, one a line, into `out`.
    QString standIn(const QString& name, const QString& out) {
        const QString path = env->root() + u'/' + name;
        // The script overwrites out on each run, one argument per line. The path goes inside
        // single quotes in the script, so out must hold no single quote.
        write_all(path, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n")
                            .arg(out)
                            .toUtf8());
        // Owner-only read, write and execute, so the script can be run as a program.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    void initTestCase() {
        themed_frame() = ThemedFrame{100, 100, true};
        loopbackOnly = std::make_unique<LoopbackOnlyBrowser>();
    }

    void init() {
        loopbackOnly->clear();
        env = std::make_unique<TempEnv>();
        // Only the two language files and the template and offline video are copied. Tests needing
        // other files write them themselves.
        env->install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        env->install_shipped("Templates", {"WebClient_Template.html", "offline.wmv"});
        // The target folder must exist before Init_WebClient(), or the client reports an error and
        // falls back.
        QDir().mkpath(program("Web"));
        languages().reset();
        // Reset first, so that load_language() reads the language setting anew. englishTexts
        // relies on this.
        languages().load_language();
        // A fresh ScriptedDialogs, so asked() holds only this test's messages.
        answers = ScriptedDialogs();
        set_dialogs(&answers);
        start_logs_for_test();
        error_log().set_Show_Errors(false);
        keyring.mode = FakeSecretStore::Mode::Immediate;
        // Immediate mode with no secrets: each test starts with an empty keyring.
        keyring.secrets.clear();
        set_secret_store(&keyring);
        FtpPassword::reset_keyring_silence();
        netzwerk().set_online_probe([] { return true; });
        netzwerk().set_auto_IPcheck(false);
        netzwerk().set_auto_IPcheck_website(false);
        netzwerk().set_akt_IP(QStringLiteral("203.0.113.7"));

        host = std::make_unique<TestWindowHost>();
        host->resize(1100, 850);
        host->show();
        // The window functions are installed before the client exists, so Show_WebClient() has
        // somewhere to open the window.
        install_webclient_windows(*host);
        encoder = std::make_unique<FakeEncoderView>();
        client = std::make_unique<WebClient_Class>();
        client->WebcamName = kWebcam;
        client->WebcamIndex = 1;
        // Reads the stored or default settings for WEBCAM 1. Tests that change settings do so
        // after this, through the client's setters.
        client->Init_WebClient();
    }
    void cleanup() {
        // The client goes first, while the window functions are still installed.
        client.reset();
        if (webcam && webcam->IsRunning()) webcam->stoppe_Encoder();
        webcam.reset();
        encoder.reset();
        uninstall_webclient_windows(*host);
        host.reset();
        // Stubs in site_transfer() capture a finished test's locals by reference, so they must not
        // outlive that test.
        site_transfer() = {};
        set_mail_program({});
        set_shell_opener(QString());
        set_busy_pointer_handler({});
        set_secret_store(nullptr);
        set_dialogs(nullptr);
        netzwerk().set_online_probe({});
        languages().reset();
        env.reset();
    }

    void opensWithTheGeneratedPageInTheBrowser() {
        Tavi_WebClient* w = open();
        QVERIFY(w);
        QVERIFY(child_window_visible(w));
        QCOMPARE(w->objectName(), QStringLiteral("Tavi_WebClient"));
        QCOMPARE(w->tag(), kWebcam);
        QCOMPARE(w->windowTitle(), kCaption);
        QCOMPARE(w->findChild<QLabel*>("Menuleiste")->text(), kCaption);
        // The template box shows the script block with its CR LF endings turned into plain line
        // feeds.
        QCOMPARE(w->vorlagentext()->toPlainText(),
                 WebClient_Class::get_Scriptblock().replace("\r\n", "\n"));
        // The fake encoder is not sending, so the generated text embeds the offline video. This
        // matches the "not sending" text checked in the browser below.
        QVERIFY(w->zieltext()->toPlainText().contains(R"(<EMBED SRC="offline.wmv")"));

        // Opening generates the page on disk and the browser shows it.
        const QString page = program("Web/WebClient_WEBCAM_1.html");
        QVERIFY(QFile::exists(page));
        QCOMPARE(w->statusPanel()->text(), page);
        QCOMPARE(w->lokalpfad()->text(), page);
        // Loading in the offscreen browser can take long, hence the 20 second limit before
        // loadOk() and url() are read.
        QTRY_VERIFY_WITH_TIMEOUT(w->browser()->loadDone(), 20000);
        QVERIFY(w->browser()->loadOk());
        QCOMPARE(w->browser()->url(), QUrl::fromLocalFile(page));
        const QString text = page_text(w->browser()->page());
        QVERIFY2(text.contains("WEBCAM 1"), qPrintable(text));
        QVERIFY2(text.contains("Die Webcam sendet gerade nicht"), qPrintable(text));

        // The preview page carries the preview buttons; the settings page does not.
        QCOMPARE(w->outerTabs()->currentIndex(), 1);
        QVERIFY(w->button("openbrowser")->isVisible() && w->uploadButton(0)->isVisible());
        w->outerTabs()->setCurrentIndex(0);
        QVERIFY(!w->button("openbrowser")->isVisible() && !w->button("sendemail")->isVisible());
        QVERIFY(!w->uploadButton(0)->isVisible());

        // Everything fits into the window's design size.
        const QSize design =
            design_inner_size(Tavi_WebClient::windowWidth(), Tavi_WebClient::windowHeight());
        // The size hint must fit the inner size computed from the window's design width and
        // height, or the controls would be cut off.
        QVERIFY2(w->minimumSizeHint().width() <= design.width() &&
                     w->minimumSizeHint().height() <= design.height(),
                 qPrintable(QStringLiteral("%1x%2")
                                .arg(w->minimumSizeHint().width())
                                .arg(w->minimumSizeHint().height())));

        // A second opening finds the same window.
        QCOMPARE(open(), w);
        // Opening logs its end line under the caption and leaves the error log empty.
        QVERIFY(has_line(debug_log(), kCaption, "Ende laden"));
        QVERIFY(error_log().entries().isEmpty());
    }

    // A running webcam: the preview plays the webcam's video from its port (here at
    // 127.0.0.1, the page's local address), as the page does in a browser, and it moves.
    void previewShowsTheLivePictureOfARunningWebcam() {
        startSampleWebcam();
        // startSampleWebcam() may have failed inside the helper. Returning here stops this test
        // from using a null webcam.
        if (QTest::currentTestFailed()) return;
        client->setOption_Adresse(0);
        Tavi_WebClient* w = open();
        QVERIFY(w);
        QTRY_VERIFY_WITH_TIMEOUT(w->browser()->loadDone(), 20000);
        QVERIFY(page_text(w->browser()->page())
                    .contains(QStringLiteral("http://127.0.0.1:%1/").arg(webcam->Pull_Port())));
        QString why;
        // why receives the reason when the #video element shows no changing picture.
        QVERIFY2(live_picture_moves(w->browser(), "#video", &why), qPrintable(why));
        // The preview must have reached the webcam without any request refused by the
        // loopback-only browser.
        QVERIFY(loopbackOnly->blocked().isEmpty());
    }

    // The preview stays on the page: a web link opens in the operator's browser, any other
    // link leads nowhere; the page keeps its right to load pictures to itself.
    void previewLinksLeaveThePreviewAlone() {
        Tavi_WebClient* w = open();
        QTRY_VERIFY_WITH_TIMEOUT(w->browser()->loadDone(), 20000);
        const QUrl page = QUrl::fromLocalFile(program("Web/WebClient_WEBCAM_1.html"));
        const QString out = env->root() + "/opened";
        set_shell_opener(standIn("opener", out));
        QVERIFY(click_link(w->browser()->view(), "https://www.videolan.org/"));
        QTRY_COMPARE(QString::fromUtf8(read_all(out)),
                     QStringLiteral("https://www.videolan.org/\n"));
        // Removed so that the check after the loop shows none of the other links reached the
        // opener.
        QFile::remove(out);
        for (const char* link :
             {"file:///etc/passwd", "about:blank", "WebClient_WEBCAM_1.html?x"}) {
            QVERIFY(click_link(w->browser()->view(), QString::fromLatin1(link)));
            QTRY_VERIFY_WITH_TIMEOUT(
                has_line(debug_log(), kCaption,
                         "link not followed: " +
                             page.resolved(QUrl(QString::fromLatin1(link))).toString()),
                10000);
            // Still (or again, after about:blank) on the page.
            QTRY_COMPARE_WITH_TIMEOUT(w->browser()->url(), page, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(page_text(w->browser()->page()).contains("WEBCAM 1"), 10000);
        }
        // Gives a late opener call time to write out before its absence is checked.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(out));
        // Refusing links must not take away the page's right to load the remote video.
        QVERIFY(w->browser()->page()->settings()->testAttribute(
            QWebEngineSettings::LocalContentCanAccessRemoteUrls));
    }

    void loadsTheSettingsAndEditsEnableApply() {
        // Set before open(), so that the window loads them into its controls.
        client->setOption_Anzeige(1);
        client->setOption_Adresse(0);
        client->setFTPhost("ftp.example.org");
        client->setFTPuser("anna");
        client->setFTPpass("pw");
        client->setFTPtls(true);
        client->setFTPzielpfad("/public_html/webcam");
        Tavi_WebClient* w = open();
        // option1 follows the display option, option2 the address option and option3 the size
        // option, each index being the stored value.
        QVERIFY(w->option1(1)->isChecked());
        QVERIFY(w->option2(0)->isChecked());
        QVERIFY(w->option3(0)->isChecked());
        // iptexturl(0) holds the local address and iptexturl(2) the Internet one, both with the
        // default port 8081.
        QCOMPARE(w->iptexturl(0)->text(), QStringLiteral("http://127.0.0.1:8081"));
        QCOMPARE(w->iptexturl(2)->text(), QStringLiteral("http://203.0.113.7:8081"));
        // pfad indexes as used here: 0 template, 1 target folder, 2 port, 4 host, 5 user, 6
        // password, 7 remote file name, 8 remote folder, 9 offline video.
        QCOMPARE(w->pfad(4)->text(), QStringLiteral("ftp.example.org"));
        QCOMPARE(w->pfad(6)->text(), QStringLiteral("pw"));
        QCOMPARE(w->pfad(6)->echoMode(), QLineEdit::Password);
        QCOMPARE(w->pfad(2)->text(), QStringLiteral("21"));
        QVERIFY(w->tlsCheck()->isChecked());
        QCOMPARE(w->webpfad()->text(),
                 QStringLiteral("http://www.example.org/webcam/WebClient_WEBCAM_1.html"));
        QCOMPARE(w->zieldateiLabel()->text(), QStringLiteral("WebClient_WEBCAM_1.html"));
        // automation(0) mirrors auto_generate, which is on by default. automation(1) mirrors
        // auto_upload, which is off.
        QVERIFY(w->automation(0)->isChecked() && !w->automation(1)->isChecked());

        // The own size can be typed only while "selbst festlegen" is chosen.
        QVERIFY(!w->textBreite()->isEnabled() && !w->textHoehe()->isEnabled());
        // Apply stays disabled until a control is edited.
        QVERIFY(!w->button("Uebernehmen")->isEnabled());
        w->option3(1)->setChecked(true);
        QVERIFY(w->textBreite()->isEnabled() && w->textHoehe()->isEnabled());
        QVERIFY(w->button("Uebernehmen")->isEnabled());
    }

    void storesTheControlsNormalisingTheRemoteNames() {
        Tavi_WebClient* w = open();
        // The stored remote name loses its slashes: "/web\cam.html" is kept as "webcam.html".
        w->pfad(7)->setText("/web\\cam.html");
        // A folder without a leading slash gets one: "site" is stored as "/site".
        w->pfad(8)->setText("site");
        w->pfad(4)->setText("ftp.example.org");
        w->pfad(2)->setText("2121");
        w->pfad(6)->setText("n3w pass");
        w->option2(1)->setChecked(true);
        w->tlsCheck()->setChecked(false);
        w->tlsCheck()->setChecked(true);
        w->button("Uebernehmen")->click();
        // Apply writes the controls into the settings section, read back here with stored().
        QCOMPARE(stored("mvarFTPzieldatei"), QStringLiteral("webcam.html"));
        QCOMPARE(stored("mvarFTPzielpfad"), QStringLiteral("/site"));
        QCOMPARE(stored("mvarFTPport"), QStringLiteral("2121"));
        QCOMPARE(stored("mvarOption_Adresse"), QStringLiteral("1"));
        QCOMPARE(stored("mvarFTPtls"), QStringLiteral("1"));
        // The password went into the keyring, not into the file.
        QCOMPARE(stored("mvarFTPpass"), QStringLiteral("<none>"));
        QCOMPARE(keyring.secrets.value(client->passwordKeeper().keyringKey()),
                 QStringLiteral("n3w pass"));
        QVERIFY(!w->button("Uebernehmen")->isEnabled()); // loaded again

        w->pfad(8)->setText("");
        // An empty folder becomes "/", while an empty file name keeps the last stored name.
        w->pfad(7)->setText("");
        w->button("Uebernehmen")->click();
        QCOMPARE(stored("mvarFTPzielpfad"), QStringLiteral("/"));
        QCOMPARE(stored("mvarFTPzieldatei"), QStringLiteral("webcam.html"));
    }

    void aPortThatIsNoNumberStopsTheStoringAndKeepsTheWindow() {
        Tavi_WebClient* w = open();
        // The display option is stored before the port, and the host after it. This shows where
        // storing stops.
        w->option1(1)->setChecked(true); // stored before the port
        w->pfad(2)->setText("einundzwanzig");
        w->pfad(4)->setText("ftp.after.example"); // stored after the port
        w->button("ok")->click();
        QCOMPARE(stored("mvarOption_Anzeige"), QStringLiteral("1"));
        QCOMPARE(stored("mvarFTPhost"), QStringLiteral("<none>"));
        // A non-numeric port stops storing at the port with one error line. The host keeps its old
        // state of never stored, and OK leaves the window open.
        QCOMPARE(log_lines(error_log(), kCaption + " / speichern").size(), 1);
        QVERIFY(child_window_visible(w));
        QVERIFY(!w->discarded());

        w->pfad(2)->setText("21");
        w->button("ok")->click();
        // With a valid port, OK stores the rest and closes the window, so no window is found any
        // more.
        QCOMPARE(stored("mvarFTPhost"), QStringLiteral("ftp.after.example"));
        QTRY_VERIFY(!webclient_window(*client));
    }

    // Übernehmen loads again also when the storing stopped: the window shows what is stored.
    void uebernehmenShowsWhatIsStoredAfterAPortThatIsNoNumber() {
        Tavi_WebClient* w = open();
        const QString port = w->pfad(2)->text();
        const QString host = w->pfad(4)->text();
        w->option1(1)->setChecked(true);
        w->pfad(2)->setText("einundzwanzig");
        w->pfad(4)->setText("ftp.after.example");
        QVERIFY(w->button("Uebernehmen")->isEnabled());
        w->button("Uebernehmen")->click();
        QCOMPARE(log_lines(error_log(), kCaption + " / speichern").size(), 1);
        QCOMPARE(stored("mvarOption_Anzeige"), QStringLiteral("1"));
        // After the stop, Apply reloads the controls. Port and host go back to their stored
        // values, while the display option, stored before the port, stays 1.
        QCOMPARE(w->pfad(2)->text(), port);
        QCOMPARE(w->pfad(4)->text(), host);
        QVERIFY(w->option1(1)->isChecked());
        QVERIFY(!w->button("Uebernehmen")->isEnabled()); // loaded again
        QVERIFY(child_window_visible(w));
    }

    void aLocalPathAsRemoteFolderIsRefusedWithT34() {
        Tavi_WebClient* w = open();
        w->pfad(4)->setText("ftp.example.org");
        // A drive-letter path is a local path, not a remote folder.
        w->pfad(8)->setText("C:\\web");
        // Rebuilding the web address normalises the folder. A local path becomes "/" and dialog
        // text 34 is shown once.
        w->updateWebAddress();
        QCOMPARE(w->pfad(8)->text(), QStringLiteral("/"));
        QCOMPARE(answers.asked().size(), 1);
        QCOMPARE(answers.asked()[0].text, languages().text(34));
        // With the folder reset to "/", the address carries only the page name.
        QCOMPARE(w->webpfad()->text(),
                 QStringLiteral("http://www.example.org/WebClient_WEBCAM_1.html"));
    }

    void testAndUploadUseTheControlsThroughTheFtpWindows() {
        Tavi_WebClient* w = open();
        // Without FTP windows installed: an Error line, the buttons stay usable.
        w->button("checkFTP")->click();
        QVERIFY(
            has_line(error_log(), "Tavi_WebClient / checkFTP_Click ", "Kein FTP-Client vorhanden"));
        QVERIFY(w->button("checkFTP")->isEnabled());

        FtpLogin tested;
        QString testedWebcam;
        bool testResult = true;
        // Stubs record what the window passes. cleanup() empties site_transfer() before these
        // locals go away.
        site_transfer().test_connect = [&](const QString& webcam, const FtpLogin& login, bool) {
            testedWebcam = webcam;
            tested = login;
            return testResult;
        };
        QStringList uploaded;
        site_transfer().upload_File = [&](const QString&, const FtpLogin&, bool,
                                          const QString& local, const QString& folder,
                                          const QString& name, const QString& extra) {
            uploaded = {local, folder, name, extra};
            return false;
        };
        w->pfad(4)->setText("ftp.typed.example");
        w->pfad(5)->setText("typed user");
        w->pfad(6)->setText("typed pass");
        // The typed port text "990" must reach the login as the number 990.
        w->pfad(2)->setText("990");
        w->tlsCheck()->setChecked(true);
        w->button("checkFTP")->click();
        QCOMPARE(testedWebcam, kWebcam);
        QCOMPARE(tested.server, QStringLiteral("ftp.typed.example"));
        QCOMPARE(tested.user, QStringLiteral("typed user"));
        QCOMPARE(tested.password, QStringLiteral("typed pass"));
        QCOMPARE(tested.port, 990);
        QVERIFY(tested.tls);
        // A test connection uses the typed values without writing them to the settings.
        QCOMPARE(stored("mvarFTPhost"), QStringLiteral("<none>")); // not stored by a test
        // Success shows text 28. Failure shows texts 29, 30 and 31 joined by CR LF.
        QCOMPARE(answers.asked().last().text, languages().text(28));
        testResult = false;
        w->button("checkFTP")->click();
        QCOMPARE(answers.asked().last().text, languages().text(29) + "\r\n" + languages().text(30) +
                                                  "\r\n" + languages().text(31));

        // The upload sends the page as generated last, under the typed names.
        w->pfad(7)->setText("cam.html");
        w->pfad(8)->setText("/www");
        w->uploadButton(1)->click();
        // The arguments are the page path in the target folder, then the typed remote folder and
        // name, then the offline video from Templates as the extra file.
        QCOMPARE(uploaded, (QStringList{program("Web/WebClient_WEBCAM_1.html"), "/www", "cam.html",
                                        program("Templates/offline.wmv")}));
        QCOMPARE(answers.asked().last().text, languages().text(33));
        QVERIFY(w->uploadButton(1)->isEnabled());

        // The remote folder from the FTP browser, "/" when cancelled.
        QString start;
        int startIndex = 0;
        QString choice = QStringLiteral("/public_html/cam");
        // The FTP browser receives the webcam index and the current remote folder to start from.
        // An empty result counts as cancelled and sets "/".
        site_transfer().choose_folder = [&](const QString&, int index, const FtpLogin&,
                                            const QString& from) {
            startIndex = index;
            start = from;
            return choice;
        };
        w->button("Durchsuchen_ftp")->click();
        QCOMPARE(startIndex, 1);
        QCOMPARE(start, QStringLiteral("/www"));
        QCOMPARE(w->pfad(8)->text(), choice);
        choice.clear();
        w->button("Durchsuchen_ftp")->click();
        QCOMPARE(w->pfad(8)->text(), QStringLiteral("/"));
    }

    void fileChoicesAndMail() {
        Tavi_WebClient* w = open();
        const QString own = program("Templates/eigene.htm");
        // Queued answers are used by the next file dialogs in order.
        answers.addAnswer(own);
        w->browseButton(0)->click();
        QCOMPARE(w->pfad(0)->text(), own);
        answers.addAnswer("cancel");
        // A cancelled choice leaves the offline video path as it was.
        w->browseButton(6)->click();
        QCOMPARE(w->pfad(9)->text(), program("Templates/offline.wmv"));
        answers.addAnswer("/nowhere/at/all");
        // A folder that does not exist is not taken, and the target folder stays Web/.
        w->browseButton(1)->click();
        QCOMPARE(w->pfad(1)->text(), program("Web/")); // a folder that does not exist

        const QString out = env->root() + "/mail-args";
        const QString mailer = env->root() + "/mailer";
        write_all(mailer,
                  QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n")
                      .arg(out)
                      .toUtf8());
        QFile::setPermissions(mailer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        set_mail_program(mailer);
        // The mail button is visible only on the preview tab.
        w->outerTabs()->setCurrentIndex(1);
        w->button("sendemail")->click();
        const QStringList args = QString::fromUtf8(read_all(out)).split('\n');
        QVERIFY(args.contains("Tavicam Tavi Website"));
        QVERIFY(args.contains("Anbei die Webseite mit den Streaminfos.(siehe Anhang)"));
        QVERIFY(args.contains(program("Web/WebClient_WEBCAM_1.html")));
    }

    void englishTexts() {
        // Saved before reloading, since load_language() reads the chosen language from the
        // settings.
        save_setting("Languages", "Sprache", "English");
        languages().load_language();
        Tavi_WebClient* w = open();
        QCOMPARE(w->outerTabs()->tabText(0), QStringLiteral("Settings"));
        QCOMPARE(w->outerTabs()->tabText(1), QStringLiteral("Preview"));
        QCOMPARE(w->outerTabs()->currentIndex(), 1);
        QCOMPARE(w->configTabs()->tabText(0), QStringLiteral("Display"));
        QCOMPARE(w->configTabs()->tabText(4), QStringLiteral("Automation"));
        QCOMPARE(w->tlsCheck()->text(), QStringLiteral("FTP over TLS"));
        QCOMPARE(w->uploadButton(1)->text(), QStringLiteral("Test upload"));
        QCOMPARE(w->button("Uebernehmen")->text(), QStringLiteral("Apply"));
        const QSize design =
            design_inner_size(Tavi_WebClient::windowWidth(), Tavi_WebClient::windowHeight());
        QVERIFY(w->minimumSizeHint().width() <= design.width());
        QVERIFY(w->minimumSizeHint().height() <= design.height());
    }

    void screenshotOfTheWindow() {
        // The fake reports RUNNING and chat is on, so the page shows the live video and the chat
        // block.
        encoder->state.EncoderState = "RUNNING";
        client->setWithChat(true);
        Tavi_WebClient* w = open();
        QTRY_VERIFY_WITH_TIMEOUT(w->browser()->loadDone(), 20000);
        QTest::qWait(400); // the offscreen browser paints a moment after loading
        // Pictures go to TAVI_SCREENSHOT_DIR when set, else into the temporary root.
        const QString dir = qEnvironmentVariable("TAVI_SCREENSHOT_DIR", env->root());
        const QImage shot = w->grab().toImage();
        QVERIFY(shot.save(dir + "/webclient-window.png"));
        // The browser shows the page: its area is not one plain colour.
        const QImage page = w->browser()->grab().toImage();
        // Every 7th pixel in each direction is sampled. More than 10 distinct colours means the
        // browser painted real content rather than a plain area.
        QSet<QRgb> colours;
        for (int y = 0; y < page.height(); y += 7)
            for (int x = 0; x < page.width(); x += 7)
                colours.insert(page.pixel(x, y));
        QVERIFY2(colours.size() > 10, qPrintable(QString::number(colours.size())));
        w->outerTabs()->setCurrentIndex(0);
        // One picture per settings tab.
        for (int i = 0; i < w->configTabs()->count(); ++i) {
            w->configTabs()->setCurrentIndex(i);
            QVERIFY(
                w->grab().save(dir + QStringLiteral("/webclient-window-settings-%1.png").arg(i)));
        }
        // The page itself, with and without the chat, for a look in a browser.
        const QString file = program("Web/WebClient_WEBCAM_1.html");
        QFile::remove(dir + "/webclient-page-chat.html");
        QVERIFY(QFile::copy(file, dir + "/webclient-page-chat.html"));
        client->setWithChat(false);
        // Writes the page again without chat for the second copy.
        client->save_Zieldatei();
        QFile::remove(dir + "/webclient-page.html");
        QVERIFY(QFile::copy(file, dir + "/webclient-page.html"));
    }
};

QTEST_MAIN(TaviWebClientTest)
#include "tavi_webclient_qtest.moc"
