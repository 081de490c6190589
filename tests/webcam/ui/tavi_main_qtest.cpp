/*
 * Drives the encoder's control window through an Encoder_Class whose settings pick the shipped
 * sample file as its source, so no camera is needed. Each test gets a fresh temporary program
 * folder, languages, scripted dialogs, a stubbed online probe and a window host from init. It then
 * builds the encoder. cleanup tears these down and resets every global hook a test may set. Tests
 * reach the window through open(), which shows it, or through window(), which only looks it up, so
 * a window made hidden can be told apart from one that was shown. check_layout recurses through
 * the frames to catch overlaps, controls that leave their container, and clipped text.
 */
#include "controls/ui/hintergrund.h"
#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_box.h"
#include "core/busy_pointer.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "network/netzwerk.h"
#include "platform/desktop.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"
#include "webcam/encoder_class.h"
#include "webcam/ui/encoder_windows.h"
#include "webcam/ui/tavi_main.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// kWebcam is the name given to the encoder in init, and kCaption is the title the window is
// expected to carry. kSection is the settings section the source values are written to; it is also
// the prefix of the encoder's error-log sources checked in stopBeforeTheFirstStart.
const QString kWebcam = QStringLiteral("WEBCAM 1");
const QString kCaption = QStringLiteral("Encoder WEBCAM 1");
const QString kSection = QStringLiteral("Encoder_Class WEBCAM 1");

// Turns the state colour record into a QColor, so a field's ForeColor can be compared with
// QCOMPARE.
QColor colour_of(const StateColour& c) {
    return QColor(c.red, c.green, c.blue);
}

// Builds a readable name for failure messages: the object name, followed by the control index when
// control_index returns one of 0 or more. The title strip, for example, gives "Menuleiste1".
QString name_of(const QWidget* w) {
    const int index = control_index(w);
    return w->objectName() + (index >= 0 ? QString::number(index) : QString());
}

// The controls a container shows (inner parts of the composite controls aside).
QList<QWidget*> shown_controls(QWidget* parent) {
    // Only direct children are collected, so controls nested in a frame are reached through the
    // recursion in check_layout. isVisibleTo judges visibility relative to the container, not the
    // screen.
    QList<QWidget*> out;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(parent) && !child->property(kInnerPartProperty).toBool())
            out << child;
    return out;
}

// Every control shown lies inside its container, apart from its siblings, and its text
// fits; the same for the controls inside the frames.
void check_layout(QWidget* container) {
    const QList<QWidget*> controls = shown_controls(container);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QWidget* c = controls[i];
        // The container's rect() and a direct child's geometry() are in the same coordinates, the
        // container's own.
        QVERIFY2(container->rect().contains(c->geometry()),
                 qPrintable(name_of(c) + " leaves " + name_of(container)));
        // Each pair is checked once, with j starting after i, so n controls give n*(n-1)/2
        // comparisons.
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            QVERIFY2(!c->geometry().intersects(controls[j]->geometry()),
                     qPrintable(name_of(c) + " overlaps " + name_of(controls[j])));
        const QString why = name_of(c) + " cuts its text off";
        if (auto* button = qobject_cast<QPushButton*>(c)) {
            // The text plus 8 pixels must fit, so a caption 80 pixels wide needs a button at least
            // 88 wide.
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 8 <= c->width(),
                     qPrintable(why));
        } else if (qobject_cast<QCheckBox*>(c) || qobject_cast<QLabel*>(c)) {
            // Labels and check boxes must get the full width they ask for and at least one line of
            // their font's height.
            QVERIFY2(c->sizeHint().width() <= c->width(), qPrintable(why));
            QVERIFY2(c->fontMetrics().height() <= c->height(), qPrintable(why));
        } else if (auto* field = qobject_cast<mycaptions*>(c)) {
            // For the composite field only its caption label is measured, against that label's own
            // width.
            QLabel* label = field->captionLabel();
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(why));
        } else if (auto* tip = qobject_cast<Tip*>(c)) {
            QLabel* label = tip->label();
            // heightForWidth gives the height the wrapped tip text needs at the label's current
            // width; that height must fit the label.
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(why));
        } else if (auto* frame = qobject_cast<Hintergrund*>(c)) {
            // The frame's caption label must leave at least 300 pixels of the frame's width free.
            // The frame's own children are then checked with the frame as their container.
            QVERIFY2(frame->captionLabel()->width() <= frame->width() - 300, qPrintable(why));
            check_layout(frame);
        }
    }
}

} // namespace

class TaviMainTest : public QObject {
    Q_OBJECT

private:
    // Each of these is rebuilt by init and released by cleanup for every test function.
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<TestWindowHost> host;
    std::unique_ptr<Encoder_Class> encoder;
    // Replies handed to the dialogs in order; asked() records every question put to them.
    ScriptedDialogs answers;

    // Only a lookup: it returns null while the encoder has no window yet, as
    // sourceStatesReachOnlyAnOpenedWindow checks.
    Tavi_Main* window() const { return encoder_control_window(*encoder); }

    // The encoder's control window, opened as the navigation bar opens it.
    Tavi_Main* open() {
        // Shows the window through the encoder, then returns the same lookup as window().
        encoder->Show_Encoder(false);
        return window();
    }

    // The expected inner size for a design height: the themed frame's height is added before the
    // conversion, and the width is always Tavi_Main::windowWidth(). With the frame set in
    // initTestCase, inner(4915) converts a height of 5015.
    static QSize inner(int heightWithoutAllowance) {
        return design_inner_size(Tavi_Main::windowWidth(),
                                 heightWithoutAllowance + themed_frame().height);
    }

private slots:
    // Set once for the whole run, so the allowance that inner() adds is the same in every test.
    void initTestCase() { themed_frame() = ThemedFrame{100, 100, true}; }

    void init() {
        env = std::make_unique<TempEnv>();
        // Both language files are installed because layoutOfBothForms switches between them.
        env->install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        env->install_shipped("Profile");
        env->install_shipped("Profile/VideoOnly");
        env->install_shipped("Templates", {"Sample.wmv"});
        QDir().mkpath(env->programDir() + "/Files"); // the working folder of the recordings
        // Resetting before loading makes each test begin with the language the fresh settings
        // give.
        languages().reset();
        languages().load_language();
        // clearAsked makes asked() count only this test's questions.
        answers.clearAsked();
        set_dialogs(&answers);
        start_logs_for_test();
        // Errors still reach the error log, which several tests read, but are not displayed.
        error_log().set_Show_Errors(false);
        // The probe always reports online, so the Internet field reads ONLINE unless a test
        // replaces it, as offlineInRed does.
        netzwerk().set_online_probe([] { return true; });
        // The file source: the shipped sample, on a port nothing uses.
        save_setting(kSection, "mvarEncode_Video", "0");
        save_setting(kSection, "mvarEncode_Datei", "1");
        save_setting(kSection, "mvarDateiDriver", env->programDir() + "/Templates/Sample.wmv");
        // A free port, so pulling from the encoder clashes with nothing else on the machine.
        save_setting(kSection, "mvarPull_Port", QString::number(media_test::freePort()));

        host = std::make_unique<TestWindowHost>();
        // The host is shown before the encoder windows are installed in it.
        host->resize(1100, 850);
        host->show();
        install_encoder_windows(*host);
        encoder = std::make_unique<Encoder_Class>();
        encoder->WebcamName = kWebcam;
        encoder->WebcamIndex = 1;
        encoder->Init_Encoder();
    }
    void cleanup() {
        // The encoder goes first, while the host and the installed encoder windows still exist.
        // The global hooks that tests replace are then reset.
        encoder.reset();
        uninstall_encoder_windows(*host);
        host.reset();
        set_shell_opener(QString());
        set_busy_pointer_handler({});
        set_dialogs(nullptr);
        languages().reset();
        env.reset();
    }

    void controlsOfTheDesign() {
        Tavi_Main* w = open();
        QVERIFY(w);
        QVERIFY(child_window_visible(w));
        QCOMPARE(w->objectName(), QStringLiteral("Tavi_Main"));
        QCOMPARE(w->tag(), kWebcam);
        QCOMPARE(w->windowTitle(), kCaption);
        QCOMPARE(w->titleStrip()->text(), kCaption);
        QCOMPARE(w->titleStrip()->objectName(), QStringLiteral("Menuleiste"));
        // The title strip carries control index 1 alongside its object name.
        QCOMPARE(control_index(w->titleStrip()), 1);
        QCOMPARE(w->videoField()->Caption(), QStringLiteral("VideoTreiber:"));
        QCOMPARE(w->audioField()->Caption(), QStringLiteral("AudioTreiber:"));
        QCOMPARE(w->profileField()->Caption(), QStringLiteral("Profil:"));
        const char* const status[] = {
            "Profil:", "Encoder:", "Datei:", "Video:", "Audio:", "Internet:"};
        // The six status fields are looked up by casting 0 to 5 to StatusField, matched in order
        // against the captions above.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(w->statusField(Tavi_Main::StatusField(i))->Caption(),
                     QString::fromLatin1(status[i]));
            // Every status field is locked: it only displays states.
            QVERIFY(w->statusField(Tavi_Main::StatusField(i))->Locked());
        }
        QCOMPARE(w->sessionCheck()->text(), QStringLiteral("Session in Datei aufzeichnen:"));
        QCOMPARE(w->autowachLabel()->text(),
                 QStringLiteral("automatischer Überwachungsmodus ist aktiv!"));
        QCOMPARE(w->sessionInfoFrame()->Caption(), QStringLiteral("Aufzeichnungsdatei"));
        QCOMPARE(w->playButton()->text(), QStringLiteral("Wiedergabe"));
        QCOMPARE(w->browseButton()->text(), QStringLiteral("Durchsuchen"));
        QCOMPARE(w->startButton()->text(), QStringLiteral("Start Encoder"));
        QCOMPARE(w->stopButton()->text(), QStringLiteral("Stop Encoder"));
        QCOMPARE(w->closeButton()->text(), QStringLiteral("OK"));
        QVERIFY(w->tipBox(0)->isOrdinaryTip() && w->tipBox(1)->isOrdinaryTip());

        // Filled from the encoder: the file source stands for both drivers.
        const QString sample = env->programDir() + "/Templates/Sample.wmv";
        QCOMPARE(w->videoField()->Text(), sample);
        QCOMPARE(w->audioField()->Text(), sample);
        // Both driver fields are enabled here although Encode_Video is 0 in init; compare
        // devicesWhenTheFileSourceIsOff.
        QVERIFY(w->videoField()->isEnabled() && w->audioField()->isEnabled());
        QCOMPARE(w->profileField()->Text(), encoder->Profile());
        QCOMPARE(w->statusField(Tavi_Main::Video)->Text(), QStringLiteral("OK"));
        QCOMPARE(w->statusField(Tavi_Main::Internet)->Text(), QStringLiteral("ONLINE"));
        QCOMPARE(w->statusField(Tavi_Main::Internet)->ForeColor(), colour_of(state_colour::kGood));

        // OK hides the window; it stays the encoder's window.
        w->closeButton()->click();
        // Closing through OK only hides the window: window() still returns the same object.
        QVERIFY(!child_window_visible(w));
        QCOMPARE(window(), w);
    }

    void devicesWhenTheFileSourceIsOff() {
        // With the file source off, the fields show the device drivers. Encode_Video stays 0 from
        // init, so only the audio field is enabled.
        encoder->setEncode_Datei(false);
        encoder->setVideoDriver("Kamera");
        encoder->setAudioDriver("Mikrofon");
        encoder->setEncode_Audio(true);
        Tavi_Main* w = open();
        QCOMPARE(w->videoField()->Text(), QStringLiteral("Kamera"));
        QCOMPARE(w->audioField()->Text(), QStringLiteral("Mikrofon"));
        QVERIFY(!w->videoField()->isEnabled()); // Encode_Video is off
        QVERIFY(w->audioField()->isEnabled());
    }

    // Each form of the window in each language: nothing overlaps, leaves its container or
    // cuts its text off.
    void layoutOfBothForms_data() {
        QTest::addColumn<QString>("language");
        // One row per shipped language file.
        QTest::newRow("Deutsch") << "Deutsch";
        QTest::newRow("English") << "English";
    }
    void layoutOfBothForms() {
        QFETCH(QString, language);
        // The language is saved and reloaded before open(), so the window is built in it.
        save_setting("Languages", "Sprache", language);
        languages().load_language();
        // Autowach on makes the hint part of the expanded form, and Session off makes the window
        // open collapsed.
        encoder->setAutowach(true); // the hint shows in the expanded form
        encoder->setSession(false);
        Tavi_Main* w = open();
        QCOMPARE(w->size(), inner(4915));
        QVERIFY(!w->expanded() && w->sessionInfoFrame()->isHidden());
        check_layout(w);
        // A failing QVERIFY inside check_layout returns only from that helper, so the test stops
        // here to avoid piling up follow-on failures.
        if (QTest::currentTestFailed()) return;

        // Clicking the recording box switches the window to its expanded form.
        w->sessionCheck()->click();
        QVERIFY(w->expanded());
        QCOMPARE(w->size(), inner(7050));
        QVERIFY(w->autowachLabel()->isVisibleTo(w));
        check_layout(w);
        if (QTest::currentTestFailed()) return;
        // The frame in the window area grew with the window.
        const auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QVERIFY(frame);
        // QTRY keeps processing events until the comparison holds, giving any pending resize time
        // to arrive.
        QTRY_COMPARE(w->size(), inner(7050));
        // The MDI frame is taller than the window it holds, so it grew along with it.
        QVERIFY(frame->height() > w->height());
        if (language == "English") {
            QCOMPARE(w->sessionCheck()->text(), QStringLiteral("Record the session to a file:"));
            QCOMPARE(w->statusField(Tavi_Main::Datei)->Caption(), QStringLiteral("File:"));
            QCOMPARE(w->tipBox(1)->Caption(),
                     QStringLiteral("Start the encoder to send video and audio."));
            // Even in English the title stays the webcam's caption.
            QCOMPARE(w->windowTitle(), kCaption); // the caption is the webcam's
        }
    }

    // Start unless RUNNING, Stop unless STOPPED, the recording box and name like Start,
    // Play and browse unless the file is being written; each state in its colour.
    void enabledStatesFollowTheShownStates_data() {
        QTest::addColumn<QString>("encoderState");
        QTest::addColumn<QString>("fileState");
        QTest::addColumn<bool>("start");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("file");
        // "-" in both fields is the state before the first start, when every button is enabled. In
        // the "error" row, ERROR is neither RUNNING nor STOPPED and READY is not RUNNING, so
        // everything is enabled again.
        QTest::newRow("before the first start") << "-"
                                                << "-" << true << true << true;
        QTest::newRow("running, recording") << "RUNNING"
                                            << "RUNNING" << false << true << false;
        QTest::newRow("running, not recording") << "RUNNING"
                                                << "NONE" << false << true << true;
        QTest::newRow("running, recording stopped") << "RUNNING"
                                                    << "STOPPED" << false << true << true;
        QTest::newRow("stopped") << "STOPPED"
                                 << "STOPPED" << true << false << true;
        QTest::newRow("error") << "ERROR"
                               << "READY" << true << true << true;
        QTest::newRow("surveillance file") << "STARTING"
                                           << "AUTO" << true << true << true;
    }
    void enabledStatesFollowTheShownStates() {
        QFETCH(QString, encoderState);
        QFETCH(QString, fileState);
        QFETCH(bool, start);
        QFETCH(bool, stop);
        QFETCH(bool, file);
        Tavi_Main* w = open();
        // The encoder state always gets kBad and the file state kTransition, so each field is
        // shown to take its own colour.
        const StateColour colour = state_colour::kBad;
        // The file state is set first. The encoder state set next refreshes the window with both
        // values.
        encoder->set_DateiState(fileState, state_colour::kTransition);
        encoder->set_EncoderState(encoderState, colour); // each loads the window
        QCOMPARE(w->statusField(Tavi_Main::Encoder)->Text(), encoderState);
        QCOMPARE(w->statusField(Tavi_Main::Encoder)->ForeColor(), colour_of(colour));
        QCOMPARE(w->statusField(Tavi_Main::Datei)->Text(), fileState);
        QCOMPARE(w->statusField(Tavi_Main::Datei)->ForeColor(),
                 colour_of(state_colour::kTransition));
        QCOMPARE(w->startButton()->isEnabled(), start);
        QCOMPARE(w->stopButton()->isEnabled(), stop);
        // The recording box and file name follow the Start button's state in every row.
        QCOMPARE(w->sessionCheck()->isEnabled(), start);
        QCOMPARE(w->localFilename()->isEnabled(), start);
        QCOMPARE(w->playButton()->isEnabled(), file);
        QCOMPARE(w->browseButton()->isEnabled(), file);
    }

    void offlineInRed() {
        // Replaced before open(), so the window's first refresh already sees the network as
        // offline.
        netzwerk().set_online_probe([] { return false; });
        Tavi_Main* w = open();
        QCOMPARE(w->statusField(Tavi_Main::Internet)->Text(), QStringLiteral("OFFLINE"));
        QCOMPARE(w->statusField(Tavi_Main::Internet)->ForeColor(), colour_of(state_colour::kBad));
    }

    // Set by the audio, video and profile states only once the window has its webcam.
    void sourceStatesReachOnlyAnOpenedWindow() {
        // Set while no window exists: no window is made for it.
        encoder->set_VideoState("INIT", state_colour::kTransition);
        QVERIFY(!window());
        // Setting the encoder state makes the window, but hidden and without the webcam in its
        // tag.
        encoder->set_EncoderState("STOPPED", state_colour::kNone); // always: makes it, hidden
        Tavi_Main* w = window();
        QVERIFY(w && !child_window_visible(w) && w->tag().isEmpty());
        // This update does not reach a window whose tag is empty, so the field still shows INIT
        // from when it was made.
        encoder->set_VideoState("OK", state_colour::kGood);
        QCOMPARE(w->statusField(Tavi_Main::Video)->Text(), QStringLiteral("INIT"));
        // open() returns the same object, and from then on source states reach it.
        QCOMPARE(open(), w);
        encoder->set_AudioState("SOURCE_START", state_colour::kGood);
        QCOMPARE(w->statusField(Tavi_Main::Audio)->Text(), QStringLiteral("SOURCE_START"));
    }

    void sessionCheckFillsAFreshNameAndExpands() {
        Tavi_Main* w = open();
        QVERIFY(!w->expanded());
        // The expected name is the encoder's AudioVideoPfad followed by "/Tavi_", fourteen digits
        // and ".wmv".
        const QRegularExpression name("^" + QRegularExpression::escape(encoder->AudioVideoPfad()) +
                                      "/Tavi_\\d{14}\\.wmv$");
        w->sessionCheck()->click();
        QVERIFY(encoder->Session());
        QCOMPARE(encoder->GetStates().DateiState, QStringLiteral("READY"));
        QCOMPARE(w->statusField(Tavi_Main::Datei)->Text(), QStringLiteral("READY"));
        QVERIFY2(name.match(w->localFilename()->text()).hasMatch(),
                 qPrintable(w->localFilename()->text()));
        QVERIFY(w->expanded());
        QVERIFY(w->sessionInfoFrame()->isVisibleTo(w));
        QCOMPARE(w->size(), inner(7050));
        // Autowach is off from init, so the hint stays hidden even though the window is expanded.
        QVERIFY(w->autowachLabel()->isHidden()); // Autowach is off
        // Handed to the encoder only by Start.
        QCOMPARE(encoder->AudioVideoFilename(), QString());

        // A second click reverses everything: state NONE, an empty name, the collapsed size.
        w->sessionCheck()->click();
        QVERIFY(!encoder->Session());
        QCOMPARE(encoder->GetStates().DateiState, QStringLiteral("NONE"));
        QCOMPARE(w->localFilename()->text(), QString());
        QVERIFY(!w->expanded());
        QVERIFY(w->sessionInfoFrame()->isHidden());
        QCOMPARE(w->size(), inner(4915));

        // In surveillance mode the hint shows while recording is on.
        encoder->setAutowach(true);
        encoder->setSession(false);
        w->sessionCheck()->click();
        QVERIFY(w->autowachLabel()->isVisibleTo(w));
        w->sessionCheck()->click();
        QVERIFY(w->autowachLabel()->isHidden());
    }

    // A maximised window keeps its size; the recording frame still comes and goes.
    void noResizeWhileMaximised() {
        Tavi_Main* w = open();
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        // Maximised through the MDI frame; its size is remembered to compare after expanding.
        frame->showMaximized();
        const QSize maximised = frame->size();
        w->sessionCheck()->click();
        QVERIFY(w->expanded() && w->sessionInfoFrame()->isVisibleTo(w));
        QCOMPARE(frame->size(), maximised);
        // Back in normal state, the window takes its collapsed design size again when recording is
        // switched off.
        frame->showNormal();
        w->sessionCheck()->click();
        QCOMPARE(w->size(), inner(4915));
    }

    void freshWindowWhileSessionIsOn() {
        // The name is set before Session, so the window that setSession makes shows it straight
        // away, still hidden.
        encoder->setAudioVideoFilename("/aufnahmen/Tavi_20240101120000.wmv");
        encoder->setSession(true); // shows the file state: the window is made for it
        Tavi_Main* w = window();
        QVERIFY(w);
        QVERIFY(!child_window_visible(w));
        QVERIFY(w->sessionCheck()->isChecked());
        QVERIFY(w->expanded());
        QCOMPARE(w->localFilename()->text(), QStringLiteral("/aufnahmen/Tavi_20240101120000.wmv"));
        QCOMPARE(encoder->GetStates().DateiState, QStringLiteral("READY"));

        // The encoder's own name for the archive goes into the box.
        Encoder_Class::windowQueries().controlFileName(*encoder, "/aufnahmen/anders.wmv");
        QCOMPARE(w->localFilename()->text(), QStringLiteral("/aufnahmen/anders.wmv"));
    }

    void closedWindowIsMadeAgain() {
        Tavi_Main* w = open();
        QPointer<Tavi_Main> first = w;
        // Cleared first, so only the lines from closing are compared.
        debug_log().clear_entries();
        qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
        QCOMPARE(log_lines(debug_log(), kCaption),
                 QStringList({"Start Form_Unload", "Ende Form_Unload"}));
        // QPointer turns null once the window object is destroyed; QTRY allows for a destruction
        // that happens during event processing.
        QTRY_VERIFY(!first);
        QVERIFY(!window());
        // Closing removes the sub-window from the area entirely, so open() has to build a new one.
        QCOMPARE(host->mdiArea()->subWindowList().size(), 0);

        debug_log().clear_entries();
        Tavi_Main* again = open();
        QVERIFY(again && child_window_visible(again));
        // Loaded as a new window (design caption until init), then given its webcam.
        const QStringList lines = log_lines(debug_log(), "Hauptsteuerung");
        QCOMPARE(lines.mid(0, 2), QStringList({"Start Form_Load", "Ende Form_Load"}));
        QVERIFY(log_lines(debug_log(), kCaption).contains("Start Laden"));
        QVERIFY(log_lines(debug_log(), kCaption).contains("Ende refresh_anzeige"));
        QCOMPARE(host->mdiArea()->subWindowList().size(), 1);
    }

    void playChecksTheFile() {
        Tavi_Main* w = open();
        const QString missing = env->root() + "/fehlt.wmv";
        w->localFilename()->setText(missing);
        // Editing the name to a missing file disables Play.
        QVERIFY(!w->playButton()->isEnabled()); // no such file
        // A refresh enables Play from the file state alone, without looking at the file.
        w->refresh_anzeige();
        QVERIFY(w->playButton()->isEnabled()); // the file state allows it
        error_log().clear_entries();
        // The click checks that the file exists, logs the German error under kCaption and disables
        // Play again.
        w->playButton()->click();
        QVERIFY(!w->playButton()->isEnabled());
        QCOMPARE(log_lines(error_log(), kCaption),
                 QStringList("File '" + missing +
                             "' kann nicht wiedergegeben werden, da es nicht existiert."));

        // Typing the name of an existing file enables Play, which hands it to the desktop.
        const QString recording = env->root() + "/aufnahme.wmv";
        write_all(recording, "ASF");
        const QString opened = env->root() + "/opened.txt";
        const QString opener = env->root() + "/opener.sh";
        // The opener script writes its first argument into opened.txt, so the test can read which
        // path Play passed to the desktop.
        write_all(opener, QString("#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + "'\n").toUtf8());
        // Owner-executable, so the opener can be run.
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        set_shell_opener(opener);
        w->localFilename()->clear();
        // Typed key by key. Play becomes enabled once the text names the existing file.
        QTest::keyClicks(w->localFilename(), recording);
        QVERIFY(w->playButton()->isEnabled());
        error_log().clear_entries();
        w->playButton()->click();
        // QTRY because the opener runs as a separate process and writes its file some time after
        // the click.
        QTRY_COMPARE(QString::fromUtf8(read_all(opened)), recording);
        QVERIFY(error_log().entries().isEmpty());
    }

    void browseTakesTheChosenFile() {
        Tavi_Main* w = open();
        w->localFilename()->setText("/alt/Tavi_1.wmv");
        debug_log().clear_entries();
        answers.addAnswer("/neu/gewaehlt.wmv");
        w->browseButton()->click();
        QCOMPARE(answers.asked().size(), 1);
        // Exactly one question was asked; it was an input and offered the current name as its
        // text.
        QVERIFY(answers.asked()[0].input);
        QCOMPARE(answers.asked()[0].text, QStringLiteral("/alt/Tavi_1.wmv")); // the start name
        QCOMPARE(w->localFilename()->text(), QStringLiteral("/neu/gewaehlt.wmv"));
        QCOMPARE(log_lines(debug_log(), kCaption),
                 QStringList({"Start Durchsuchen_Click ", "Ende Durchsuchen_Click "}));

        // Cancelled: the name stays, nothing but the start is logged, no Error line.
        debug_log().clear_entries();
        error_log().clear_entries();
        // "cancel" is the scripted reply for a cancelled choice.
        answers.addAnswer("cancel");
        w->browseButton()->click();
        QCOMPARE(w->localFilename()->text(), QStringLiteral("/neu/gewaehlt.wmv"));
        QCOMPARE(log_lines(debug_log(), kCaption), QStringList("Start Durchsuchen_Click "));
        QVERIFY(error_log().entries().isEmpty());
    }

    // Before the first start Stop is enabled too: it asks the encoder, which says why not.
    void stopBeforeTheFirstStart() {
        Tavi_Main* w = open();
        QVERIFY(w->stopButton()->isEnabled() && w->startButton()->isEnabled());
        error_log().clear_entries();
        // Stopping before any start yields exactly one error, from stoppe_Encoder, and both
        // buttons stay enabled.
        w->stopButton()->click();
        QCOMPARE(error_log().entries().size(), 1);
        QCOMPARE(error_log().entries()[0].source, kSection + " / stoppe_Encoder");
        QVERIFY(w->startButton()->isEnabled() && w->stopButton()->isEnabled());
    }

    void startAndStopTheSampleFile() {
        Tavi_Main* w = open();
        w->sessionCheck()->click(); // recording on, a fresh name
        const QString file = w->localFilename()->text();
        // Both buttons are off while the pointer shows the hourglass.
        QList<QPair<bool, bool>> whileBusy;
        // Records the button states each time the busy pointer is switched on.
        set_busy_pointer_handler([&](bool on) {
            if (on)
                whileBusy << qMakePair(w->startButton()->isEnabled(), w->stopButton()->isEnabled());
        });
        w->startButton()->click();
        QVERIFY(!whileBusy.isEmpty());
        // The first recorded pair shows both buttons disabled while busy.
        QCOMPARE(whileBusy.first(), qMakePair(false, false));
        // Start hands the box's name to the encoder; before that it stayed empty, as
        // sessionCheckFillsAFreshNameAndExpands shows.
        QCOMPARE(encoder->AudioVideoFilename(), file); // the name of the box was handed over
        // Up to 10 seconds, since the encoder really runs the sample file.
        QTRY_COMPARE_WITH_TIMEOUT(w->statusField(Tavi_Main::Encoder)->Text(),
                                  QStringLiteral("RUNNING"), 10000);
        QCOMPARE(w->statusField(Tavi_Main::Encoder)->ForeColor(), colour_of(state_colour::kGood));
        QTRY_COMPARE_WITH_TIMEOUT(w->statusField(Tavi_Main::Datei)->Text(),
                                  QStringLiteral("RUNNING"), 10000);
        QVERIFY(!w->startButton()->isEnabled());
        QVERIFY(w->stopButton()->isEnabled());
        QVERIFY(!w->sessionCheck()->isEnabled() && !w->localFilename()->isEnabled());
        QVERIFY(!w->playButton()->isEnabled() && !w->browseButton()->isEnabled());

        whileBusy.clear();
        w->stopButton()->click();
        QCOMPARE(whileBusy.first(), qMakePair(false, false));
        QTRY_COMPARE_WITH_TIMEOUT(w->statusField(Tavi_Main::Encoder)->Text(),
                                  QStringLiteral("STOPPED"), 10000);
        QVERIFY(w->startButton()->isEnabled());
        QVERIFY(!w->stopButton()->isEnabled());
        QVERIFY(w->sessionCheck()->isEnabled());
        // QTRY because Play depends on the file state, which may settle after the encoder reports
        // STOPPED.
        QTRY_VERIFY(w->playButton()->isEnabled());
        QVERIFY(QFileInfo(file).size() > 0); // the recording is there to be played
    }
};

QTEST_MAIN(TaviMainTest)
#include "tavi_main_qtest.moc"
