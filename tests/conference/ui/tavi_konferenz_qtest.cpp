/*
 * Qt Test suite for the conference window Tavi_Konferenz and open_konferenz_window. It runs
 * against a temporary program folder with shipped languages, template and icon, scripted dialogs
 * and a network fed with chosen addresses. init builds a FakeEncoder on port 8080 and a
 * Konferenz_Class for WEBCAM 1 with a partner address. cleanup tears these down and resets every
 * injected hook, so each slot starts from the same state. Tests drive the window through its
 * accessors and check layout, stored settings, the generated page file, log lines and the
 * arguments that stand_in scripts record for external programs. One test starts a real sample
 * webcam in place of the fake.
 */
#include "conference/konferenz_class.h"
#include "conference/konferenz_support.h"
#include "conference/ui/tavi_konferenz.h"
#include "controls/ui/control_colours.h"
#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_box.h"
#include "core/authorization.h"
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
#include "core/ui/translate_window.h"
#include "platform/desktop.h"
#include "support/log_lines.h"
#include "support/sample_webcam.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"
#include "support/web_view_checks.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QWebEngineView>

#include <memory>

namespace {

// Settings section under which WEBCAM 1's addresses are stored. Tests read it back with
// get_setting to see what Apply and Cancel left there.
const QString kSection = QStringLiteral("Konferenz_Class WEBCAM 1");

// A stand-in program that writes its arguments, one a line, into `out` and exits with code.
QString stand_in(const QString& folder, const QString& name, const QString& out, int code = 0) {
    const QString path = folder + "/" + name;
    // The script redirects its whole loop into the single-quoted out path, writing each argument
    // on its own line. The exit code lets a test make the program fail.
    write_all(path, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done "
                                   "> '%1'\nexit %2\n")
                        .arg(out, QString::number(code))
                        .toUtf8());
    // Owner-only read, write and execute, so the script can be run by its path.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TaviKonferenzTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once for the whole suite. A fixed themed frame keeps window geometry the same in every
    // test, and one LoopbackOnlyBrowser is shared; its blocked() list is cleared in init and
    // checked by the live test.
    void initTestCase() {
        themed_frame() = ThemedFrame{100, 100, true};
        loopbackOnly = std::make_unique<LoopbackOnlyBrowser>();
    }

    // Languages are loaded from the Lang files installed into the temporary folder, and the logs
    // are cleared before anything writes to them. The network and the FakeEncoder are in place
    // before Init_Konferenz and before any window builds its own address.
    void init() {
        loopbackOnly->clear();
        env = std::make_unique<TempEnv>();
        env->install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        env->install_shipped("Templates", {"Konferenz_Template.html"});
        env->install_shipped("Icons", {"outbar_4.svg"});
        QDir().mkpath(env->programDir() + "/Web");
        QDir().mkpath(env->programDir() + "/Temp");
        languages().reset();
        languages().load_language();
        answers = std::make_unique<ScriptedDialogs>();
        set_dialogs(answers.get());
        init_logs();
        // Debug logging is on so tests can find lines such as "Ende laden" in debug_log.
        debug_log().set_mitloggen(true);
        // Errors are not shown in a box; tests look for them with log_lines on error_log.
        error_log().set_Show_Errors(false);
        for (Log_Class* log : all_logs())
            log->clear_entries();
        feed_network({"192.168.7.20"}, true);
        encoder = std::make_unique<FakeEncoder>("WEBCAM 1", 8080);
        konferenz = std::make_unique<Konferenz_Class>();
        konferenz->WebcamName = "WEBCAM 1";
        konferenz->Init_Konferenz();
        // The partner address every test starts from; cancelKeepsTheStoredValues expects it still
        // stored afterwards.
        konferenz->set_url_Teilnehmer("http://10.0.0.9:8081");
    }
    // Teardown roughly reverses init. The Konferenz_Class goes first. A running sample webcam is
    // stopped before its object is freed. The authorization check, mail program, shell opener and
    // dialogs are reset so the next test calls none of this test's scripts.
    void cleanup() {
        konferenz.reset();
        if (webcam && webcam->IsRunning()) webcam->stoppe_Encoder();
        webcam.reset();
        encoder.reset();
        set_authorization_check({});
        set_mail_program({});
        set_shell_opener({});
        set_dialogs(nullptr);
        languages().reset();
        env.reset();
    }

    void controlsOfTheDesign() {
        Tavi_Konferenz w;
        QCOMPARE(w.objectName(), QStringLiteral("Tavi_Konferenz"));
        // The design's outer size less 120 twips in width and 405 in height, converted to pixels
        // with twips().
        QCOMPARE(w.size(), QSize(twips(8460 - 120), twips(8235 - 405)));
        QCOMPARE(w.tabs()->count(), 3);
        QCOMPARE(w.tabs()->tabText(0), QStringLiteral("Konferenzschaltung"));
        QCOMPARE(w.tabs()->tabText(2), QStringLiteral("Pfade"));
        // Refresh is the default button, which is why Return reloads the page in getIpAndRefresh.
        QVERIFY(w.refreshButton()->isDefault());
        QVERIFY(!w.okButton()->isDefault());
        // Apply starts disabled and is enabled only by an edit in one of the boxes.
        QVERIFY(!w.applyButton()->isEnabled());
        QCOMPARE(w.browserButton()->text(), QStringLiteral("öffnen in  Browser"));
        QVERIFY(w.ipBox(0)->font().bold() && w.ipBox(1)->font().bold());
        QVERIFY(w.pathBox(0)->isReadOnly() && w.pathBox(1)->isReadOnly());
        QCOMPARE(control_index(w.pathBox(1)), 1);
        // Tips 0 and 3 warn (light red, always shown); the others follow the tips setting.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(w.tipBox(i)->isOrdinaryTip(), i != 0 && i != 3);
        QCOMPARE(w.tipBox(0)->FillColor(), vb_colour(0xC0C0FF));
        QCOMPARE(w.onlineField()->Caption(), QStringLiteral("OnlineStatus:"));
        QCOMPARE(w.onlineField()->Prozent_Text(), 50);
        QCOMPARE(w.browser()->objectName(), QStringLiteral("WebBrowser1"));
    }

    // Every size is derived from the inner design size. For example, a design width of 8000 twips
    // gives tabs 7700 and the browser 7400 twips wide; a design height of 6000 twips gives tabs
    // 4200 and the browser 2600 twips high.
    void resizingFollowsTheWindow() {
        Tavi_Konferenz w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto check = [&] {
            const QSize d = inner_design_size(&w);
            QCOMPARE(w.tabs()->width(), twips(d.width() - 300));
            QCOMPARE(w.tabs()->height(), twips(d.height() - 1800));
            QCOMPARE(w.browser()->width(), twips(d.width() - 600));
            QCOMPARE(w.browser()->height(), twips(d.height() - 3400));
            // Inside the tab control where the design puts them, below the tab bar.
            QCOMPARE(w.browser()->mapTo(w.tabs(), QPoint(0, 0)), QPoint(twips(150), twips(480)));
            QCOMPARE(w.refreshButton()->mapTo(w.tabs(), QPoint(0, 0)).y(),
                     twips(d.height() - 2820));
            QCOMPARE(w.okButton()->y(), twips(d.height() - 1000));
            // The row ends where the design's does, each caption whole, no overlap.
            QVERIFY(qAbs(w.applyButton()->geometry().right() + 1 - twips(d.width() - 205)) <= 1);
            QVERIFY(w.okButton()->geometry().right() < w.cancelButton()->x());
            QVERIFY(w.cancelButton()->geometry().right() < w.applyButton()->x());
            for (QPushButton* b : {w.okButton(), w.cancelButton(), w.applyButton()})
                QVERIFY(b->width() >= b->sizeHint().width());
            QVERIFY(w.onlineField()->geometry().right() < w.okButton()->x());
            QCOMPARE(w.onlineField()->y(), w.okButton()->y());
            // The button row stays above the status panel.
            QVERIFY(w.okButton()->geometry().bottom() < w.statusPanel()->mapTo(&w, QPoint()).y());
        };
        check();
        w.resize(900, 760);
        // A short wait lets the resize reach the layout before the second check.
        QTest::qWait(10);
        check();
        // Too small: the window keeps the smallest layout instead of overlapping.
        w.resize(100, 100);
        // With 4000 twips as the smallest design width, the tabs stay 3700 twips wide however
        // small the window gets.
        QCOMPARE(w.tabs()->width(), twips(4000 - 300));
    }

    // The window needs authorization level 6. A refusal opens no window and writes no page. Once
    // allowed, the window shows the object's values, generates Konferenz_WEBCAM_1.html in
    // programDir/Web and loads it.
    void openingAsksThePasswordThenLoads() {
        TestWindowHost main;
        main.resize(1400, 1000);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QList<int> asked;
        // The check records the level asked for and returns false to refuse.
        set_authorization_check([&](int n) {
            asked << n;
            return false;
        });
        open_konferenz_window(main, *konferenz);
        QCOMPARE(asked, QList<int>{6});
        QVERIFY(main.findChildren<Tavi_Konferenz*>().isEmpty());
        QVERIFY(!QFile::exists(konferenz->zielpfad_datei()));

        set_authorization_check({});
        open_konferenz_window(main, *konferenz);
        // konferenz_window finds the open window by the webcam name set as its tag.
        Tavi_Konferenz* w = konferenz_window("WEBCAM 1");
        QVERIFY(w);
        QVERIFY(child_window_visible(w));
        QCOMPARE(w->tag(), QStringLiteral("WEBCAM 1"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Konferenz WEBCAM 1"));
        QCOMPARE(w->titleLabel()->text(), w->windowTitle());
        QCOMPARE(w->ipBox(0)->text(), QStringLiteral("http://192.168.7.20:8080"));
        QCOMPARE(w->ipBox(1)->text(), QStringLiteral("http://10.0.0.9:8081"));
        QCOMPARE(w->pathBox(0)->text(), konferenz->Vorlage());
        QCOMPARE(w->pathBox(1)->text(), konferenz->Zielpfad());
        QCOMPARE(w->pageNameLabel()->text(), QStringLiteral("Konferenz_WEBCAM_1.html"));
        QCOMPARE(w->statusPanel()->text(), env->programDir() + "/Web/Konferenz_WEBCAM_1.html");
        QVERIFY(!w->applyButton()->isEnabled());
        QCOMPARE(w->onlineField()->Text(), QStringLiteral("ONLINE"));

        // The page is generated and shown.
        QVERIFY(QFile::exists(konferenz->zielpfad_datei()));
        // Loading in the web engine is asynchronous, so the test polls for up to 20 s.
        QTRY_VERIFY_WITH_TIMEOUT(w->browser()->loadDone(), 20000);
        QCOMPARE(w->browser()->url(), QUrl::fromLocalFile(konferenz->zielpfad_datei()));
        const QString shown = page_text(w->browser()->page());
        QVERIFY(shown.contains("WEBCAM 1"));
        // REMOTE is what %%webcamname2%% becomes in the generated page.
        QVERIFY(shown.contains("REMOTE"));
        QVERIFY(shown.contains("http://10.0.0.9:8081"));
        QVERIFY(has_line(status_log(), "Tavi", "lade Konferenzkonfiguration..."));
        QVERIFY(has_line(status_log(), "Konferenz WEBCAM 1",
                         "Generiere 'Konferenz_WEBCAM_1.html' aus Vorlage ..."));
        QVERIFY(has_line(debug_log(), "Konferenz WEBCAM 1", "Ende laden"));

        // Opened again: the same window, loaded anew (edits dropped).
        w->ipBox(1)->setText("http://anders:1");
        // Reopening reuses the window found by its tag and reloads it from the object, so the
        // typed partner address is discarded.
        open_konferenz_window(main, *konferenz);
        QCOMPARE(main.findChildren<Tavi_Konferenz*>().size(), 1);
        QCOMPARE(w->ipBox(1)->text(), QStringLiteral("http://10.0.0.9:8081"));

        // Another webcam has a window of its own.
        FakeEncoder second("WEBCAM 2", 8081);
        Konferenz_Class other;
        other.WebcamName = "WEBCAM 2";
        other.Init_Konferenz();
        open_konferenz_window(main, other);
        QCOMPARE(main.findChildren<Tavi_Konferenz*>().size(), 2);
        // WEBCAM 2's own address combines the same local address with its encoder's port 8081.
        QCOMPARE(konferenz_window("WEBCAM 2")->ipBox(0)->text(),
                 QStringLiteral("http://192.168.7.20:8081"));
    }

    // A running webcam: the conference view plays its video, and the partner's, each loaded
    // from its stream address (the partner here the same engine at 127.0.0.2), and both move.
    void livePicturesOfBothWebcams() {
        startSampleWebcam();
        // QVERIFY inside the helper returns only from the helper, so the test checks for failure
        // and returns itself.
        if (QTest::currentTestFailed()) return;
        const QString port = QString::number(webcam->Pull_Port());
        // Both addresses use the sample webcam's pull port.
        konferenz->set_url_Meine("http://127.0.0.1:" + port);
        konferenz->set_url_Teilnehmer("http://127.0.0.2:" + port);
        TestWindowHost main;
        showHost(main);
        open_konferenz_window(main, *konferenz);
        Tavi_Konferenz* w = konferenz_window("WEBCAM 1");
        QVERIFY(w);
        QCOMPARE(w->tabs()->currentIndex(), 0);
        QString why;
        // The first selector picks the video in the first cam cell; the second picks the video in
        // the cam cell right after it, the partner's.
        QVERIFY2(live_picture_moves(w->browser(), "td.cam video", &why), qPrintable(why));
        QVERIFY2(live_picture_moves(w->browser(), "td.cam + td.cam video", &why), qPrintable(why));
        // No request was recorded as blocked while both videos loaded.
        QVERIFY(loopbackOnly->blocked().isEmpty());
        // Counts the clients that the webcam's statistics list as "browser (MP4)"; 2 means both
        // videos are connected.
        auto browsers = [&] {
            return int(webcam->get_statistics().clientKinds.count(QStringLiteral("browser (MP4)")));
        };
        QTRY_COMPARE(browsers(), 2);

        // A closed window watches no more; opened again, it shows the pictures anew.
        w->cancelButton()->click();
        QVERIFY(!child_window_visible(w));
        // Allows up to 10 s for the webcam to drop both clients after the window closes.
        QTRY_COMPARE_WITH_TIMEOUT(browsers(), 0, 10000);
        open_konferenz_window(main, *konferenz);
        QCOMPARE(konferenz_window("WEBCAM 1"), w);
        QVERIFY2(live_picture_moves(w->browser(), "td.cam video", &why), qPrintable(why));
        QTRY_COMPARE(browsers(), 2);
        // So does a view on another tab.
        w->tabs()->setCurrentIndex(1);
        // Moving away from the first tab also ends both streams.
        QTRY_COMPARE_WITH_TIMEOUT(browsers(), 0, 10000);
        w->tabs()->setCurrentIndex(0);
        QVERIFY2(live_picture_moves(w->browser(), "td.cam video", &why), qPrintable(why));
    }

    // Neither address is a stream address. A single warning with language text 35 covers both, and
    // both are still stored exactly as typed under kSection.
    void applyStoresAndWarnsOnceAboutAddresses() {
        TestWindowHost main;
        showHost(main);
        open_konferenz_window(main, *konferenz);
        Tavi_Konferenz* w = konferenz_window("WEBCAM 1");
        QVERIFY(w);
        w->ipBox(0)->setText("192.168.7.20:8080");
        QVERIFY(w->applyButton()->isEnabled());
        w->ipBox(1)->setText("ftp://10.0.0.9");
        w->applyButton()->click();
        // One box for both addresses; both stored as typed.
        QCOMPARE(answers->asked().size(), 1);
        QCOMPARE(answers->asked()[0].text, languages().text(35));
        QCOMPARE(answers->asked()[0].icon, MsgIcon::Warning);
        QCOMPARE(get_setting(kSection, "mvar_url_Meine", "<none>"),
                 QStringLiteral("192.168.7.20:8080"));
        QCOMPARE(get_setting(kSection, "mvar_url_Teilnehmer", "<none>"),
                 QStringLiteral("ftp://10.0.0.9"));
        QVERIFY(!w->applyButton()->isEnabled()); // loaded again
        QVERIFY(has_line(status_log(), "Tavi", "speichere Konferenzkonfiguration..."));
        // The page does not link what is no stream address.
        const QByteArray page = read_all(konferenz->zielpfad_datei());
        // The ftp address fails is_stream_url, so the page holds about:blank in its href instead
        // of a link.
        QVERIFY(!page.contains("ftp://"));
        QVERIFY(page.contains("href=\"about:blank\""));

        answers->clearAsked();
        // An upper-case scheme passes and an empty partner address raises no warning. OK stores
        // both values and hides the window.
        w->ipBox(0)->setText("HTTP://192.168.7.20:8080");
        w->ipBox(1)->setText("");
        w->okButton()->click();
        QVERIFY(answers->asked().isEmpty());
        QVERIFY(!child_window_visible(w));
        QCOMPARE(konferenz->url_Meine(), QStringLiteral("HTTP://192.168.7.20:8080"));
        QCOMPARE(konferenz->url_Teilnehmer(), QString());
    }

    // Cancel hides the window and changes neither the object nor the stored setting.
    void cancelKeepsTheStoredValues() {
        TestWindowHost main;
        showHost(main);
        open_konferenz_window(main, *konferenz);
        Tavi_Konferenz* w = konferenz_window("WEBCAM 1");
        w->ipBox(1)->setText("http://anders:1");
        w->cancelButton()->click();
        QVERIFY(!child_window_visible(w));
        QCOMPARE(konferenz->url_Teilnehmer(), QStringLiteral("http://10.0.0.9:8081"));
        QCOMPARE(get_setting(kSection, "mvar_url_Teilnehmer", "<none>"),
                 QStringLiteral("http://10.0.0.9:8081"));
    }

    void getIpAndRefresh() {
        TestWindowHost main;
        showHost(main);
        open_konferenz_window(main, *konferenz);
        Tavi_Konferenz* w = konferenz_window("WEBCAM 1");
        feed_network({"10.1.2.3", "84.12.34.56"}, false);
        encoder->setPort(9090);
        w->ipButton()->click();
        QCOMPARE(w->ipBox(0)->text(), QStringLiteral("http://84.12.34.56:9090"));
        QVERIFY(w->applyButton()->isEnabled());
        QCOMPARE(konferenz->url_Meine(), QStringLiteral("http://192.168.7.20:8080")); // not yet

        // Refresh writes the page of the object's values and the online state anew.
        konferenz->set_url_Teilnehmer("http://neu.example.org:8085");
        // Refresh writes the page from the object's values, not from the boxes, so the partner
        // address set directly on the object appears.
        w->refreshButton()->click();
        QVERIFY(read_all(konferenz->zielpfad_datei()).contains("http://neu.example.org:8085"));
        QTRY_VERIFY_WITH_TIMEOUT(w->browser()->loadDone(), 20000);
        QVERIFY(page_text(w->browser()->page()).contains("http://neu.example.org:8085"));
        // The network was fed as offline above, and Refresh reads the online state anew.
        QCOMPARE(w->onlineField()->Text(), QStringLiteral("OFFLINE"));
        // Return presses Refresh.
        konferenz->set_url_Teilnehmer("http://enter.example.org:1");
        // Key events reach the window only while its host is active. Focus sits on the tab
        // control, not on a button, so Return goes to the default button.
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        w->tabs()->setFocus();
        QTest::keyClick(w->tabs(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(w->browser()->loadDone(), 20000);
        QVERIFY(page_text(w->browser()->page()).contains("http://enter.example.org:1"));
    }

    // The mail program receives --utf8, --subject, --body, --attach with the page path, and the
    // recipient placeholder last. The body joins its text and both addresses with CR LF pairs.
    void mailButtonHandsThePageToTheMailProgram() {
        TestWindowHost main;
        showHost(main);
        open_konferenz_window(main, *konferenz);
        Tavi_Konferenz* w = konferenz_window("WEBCAM 1");
        const QString out = env->root() + "/mail-args";
        set_mail_program(stand_in(env->root(), "mailer", out));
        w->mailButton()->click();
        const QString crlf = "\r\n";
        const QString body = "Anbei die Webseite mit den Konferenzinfos.(siehe auch Anhang) " +
                             crlf + crlf + crlf + "Meine Streamadresse: http://192.168.7.20:8080" +
                             crlf + crlf + "Teilnehmer Streamadresse: http://10.0.0.9:8081" + crlf +
                             crlf;
        const QStringList expected{
            "--utf8", "--subject", "Tavicam Tavi Konferenzsite", "--body",
            body,     "--attach",  konferenz->zielpfad_datei(),  kMailRecipientPlaceholder};
        // stand_in writes one argument per line, so the joined list plus a final newline is
        // exactly what the file must hold.
        QCOMPARE(QString::fromUtf8(read_all(out)), expected.join('\n') + '\n');
        QVERIFY(QFile::exists(konferenz->zielpfad_datei()));

        // A mail program that fails: an Error line, the window goes on.
        set_mail_program(stand_in(env->root(), "mailer3", out, 3));
        w->mailButton()->click();
        // Exit code 3 logs an error under "Mapi32" and leaves the window open.
        QVERIFY(!log_lines(error_log(), "Mapi32").isEmpty());
        QVERIFY(child_window_visible(w));
    }

    // The page path goes to the shell opener. A failing opener raises a message that starts with
    // language text 86 and ends with the path.
    void browserButtonOpensThePage() {
        TestWindowHost main;
        showHost(main);
        open_konferenz_window(main, *konferenz);
        Tavi_Konferenz* w = konferenz_window("WEBCAM 1");
        const QString out = env->root() + "/opened";
        set_shell_opener(stand_in(env->root(), "opener", out));
        w->browserButton()->click();
        // Polled, since the file exists only once the script has run.
        QTRY_COMPARE(QString::fromUtf8(read_all(out)), konferenz->zielpfad_datei() + "\n");
        QVERIFY(answers->asked().isEmpty());

        set_shell_opener(stand_in(env->root(), "noopener", out, 3));
        w->browserButton()->click();
        QTRY_COMPARE(answers->asked().size(), 1);
        QVERIFY(answers->asked()[0].text.startsWith(languages().text(86)));
        QVERIFY(answers->asked()[0].text.endsWith(konferenz->zielpfad_datei()));
    }

    // The partner's stream opens through a playlist in programDir/Temp rather than by its address.
    // An ordinary web page opens as it is. file: and about:blank links are logged as not followed,
    // and the view stays on the page.
    void streamLinksOpenInTheMediaPlayer() {
        TestWindowHost main;
        showHost(main);
        open_konferenz_window(main, *konferenz);
        Tavi_Konferenz* w = konferenz_window("WEBCAM 1");
        const QString out = env->root() + "/opened";
        set_shell_opener(stand_in(env->root(), "opener", out));

        QTRY_VERIFY_WITH_TIMEOUT(w->browser()->loadDone(), 20000);
        QWebEngineView* view = w->browser()->view();
        const QUrl page = QUrl::fromLocalFile(konferenz->zielpfad_datei());

        // The partner's stream (its link in the page): a playlist with its address goes to
        // the desktop.
        QVERIFY(click_link(view, "http://10.0.0.9:8081"));
        const QString playlist = env->programDir() + "/Temp/Konferenz_WEBCAM_1_2.m3u";
        QTRY_COMPARE(QString::fromUtf8(read_all(out)), playlist + "\n");
        QCOMPARE(read_all(playlist), QByteArray("#EXTM3U\nhttp://10.0.0.9:8081\n"));
        QFile::remove(out);

        // An ordinary web page opens as it is; other links do nothing. The view stays on
        // the page.
        QVERIFY(click_link(view, "https://www.videolan.org/"));
        QTRY_COMPARE(QString::fromUtf8(read_all(out)),
                     QStringLiteral("https://www.videolan.org/\n"));
        QFile::remove(out);
        for (const char* link : {"file:///etc/passwd", "about:blank"}) {
            QVERIFY(click_link(view, QString::fromLatin1(link)));
            QTRY_VERIFY_WITH_TIMEOUT(has_line(debug_log(), "Konferenz WEBCAM 1",
                                              QStringLiteral("link not followed: ") + link),
                                     10000);
            // Still (or again, after about:blank) on the page.
            QTRY_COMPARE_WITH_TIMEOUT(w->browser()->url(), page, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(page_text(w->browser()->page()).contains("REMOTE"), 10000);
        }
        // A short pause, so that a late opener call would have had time to create the file.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(out));

        // No media player: a warning naming the stream.
        set_shell_opener(stand_in(env->root(), "noplayer", out, 3));
        // The own stream with a failing opener: the message starts with language text 95 and ends
        // with the address, and an error is logged under the window's browser.
        QVERIFY(click_link(view, "http://192.168.7.20:8080"));
        QTRY_COMPARE(answers->asked().size(), 1);
        QVERIFY(answers->asked()[0].text.startsWith(languages().text(95)));
        QVERIFY(answers->asked()[0].text.endsWith("http://192.168.7.20:8080"));
        QVERIFY(!log_lines(error_log(), "Konferenz WEBCAM 1 / WebBrowser1").isEmpty());
    }

    // Cancel in the file dialog, and a folder that does not exist, leave the boxes and Apply as
    // they were; a chosen file and an existing folder fill them. Applying stores both and writes
    // Konferenz_WEBCAM_1.htm, taking the extension from the new template. CR LF is added after the
    // template's single line.
    void browseButtonsChooseTemplateAndFolder() {
        TestWindowHost main;
        showHost(main);
        open_konferenz_window(main, *konferenz);
        Tavi_Konferenz* w = konferenz_window("WEBCAM 1");
        const QString other = env->root() + "/seite.htm";
        write_all(other, "<p>%%webcamname%%</p>");
        answers->addAnswer("cancel");
        w->browseButton(0)->click();
        QCOMPARE(w->pathBox(0)->text(), konferenz->Vorlage());
        QVERIFY(!w->applyButton()->isEnabled());
        answers->addAnswer(other);
        w->browseButton(0)->click();
        QCOMPARE(w->pathBox(0)->text(), other);
        QVERIFY(w->applyButton()->isEnabled());

        answers->addAnswer(env->root() + "/fehlt");
        w->browseButton(1)->click();
        QCOMPARE(w->pathBox(1)->text(), konferenz->Zielpfad());
        answers->addAnswer(env->root());
        w->browseButton(1)->click();
        QCOMPARE(w->pathBox(1)->text(), env->root());

        w->applyButton()->click();
        QCOMPARE(konferenz->Vorlage(), other);
        QCOMPARE(konferenz->Zielpfad(), env->root());
        QCOMPARE(w->pageNameLabel()->text(), QStringLiteral("Konferenz_WEBCAM_1.htm"));
        QCOMPARE(read_all(env->root() + "/Konferenz_WEBCAM_1.htm"),
                 QByteArray("<p>WEBCAM 1</p>\r\n"));
        QVERIFY(has_line(debug_log(), "Tavi_Konferenz", "Start Durchsuchen_Click 1"));
        QVERIFY(has_line(debug_log(), "Tavi_Konferenz", "Ende Durchsuchen_Click 1"));
    }

    void translatedInEnglish() {
        // load_language reads the language from this setting, so the languages are reset and
        // loaded again before the window opens.
        save_setting("Languages", "Sprache", "English"); // picked up by the next load
        languages().reset();
        languages().load_language();
        TestWindowHost main;
        showHost(main);
        open_konferenz_window(main, *konferenz);
        Tavi_Konferenz* w = konferenz_window("WEBCAM 1");
        QCOMPARE(w->windowTitle(), QStringLiteral("Conference WEBCAM 1"));
        QCOMPARE(w->tabs()->tabText(0), QStringLiteral("Conference call"));
        QCOMPARE(w->tabs()->tabText(1), QStringLiteral("Configuration"));
        QCOMPARE(w->tabs()->tabText(2), QStringLiteral("Paths"));
        QCOMPARE(w->mailButton()->text(), QStringLiteral("Send as e-mail"));
        QCOMPARE(w->onlineField()->Caption(), QStringLiteral("Online status:"));
        QCOMPARE(w->applyButton()->text(), QStringLiteral("Apply"));
    }

    void screenshot() {
        // For looking at the window: TAVI_SCREENSHOTS=<folder> saves it there.
        const QString folder = qEnvironmentVariable("TAVI_SCREENSHOTS");
        if (folder.isEmpty()) QSKIP("TAVI_SCREENSHOTS not set");
        Tavi_Konferenz w;
        // Form_Load and init are called directly, without open_konferenz_window, so no
        // authorization check or host window is involved.
        w.Form_Load(nullptr);
        w.init(*konferenz);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY_WITH_TIMEOUT(w.browser()->loadDone(), 20000);
        QTest::qWait(400); // the offscreen browser paints a moment after loading
        for (int tab = 0; tab < 3; ++tab) {
            w.tabs()->setCurrentIndex(tab);
            QTest::qWait(50);
            QVERIFY(w.grab().save(folder + QStringLiteral("/konferenz-window-%1.png").arg(tab)));
        }
        // The page as generated, to look at in a browser.
        QFile::remove(folder + "/" + konferenz->Zieldatei());
        QVERIFY(QFile::copy(konferenz->zielpfad_datei(), folder + "/" + konferenz->Zieldatei()));
    }

private:
    // The webcam as the program runs it, in place of the fake.
    void startSampleWebcam() {
        // The fake registers itself under WEBCAM 1, so it is freed first and only the sample
        // webcam answers to that name.
        encoder.reset();
        QString why;
        webcam = start_sample_webcam(*env, QStringLiteral("WEBCAM 1"), &why);
        QVERIFY2(webcam, qPrintable(why));
    }

    static void showHost(TestWindowHost& main) {
        main.resize(1400, 1000);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
    }

    // Created in init and released in cleanup, in roughly the reverse order.
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<ScriptedDialogs> answers;
    std::unique_ptr<FakeEncoder> encoder;
    std::unique_ptr<Konferenz_Class> konferenz;
    // Set only by startSampleWebcam and null in every other test; cleanup stops it if it is
    // running.
    std::unique_ptr<Encoder_Class> webcam;
    // Created once in initTestCase and kept for the whole run; only its blocked list is cleared
    // per test.
    std::unique_ptr<LoopbackOnlyBrowser> loopbackOnly;
};

QTEST_MAIN(TaviKonferenzTest)
#include "tavi_konferenz_qtest.moc"
