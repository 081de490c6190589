/*
 * Qt tests for the About window: its locked caption and value fields, the link labels that change
 * colour under the mouse and open their address through the desktop opener, the OK button, and the
 * English texts. init gives each test a fresh TempEnv, the scripted dialogs, no loaded language
 * and fresh logs. cleanup clears the opener, the language and the dialogs before it drops the
 * environment, so no test sees another test's opener or language.
 */
#include "admin/ui/tavi_about.h"
#include "controls/ui/mycaptions.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "platform/desktop.h"
#include "support/temp_env.h"
#include "version.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

class AboutWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;
    ScriptedDialogs answers;
    // The file path is set by fakeOpener and read by takeOpened.
    QString opened; // where the stand-in opener writes its argument

    // The desktop's opener replaced by a script that writes its argument to a file.
    void fakeOpener() {
        opened = env->root() + "/opened";
        const QString script = env->root() + "/opener";
        // The script writes to a ".part" file and then renames it, so takeOpened never reads a
        // file that is only half written.
        write_all(script,
                  QStringLiteral("#!/bin/sh\necho \"$1\" > '%1.part' && mv '%1.part' '%1'\n")
                      .arg(opened)
                      .toUtf8());
        // The owner execute bit is needed because set_shell_opener runs the script as a program.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        set_shell_opener(script);
    }
    QByteArray takeOpened() {
        // The opener runs as its own process, so the file is polled every 20 ms for up to 20
        // seconds. Removing it afterwards makes the next call wait for a fresh write.
        QDeadlineTimer deadline(20000);
        while (!QFile::exists(opened) && !deadline.hasExpired())
            QTest::qWait(20);
        const QByteArray text = read_all(opened).trimmed();
        QFile::remove(opened);
        return text;
    }

private slots:
    void init() {
        env = std::make_unique<TempEnv>();
        set_dialogs(&answers);
        languages().reset();
        init_logs();
    }
    void cleanup() {
        set_shell_opener("");
        languages().reset();
        set_dialogs(nullptr);
        env.reset();
    }

    void fieldsShowTheMakerAndTheVersion() {
        Tavi_About about;
        about.Form_Load();
        // No language is loaded (init resets it), so the expected captions are the German ones, in
        // field order.
        const char* captions[] = {"Firma", "Anschrift", "Email", "Website", "Version"};
        for (int i = 0; i < Tavi_About::kFields; ++i)
            QCOMPARE(about.field(i)->Caption(), QString::fromLatin1(captions[i]));
        // The version field is major.minor.revision from version.h, so it holds exactly two dots.
        QCOMPARE(about.field(4)->Text(), QStringLiteral("%1.%2.%3")
                                             .arg(tavi::kVersionMajor)
                                             .arg(tavi::kVersionMinor)
                                             .arg(tavi::kVersionRevision));
        QVERIFY(about.field(4)->Text().count('.') == 2);
        QCOMPARE(about.field(3)->Text(), Tavi_About::website().mid(7));
        for (int i = 0; i < Tavi_About::kFields; ++i)
            QVERIFY(about.field(i)->Locked());
    }

    void linksOpenTheirAddressAndLightUpUnderTheMouse() {
        fakeOpener();
        Tavi_About about;
        about.Form_Load();
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        auto colour = [](QLabel* l) { return l->palette().color(QPalette::WindowText); };
        for (int i = 0; i < Tavi_About::kLinks; ++i)
            QCOMPARE(colour(about.link(i)), Tavi_About::linkColour());

        // Enter on link 1 lights up only that link. A mouse move over the panel, outside the link,
        // returns it to the normal link colour.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(about.link(1), &enter);
        QCOMPARE(colour(about.link(1)), Tavi_About::hoverColour());
        QCOMPARE(colour(about.link(0)), Tavi_About::linkColour());
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(about.panel(), &move);
        QCOMPARE(colour(about.link(1)), Tavi_About::linkColour());

        // Link 1 opens its fixed address. The banner opens the same website() whose shortened form
        // the field shows.
        QTest::mouseClick(about.link(1), Qt::LeftButton);
        QCOMPARE(takeOpened(), QByteArray("http://www.videolan.org"));
        QTest::mouseClick(about.banner(), Qt::LeftButton);
        QCOMPARE(takeOpened(), Tavi_About::website().toUtf8());
    }

    void okCloses() {
        Tavi_About about;
        about.Form_Load();
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // Clicking OK hides the dialog and sets its result to Accepted.
        QTest::mouseClick(about.okButton(), Qt::LeftButton);
        QVERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    void englishCaptionsAndValues() {
        // The shipped language files must be installed before English is chosen and loaded, so the
        // captions, values and tooltip come from English.txt.
        env->install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        save_setting("Languages", "Sprache", "English");
        languages().load_language();
        Tavi_About about;
        about.Form_Load();
        QCOMPARE(about.field(0)->Caption(), QStringLiteral("Company"));
        QCOMPARE(about.field(0)->Text(), QStringLiteral("Tavi project"));
        QCOMPARE(about.field(1)->Text(), QStringLiteral("Open source, developed on Linux"));
        QCOMPARE(about.field(4)->Caption(), QStringLiteral("Version"));
        QCOMPARE(about.okButton()->toolTip(), QStringLiteral("Closes the window."));
    }
};

QTEST_MAIN(AboutWindowTest)
#include "about_window_qtest.moc"
