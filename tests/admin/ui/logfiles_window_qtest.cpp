/*
 * Qt tests for the log file configuration window, which has one tab page each for the Status,
 * Error and Debug logs and writes their settings back on OK or Apply. Tests set log properties,
 * call Form_Load to fill the pages, work the widgets, and then read the result through stored()
 * and the log objects. init installs both shipped language files, loads the default (German)
 * language, starts the logs and clears every log's entries, so the error log then holds only what
 * the window reported. cleanup drops the language, the dialogs and the TempEnv.
 */
#include "admin/ui/tavi_logfiles.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "core/ui/log_window.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

class LogfilesWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;
    ScriptedDialogs answers;

    // A click where the box or option draws its indicator.
    static void click(QAbstractButton* b) {
        // The point is 6 pixels from the left edge, halfway down the button.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }

    static QString stored(const char* log, const char* key) {
        // "none" is the default, so a key that was never written reads as "none".
        return get_setting(log, key, "none");
    }

    QStringList errorSources() const {
        // Collects the source of each error log entry; an empty list means the window reported no
        // error.
        QStringList sources;
        for (const LogEntry& e : error_log().entries())
            sources << e.source;
        return sources;
    }

private slots:
    // The frame is fixed once for all tests, so the window sizes and positions compare against the
    // same values.
    void initTestCase() { themed_frame() = ThemedFrame{100, 100, true}; }
    void init() {
        env = std::make_unique<TempEnv>();
        answers.clearAsked();
        set_dialogs(&answers);
        env->install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        languages().reset();
        languages().load_language();
        init_logs();
        for (Log_Class* log : all_logs())
            log->clear_entries();
    }
    void cleanup() {
        languages().reset();
        set_dialogs(nullptr);
        env.reset();
    }

    void ladenShowsEveryLogOnItsPage() {
        const QString errorFile = env->root() + "/eigene/fehler.log";
        QDir().mkpath(env->root() + "/eigene");
        // A 1234-byte file lets the page's size field be checked.
        write_all(errorFile, QByteArray(1234, 'x'));
        error_log().set_Filename(errorFile);
        // With the limit switched off, the page must disable the byte field and its label but
        // still show the stored 5000.
        error_log().set_Begrenzung(false);
        error_log().set_BegrenzungBytes(5000);
        error_log().set_Delimiter(2);
        // This delimiter is outside the offered options, and the page shows option 0 ticked for
        // it.
        status_log().set_Delimiter(7); // behaves as tab
        status_log().set_Show_Errors(true);

        Tavi_Logfiles w;
        w.Form_Load(nullptr);
        // The expected size is the design size in twips, less fixed amounts, converted with
        // twips().
        QCOMPARE(w.size(), QSize(twips(7965 - 120), twips(5685 - 405)));
        QCOMPARE(w.titleLabel()->text(),
                 "Logfile " + languages().caption(LangCaption::T_LogConfig)); // German
        QCOMPARE(w.tabs()->count(), 3);

        const Tavi_Logfiles::Page& status = w.page(0);
        QVERIFY(status.Log_Checks->isChecked());
        QVERIFY(status.Begrenzung->isChecked());
        QVERIFY(status.Begrenzung_byte->isEnabled());
        // The Status page shows the default limit of 1000000 and the default path under the
        // program folder's logs folder.
        QCOMPARE(status.Begrenzung_byte->text(), QStringLiteral("1000000"));
        QVERIFY(status.Uncrititical_Show->isChecked());
        QVERIFY(status.delimiter[0]->isChecked());
        QCOMPARE(status.pfad->text(), env->programDir() + "/logs/Status_Logfile.log");

        const Tavi_Logfiles::Page& error = w.page(1);
        QCOMPARE(error.pfad->text(), errorFile);
        QCOMPARE(error.groesse->text(), QStringLiteral("1234"));
        QVERIFY(!error.Begrenzung->isChecked());
        QVERIFY(!error.Begrenzung_byte->isEnabled());
        QVERIFY(!error.bytesLabel->isEnabled());
        QCOMPARE(error.Begrenzung_byte->text(), QStringLiteral("5000"));
        QVERIFY(error.delimiter[2]->isChecked());

        const Tavi_Logfiles::Page& debug = w.page(2);
        QVERIFY(!debug.Log_Checks->isChecked()); // the Debug log is off by default
        QVERIFY(!debug.pfad->isEnabled());
        QVERIFY(!debug.Durchsuchen->isEnabled());
        QVERIFY(!debug.logfileLabel->isEnabled());
        // A log whose file does not exist shows size "0".
        QCOMPARE(debug.groesse->text(), QStringLiteral("0")); // no file yet
        // A freshly loaded window has no changes yet, so Apply starts disabled.
        QVERIFY(!w.applyButton()->isEnabled());
    }

    void untickingDebugAndOkSwitchesTheFileOff() {
        debug_log().set_mitloggen(true);
        LogWindow debugWindow(debug_log());
        QCOMPARE(debugWindow.statusText(1), QStringLiteral("Fileprotokoll aktiviert"));

        Tavi_Logfiles w;
        w.Form_Load(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.tabs()->setCurrentIndex(2);
        const Tavi_Logfiles::Page& debug = w.page(2);
        QVERIFY(debug.pfad->isEnabled());
        QVERIFY(!w.applyButton()->isEnabled());

        // Unticking disables the path, browse button and label and enables Apply, but nothing is
        // stored until OK.
        click(debug.Log_Checks);
        QVERIFY(!debug.Log_Checks->isChecked());
        QVERIFY(!debug.pfad->isEnabled());
        QVERIFY(!debug.Durchsuchen->isEnabled());
        QVERIFY(!debug.logfileLabel->isEnabled());
        QVERIFY(w.applyButton()->isEnabled());
        QCOMPARE(stored("Debug_Logfile", "mvar_mitloggen"), QStringLiteral("1")); // not yet

        QTest::mouseClick(w.okButton(), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(stored("Debug_Logfile", "mvar_mitloggen"), QStringLiteral("0"));
        QVERIFY(!debug_log().mitloggen());
        QCOMPARE(debugWindow.statusText(1), QStringLiteral("Fileprotokoll deaktiviert"));
        QCOMPARE(debugWindow.statusText(2), QString());
        // The other logs keep what they had.
        QCOMPARE(stored("Status_Logfile", "mvar_mitloggen"), QStringLiteral("1"));
        QCOMPARE(stored("Error_Logfile", "mvar_Delimiter"), QStringLiteral("0"));
    }

    void semicolonOnTheErrorPageIsStoredAsTwo() {
        Tavi_Logfiles w;
        w.Form_Load(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.tabs()->setCurrentIndex(1);
        // On the Error page, option 2 is the semicolon (see the English texts test).
        click(w.page(1).delimiter[2]);
        QVERIFY(w.page(1).delimiter[2]->isChecked());
        QVERIFY(w.applyButton()->isEnabled());

        // Apply stores and reloads: the option stays ticked, Apply is disabled again and the
        // window stays open.
        QTest::mouseClick(w.applyButton(), Qt::LeftButton); // store and reload
        QCOMPARE(stored("Error_Logfile", "mvar_Delimiter"), QStringLiteral("2"));
        QCOMPARE(error_log().Delimiter(), 2);
        QVERIFY(w.page(1).delimiter[2]->isChecked());
        QVERIFY(!w.applyButton()->isEnabled());
        QVERIFY(w.isVisible());

        // Cancel closes without storing.
        click(w.page(1).delimiter[1]);
        QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(stored("Error_Logfile", "mvar_Delimiter"), QStringLiteral("2"));
    }

    void loeschenDeletesTheFileAndShowsZero() {
        const QString file = error_log().Filename();
        write_all(file, QByteArray(100, 'x'));
        Tavi_Logfiles w;
        w.Form_Load(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.tabs()->setCurrentIndex(1);
        QCOMPARE(w.page(1).groesse->text(), QStringLiteral("100"));

        // Deleting removes the file and shows size 0, but leaves the log's file name as it was.
        QTest::mouseClick(w.page(1).loeschen, Qt::LeftButton);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(w.page(1).groesse->text(), QStringLiteral("0"));
        QCOMPARE(error_log().Filename(), file); // settings unchanged

        // The size field is set to 17 so the next delete visibly resets it. Deleting a file that
        // no longer exists still shows 0, reports no error and leaves Apply disabled.
        w.page(1).groesse->setText("17");
        QTest::mouseClick(w.page(1).loeschen, Qt::LeftButton); // the file is missing now
        QCOMPARE(w.page(1).groesse->text(), QStringLiteral("0"));
        QVERIFY(errorSources().isEmpty());
        QVERIFY(!w.applyButton()->isEnabled());
    }

    void durchsuchenTakesTheChosenFileAndCancelChangesNothing() {
        Tavi_Logfiles w;
        w.Form_Load(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString before = w.page(0).pfad->text();

        // The scripted "cancel" answer leaves the path as it was. asked() records that an input
        // dialog was shown and what text it started with.
        answers.addAnswer("cancel");
        QTest::mouseClick(w.page(0).Durchsuchen, Qt::LeftButton);
        QCOMPARE(answers.asked().size(), 1);
        QVERIFY(answers.asked().last().input);
        QCOMPARE(answers.asked().last().text, before); // the dialog starts at the path
        QCOMPARE(w.page(0).pfad->text(), before);
        QVERIFY(!w.applyButton()->isEnabled());
        QVERIFY(errorSources().isEmpty());

        const QString chosen = env->root() + "/anders/status.log";
        // The chosen path is taken as given; its folder is not created here.
        answers.addAnswer(chosen);
        QTest::mouseClick(w.page(0).Durchsuchen, Qt::LeftButton);
        QCOMPARE(w.page(0).pfad->text(), chosen);
        QVERIFY(w.applyButton()->isEnabled());
        QTest::mouseClick(w.okButton(), Qt::LeftButton);
        QCOMPARE(stored("Status_Logfile", "mvar_Filename"), chosen);
        QCOMPARE(status_log().Filename(), chosen);
    }

    void byteLimitMustBeANumberNotBelowTheMinimum() {
        Tavi_Logfiles w;
        w.Form_Load(nullptr);
        struct Case {
            const char* text;
            const char* stored; // nullptr: refused
        };
        // 0 or a few bytes would archive the file at every line.
        QCOMPARE(Log_Class::kMinBegrenzungBytes, 256);
        // The cases fit trimming, exponents and rounding half to even: 300.5 becomes 300 and 255.5
        // becomes 256. Values that round below 256 (12.5 becomes 12), negative values, text, an
        // empty field, values past the int range and trailing letters are refused.
        const Case cases[] = {
            {"2500", "2500"}, {" 4096 ", "4096"},      {"1e3", "1000"},          {"300.5", "300"},
            {"256", "256"},   {"255.5", "256"},        {"12.5", nullptr},        {"255", nullptr},
            {"0", nullptr},   {"-1", nullptr},         {"-2147483648", nullptr}, {"viele", nullptr},
            {"", nullptr},    {"3000000000", nullptr}, {"12abc", nullptr},
        };
        for (const Case& c : cases) {
            // Each case starts from 777, so a refused value can be seen to leave the log
            // unchanged. Clearing the entries makes the last entry belong to this case.
            status_log().set_BegrenzungBytes(777);
            error_log().clear_entries();
            w.page(0).Begrenzung_byte->setText(c.text);
            // speichern is called directly, without showing the window or pressing a button.
            w.speichern();
            if (c.stored) {
                QCOMPARE(stored("Status_Logfile", "mvar_BegrenzungBytes"),
                         QString::fromLatin1(c.stored));
                QVERIFY2(errorSources().isEmpty(), c.text);
            } else {
                QCOMPARE(status_log().BegrenzungBytes(), 777);
                QCOMPARE(errorSources(), QStringList{"Tavi_Logfiles / speichern"});
                // In the program's language (German here).
                const QString text = QString::fromLatin1(c.text);
                // The refusal text is one of messages 124, 125 and 126, each filled in with the
                // typed text, and 126 also with the minimum of 256.
                const QStringList told = {language_text(124, text), language_text(125, text),
                                          language_text(126, text, 256)};
                QVERIFY2(told.contains(error_log().entries().last().text), c.text);
                QVERIFY(told[0].endsWith(QStringLiteral("' ist keine Zahl.")));
            }
        }
    }

    void storingStopsAtTheLogWithABadLimit() {
        Tavi_Logfiles w;
        w.Form_Load(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.page(0).Begrenzung_byte->setText("2500");
        w.tabs()->setCurrentIndex(1);
        // Leaves the Error page's limit check box unticked.
        click(w.page(1).Begrenzung);        // untick: stored before the limit
        click(w.page(1).Uncrititical_Show); // untick: after the limit, not stored
        w.page(1).Begrenzung_byte->setText("viele");
        w.tabs()->setCurrentIndex(2);
        click(w.page(2).Log_Checks); // the following log is not stored at all

        // OK stores the logs in order, and the log's settings one after another: the Status limit
        // and the Error page's limit flag are written, while the bad limit, Show_Errors and the
        // whole Debug page are not.
        QTest::mouseClick(w.okButton(), Qt::LeftButton);
        QCOMPARE(stored("Status_Logfile", "mvar_BegrenzungBytes"), QStringLiteral("2500"));
        // "0" is written because the limit box was unticked before the bad value was met.
        QCOMPARE(stored("Error_Logfile", "mvar_Begrenzung"), QStringLiteral("0"));
        QCOMPARE(stored("Error_Logfile", "mvar_BegrenzungBytes"), QStringLiteral("none"));
        QCOMPARE(stored("Error_Logfile", "mvar_Show_Errors"), QStringLiteral("none"));
        // The Error log's own Show_Errors stays on.
        QVERIFY(error_log().Show_Errors());
        QCOMPARE(stored("Debug_Logfile", "mvar_mitloggen"), QStringLiteral("0"));
        QVERIFY(!debug_log().mitloggen());
        QCOMPARE(errorSources(), QStringList{"Tavi_Logfiles / speichern"});
        // The Error log shows its lines in a box: the failure is seen at once.
        QCOMPARE(answers.asked().size(), 1);
        // The box text starts with the log's section name and then the reporting source.
        QCOMPARE(answers.asked().last().icon, MsgIcon::Error);
        QVERIFY(
            answers.asked().last().text.startsWith("Error_Logfile / Tavi_Logfiles / speichern"));
    }

    void englishTextsAndTheTitle() {
        env->install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        save_setting("Languages", "Sprache", "English");
        languages().load_language();

        Tavi_Logfiles w;
        w.Form_Load(nullptr);
        QCOMPARE(w.titleLabel()->text(),
                 "Logfile " + languages().caption(LangCaption::T_LogConfig));
        // The window title comes from the loaded English file as well.
        QCOMPARE(w.windowTitle(), QStringLiteral("Logfile configuration"));
        QCOMPARE(w.page(2).Log_Checks->text(), QStringLiteral("Log debug messages"));
        QCOMPARE(w.page(1).Uncrititical_Show->text(),
                 QStringLiteral("Show non-critical error messages in a message box"));
        QCOMPARE(w.page(1).delimiter[2]->text(), QStringLiteral("Semicolon"));
        QCOMPARE(w.page(0).loeschen->text(), QStringLiteral("Delete log file"));
        QCOMPARE(w.cancelButton()->text(), QStringLiteral("Cancel"));
    }

    void menuOpensOneWindowThatReloadsWhenOpenedAgain() {
        TestWindowHost main;
        main.resize(1400, 1000);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // open_logfiles_window puts the window, named "Tavi_Logfiles", inside an MDI subwindow of
        // the host.
        open_logfiles_window(main);
        auto* w = main.findChild<Tavi_Logfiles*>("Tavi_Logfiles");
        QVERIFY(w);
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QVERIFY(frame && frame->isVisible());
        // Sizes are turned from pixels to twips by multiplying by 15. For the 1000-pixel-high
        // host, top is 7500 − designHeight/2 − 1500. left centres the design width in the host
        // width without the navigation bar.
        const int top = main.height() * 15 / 2 - Tavi_Logfiles::designHeight() / 2 - 1500;
        const int left =
            (main.width() * 15 - Tavi_Logfiles::designWidth() - main.navigationBarWidth() * 15) / 2;
        QCOMPARE(frame->pos(), QPoint(twips(left), twips(top)));

        w->page(0).Begrenzung_byte->setText("1");
        // Opening while the window is open does not reload it, so the typed "1" stays.
        open_logfiles_window(main); // already open: the edit stays
        QCOMPARE(w->page(0).Begrenzung_byte->text(), QStringLiteral("1"));
        QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
        QVERIFY(!frame->isVisible());
        // Opening after Cancel has hidden it shows the same single window again and reloads it
        // from the logs, so the default limit is back.
        open_logfiles_window(main); // opened again: loaded from the logs
        QCOMPARE(main.findChildren<Tavi_Logfiles*>().size(), 1);
        QVERIFY(frame->isVisible());
        QCOMPARE(w->page(0).Begrenzung_byte->text(), QStringLiteral("1000000"));
    }
};

QTEST_MAIN(LogfilesWindowTest)
#include "logfiles_window_qtest.moc"
