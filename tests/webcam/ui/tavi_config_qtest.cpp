/*
 * Qt Test suite that drives the webcam configuration window (Tavi_Config) against a real
 * Encoder_Class and Filter_Class built inside a temporary program directory. Before every test
 * function, init installs the shipped language, profile and template files, scripts the dialog
 * answers, and stores settings that make the shipped sample video a looping file source on a free
 * port; it then shows a host window and builds the filter and the encoder. cleanup tears these
 * down in the reverse order. The tests open the window through the encoder, change controls by
 * mouse clicks or setters, and then check control states, stored settings, encoder and filter
 * getters, and log lines. Two tests start the encoder and probe its stream, and one saves
 * screenshots when an environment variable names a folder.
 */
#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_box.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "filters/filter_class.h"
#include "filters/kit_store.h"
#include "network/netzwerk.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_push.h"
#include "webcam/encoder_sources.h"
#include "webcam/ui/aufzeichnungen_page.h"
#include "webcam/ui/encoder_windows.h"
#include "webcam/ui/internes_page.h"
#include "webcam/ui/overlay_page.h"
#include "webcam/ui/port_page.h"
#include "webcam/ui/profil_config.h"
#include "webcam/ui/profile_page.h"
#include "webcam/ui/quellen_page.h"
#include "webcam/ui/tavi_config.h"
#include "webcam/ui/tavi_config_windows.h"
#include "webcam/ui/treiber_config.h"
#include "webcam/ui/weiterleitung_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kWebcam = QStringLiteral("WEBCAM 1");
// Every save_setting and stored() call in the suite uses this section, which belongs to the
// encoder of the webcam named above.
const QString kSection = QStringLiteral("Encoder_Class WEBCAM 1");
// The title the window is expected to carry; it is also the source name of the window's debug and
// error log lines.
const QString kCaption = QStringLiteral("Konfiguration WEBCAM 1");
// The profile name that okReachesTheNextStart looks up in the profile list of family 0.
const QString kIsdn128 = QStringLiteral("Tavi-mpeg Liveübertragung - (ISDN 128 Kbit)");

// Screenshots of the windows go to this folder when it is set (docs/ of the repository).
void keep_screenshot(QWidget* w, const QString& name) {
    // The grab is checked even when no folder is set, so every call also verifies that the widget
    // renders; the file is written only when the folder variable is non-empty.
    const QString dir = qEnvironmentVariable("TAVI_SCREENSHOT_DIR");
    QVERIFY(!w->grab().isNull());
    if (!dir.isEmpty()) QVERIFY(w->grab().save(dir + u'/' + name));
}

} // namespace

// Fixture members are rebuilt for every test function by init and torn down by cleanup, so no test
// sees another test's encoder, settings or windows.
class TaviConfigTest : public QObject {
    Q_OBJECT

private:
    // Owns the temporary program directory; the language, profile and template files and the
    // sample path all live under it, so cleanup resets it last.
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<TestWindowHost> host;
    // The encoder keeps this filter as its partner through setPartners, so the filter is created
    // before the encoder and destroyed after it.
    std::unique_ptr<Filter_Class> filter;
    std::unique_ptr<Encoder_Class> encoder;
    // Installed with set_dialogs(&answers) in init; addAnswer queues a reply for the next dialog,
    // and asked() records what the window put to the user.
    ScriptedDialogs answers;

    // Points at the copy of Sample.wmv that init installs under Templates; init stores it as the
    // file source.
    QString sample() const { return env->programDir() + "/Templates/Sample.wmv"; }

    // The window is reached only through the encoder: Show_Konfiguration opens it and
    // encoder_config_window fetches it, which is why tests QVERIFY the pointer before use.
    Tavi_Config* open() {
        encoder->Show_Konfiguration();
        return encoder_config_window(*encoder);
    }

    // Builds the filter first, with the same webcam name and index as the encoder, and then hands
    // it to the encoder before Init_Encoder. Tests that change stored settings reset the encoder
    // and call this again, so the new encoder starts from those settings.
    void makeEncoder() {
        filter = std::make_unique<Filter_Class>();
        filter->WebcamName = kWebcam;
        filter->WebcamIndex = 1;
        filter->Init_FilterClass();
        encoder = std::make_unique<Encoder_Class>();
        encoder->WebcamName = kWebcam;
        encoder->WebcamIndex = 1;
        encoder->setPartners(filter.get(), nullptr);
        encoder->Init_Encoder();
    }

    static QString stored(const QString& key) {
        return get_setting(kSection, key, QStringLiteral("<none>"));
    }

private slots:
    // Runs once for the whole suite, unlike init, so the themed frame is shared by all tests.
    void initTestCase() { themed_frame() = ThemedFrame{100, 100, true}; }

    // Order matters: the temporary directory must exist before files are installed into it,
    // languages are loaded from those files, and the source settings are stored before makeEncoder
    // so that the new encoder reads them.
    void init() {
        env = std::make_unique<TempEnv>();
        env->install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        env->install_shipped("Profile");
        env->install_shipped("Profile/VideoOnly");
        env->install_shipped("Templates", {"Sample.wmv"});
        QDir().mkpath(env->programDir() + "/Files");
        languages().reset();
        languages().load_language();
        // A fresh ScriptedDialogs drops answers and questions left by the previous test before it
        // is installed again.
        answers = ScriptedDialogs();
        set_dialogs(&answers);
        start_logs_for_test();
        error_log().set_Show_Errors(false);
        // The network check is stubbed to report online in every test.
        netzwerk().set_online_probe([] { return true; });
        // The filter count is reset so that each test's first filter starts from the same state.
        Filter_Class::resetCountForTests();
        reset_kit_store();
        // The file source: the shipped sample, on a port nothing uses.
        save_setting(kSection, "mvarEncode_Video", "0");
        save_setting(kSection, "mvarEncode_Audio", "0");
        save_setting(kSection, "mvarEncode_Datei", "1");
        save_setting(kSection, "mvarEncode_Datei_Schleife", "1");
        save_setting(kSection, "mvarDateiDriver", sample());
        // A port no other process uses, so the streaming tests do not clash with a running
        // service.
        save_setting(kSection, "mvarPull_Port", QString::number(media_test::freePort()));

        // The host window is sized and shown before the encoder windows are installed into it.
        host = std::make_unique<TestWindowHost>();
        host->resize(1100, 850);
        host->show();
        install_encoder_windows(*host);
        makeEncoder();
    }
    // Teardown in reverse order of init: the encoder goes before the filter it points to, the
    // windows are uninstalled before their host is destroyed, and the dialog hook is cleared
    // before answers is replaced by the next init.
    void cleanup() {
        encoder.reset();
        filter.reset();
        uninstall_encoder_windows(*host);
        host.reset();
        set_dialogs(nullptr);
        reset_kit_store();
        languages().reset();
        env.reset();
    }

    // With the file-source settings from init, the window must show seven tabs, only the file box
    // checked, the device controls disabled and the stored port and profile. The apply button
    // stays disabled, so loading does not count as an edit.
    void opensLoadedWithTheStoredSettings() {
        Tavi_Config* w = open();
        QVERIFY(w);
        QVERIFY(child_window_visible(w));
        QCOMPARE(w->windowTitle(), kCaption);
        QCOMPARE(w->titleStrip()->text(), kCaption);
        QCOMPARE(w->tabs()->count(), 7);
        QVERIFY(w->quellen()->dateiCheck()->isChecked());
        QVERIFY(!w->quellen()->videoCheck()->isChecked() &&
                !w->quellen()->audioCheck()->isChecked());
        QCOMPARE(w->quellen()->dateiPfad()->text(), sample());
        QVERIFY(w->quellen()->loopCheck()->isChecked() && w->quellen()->loopCheck()->isEnabled());
        QVERIFY(!w->quellen()->videoSource()->isEnabled() &&
                !w->quellen()->audioSource()->isEnabled());
        QVERIFY(!w->quellen()->driverButton()->isEnabled() &&
                !w->quellen()->optimiseButton()->isEnabled());
        QVERIFY(w->profile()->editButton()->isEnabled());
        QVERIFY(!w->applyButton()->isEnabled());
        QCOMPARE(w->port()->portBox()->text(), QString::number(encoder->Pull_Port()));
        QCOMPARE(w->profile()->profileList()->currentText(), encoder->Profile());
        QVERIFY(!w->profile()->videoInfo(0)->Text().isEmpty());
        QVERIFY(w->aufzeichnungen()->freeSpace()->text().endsWith(QStringLiteral(" KBytes")));
        QVERIFY(has_line(status_log(), "Tavi", "lade Encoderkonfiguration..."));
        QVERIFY(has_line(debug_log(), kCaption, "Ende Laden"));
        // Refused while the encoder runs.
        w->close();
        QVERIFY(w->discarded());
    }

    // The source boxes: each click, from each starting state, with the controls each box
    // enables and the apply button.
    void sourceCheckInterplay_data() {
        // Each character is one box in the order video, audio, file; for example "110" means both
        // device boxes are checked and the file box is not.
        QTest::addColumn<QString>("stored"); // video, audio, file as "0"/"1"
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("expected");
        // A device box that changes disables the profile editor (the list no longer fits
        // the sources until they are saved); the file box alone leaves it.
        QTest::addColumn<bool>("editEnabled");
        // Each row is one click. For example, "110" with a click on "datei" expects "001":
        // checking the file box clears both device boxes, and the profile editor is disabled.
        const struct {
            const char* name;
            const char* stored;
            const char* clicked;
            const char* expected;
            bool edit;
        } rows[] = {
            {"file on from devices", "110", "datei", "001", false},
            {"video on from file", "001", "video", "100", false},
            {"audio on from file", "001", "audio", "010", false},
            {"audio on beside video", "100", "audio", "110", false},
            {"video off keeps audio", "110", "video", "010", false},
            {"file off leaves nothing", "001", "datei", "000", true},
        };
        // Rows are named so that a failure reports which starting state and click broke.
        for (const auto& r : rows)
            QTest::newRow(r.name) << QString(r.stored) << QString(r.clicked) << QString(r.expected)
                                  << r.edit;
    }
    // Stores the row's three flags and a ScreenCapture driver, then rebuilds the encoder so that
    // the window opens from exactly that state.
    void sourceCheckInterplay() {
        QFETCH(QString, stored);
        QFETCH(QString, clicked);
        QFETCH(QString, expected);
        QFETCH(bool, editEnabled);
        save_setting(kSection, "mvarEncode_Video", stored.mid(0, 1));
        save_setting(kSection, "mvarEncode_Audio", stored.mid(1, 1));
        save_setting(kSection, "mvarEncode_Datei", stored.mid(2, 1));
        save_setting(kSection, "mvarVideoDriver", "ScreenCapture");
        encoder.reset();
        makeEncoder();
        Tavi_Config* w = open();
        QVERIFY(w);
        // The loaded boxes are rendered in the same "0"/"1" form as the data column, so this
        // confirms that loading kept the stored combination before anything is clicked.
        QCOMPARE(QString("%1%2%3")
                     .arg(int(w->quellen()->videoCheck()->isChecked()))
                     .arg(int(w->quellen()->audioCheck()->isChecked()))
                     .arg(int(w->quellen()->dateiCheck()->isChecked())),
                 stored);
        QVERIFY(!w->applyButton()->isEnabled());
        QCheckBox* box = clicked == "video"   ? w->quellen()->videoCheck()
                         : clicked == "audio" ? w->quellen()->audioCheck()
                                              : w->quellen()->dateiCheck();
        // Clicks near the left edge at half height, where the box is drawn, so the click goes
        // through the widget as a user's click would.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        // The expected string is parsed the same way as the stored one: character 0 is video, 1 is
        // audio and 2 is file.
        const bool video = expected[0] == '1', audio = expected[1] == '1',
                   datei = expected[2] == '1';
        QCOMPARE(w->quellen()->videoCheck()->isChecked(), video);
        QCOMPARE(w->quellen()->audioCheck()->isChecked(), audio);
        QCOMPARE(w->quellen()->dateiCheck()->isChecked(), datei);
        // Each source control follows its own box: the video list with video, the audio list and
        // mixer with audio, and the path, browse button and loop box with file.
        QCOMPARE(w->quellen()->videoSource()->isEnabled(), video);
        QCOMPARE(w->quellen()->audioSource()->isEnabled(), audio);
        QCOMPARE(w->quellen()->mixerButton()->isEnabled(), audio);
        QCOMPARE(w->quellen()->dateiPfad()->isEnabled(), datei);
        QCOMPARE(w->quellen()->browseFile()->isEnabled(), datei);
        QCOMPARE(w->quellen()->loopCheck()->isEnabled(), datei);
        QCOMPARE(w->profile()->editButton()->isEnabled(), editEnabled);
        // Every row changes at least one box, so apply must be enabled after each click.
        QVERIFY(w->applyButton()->isEnabled());
    }

    // init leaves the file flag at "1"; with video and audio also stored as "1", the window must
    // show only the file source. Apply stays disabled because correcting the state on load is not
    // an edit.
    void storedFileSourceWinsOverStoredDevices() {
        save_setting(kSection, "mvarEncode_Video", "1");
        save_setting(kSection, "mvarEncode_Audio", "1");
        save_setting(kSection, "mvarVideoDriver", "ScreenCapture");
        encoder.reset();
        makeEncoder();
        Tavi_Config* w = open();
        QVERIFY(w->quellen()->dateiCheck()->isChecked());
        QVERIFY(!w->quellen()->videoCheck()->isChecked() &&
                !w->quellen()->audioCheck()->isChecked());
        QVERIFY(!w->quellen()->videoSource()->isEnabled() &&
                !w->quellen()->driverButton()->isEnabled());
        QVERIFY(w->quellen()->dateiPfad()->isEnabled());
        QVERIFY(!w->applyButton()->isEnabled());
    }

    // Stores TV input 2 and channel 5, then saves twice: once with the device unchanged and once
    // after switching the video source to ScreenCapture.
    void savingAnotherVideoDeviceResetsTheTvInput() {
        save_setting(kSection, "mvarTVInput", "2");
        save_setting(kSection, "mvarTVKanal", "5");
        encoder.reset();
        makeEncoder();
        Tavi_Config* w = open();
        // The same device: input and channel stay.
        QVERIFY(w->Speichern());
        QCOMPARE(encoder->TVInput(), qint16(2));
        QCOMPARE(encoder->TVKanal(), qint16(5));
        w->quellen()->videoCheck()->setChecked(true);
        w->quellen()->videoSource()->setCurrentIndex(
            w->quellen()->videoSource()->findText("ScreenCapture"));
        QVERIFY(w->Speichern());
        // After the device changes, the encoder reports input -1 and channel 0, and the -1 is also
        // written to the settings.
        QCOMPARE(encoder->TVInput(), qint16(-1));
        QCOMPARE(encoder->TVKanal(), qint16(0));
        QCOMPARE(stored("mvarTVInput"), QStringLiteral("-1"));
        QCOMPARE(encoder->VideoDriver(), QStringLiteral("ScreenCapture"));
    }

    // An edit on the push page enables Übernehmen like an edit on any other page, and
    // Übernehmen stores it and disables the button again.
    void editingThePushPageEnablesUebernehmen_data() {
        // One row for each kind of control on the push page: checkbox, two line edits and a spin
        // box.
        QTest::addColumn<QString>("edit");
        QTest::newRow("switched on") << "switch";
        QTest::newRow("address") << "address";
        QTest::newRow("stream key") << "key";
        QTest::newRow("bitrate") << "bitrate";
    }
    // Only the address row goes on to press apply; the other rows end once the button is enabled.
    void editingThePushPageEnablesUebernehmen() {
        QFETCH(QString, edit);
        Tavi_Config* w = open();
        QVERIFY(w);
        Weiterleitung_Page* page = w->weiterleitung();
        w->tabs()->setCurrentWidget(page);
        QVERIFY(!w->applyButton()->isEnabled());
        if (edit == "switch")
            page->enabledCheck()->click();
        else if (edit == "address")
            QTest::keyClicks(page->addressEdit(), QStringLiteral("rtmp://127.0.0.1/live"));
        else if (edit == "key")
            QTest::keyClicks(page->keyEdit(), QStringLiteral("k"));
        else
            page->bitrateSpin()->setValue(page->bitrateSpin()->value() + 100);
        QVERIFY(w->applyButton()->isEnabled());
        if (edit != "address") return;
        // Apply stores the typed address on the encoder's push object, disables the button again
        // and leaves the window open.
        QTest::mouseClick(w->applyButton(), Qt::LeftButton);
        QCOMPARE(encoder->push().address(), QStringLiteral("rtmp://127.0.0.1/live"));
        QVERIFY(!w->applyButton()->isEnabled());
        QVERIFY(child_window_visible(w));
    }

    // Changes one field that is saved before the port, an invalid port, and one field that is
    // saved after it, then presses OK. This shows that saving stops at the port.
    void nonNumericPortStopsSaving() {
        Tavi_Config* w = open();
        const qint32 port = encoder->Pull_Port();
        const QString folder = encoder->AudioVideoPfad();
        // The author description is on the internes page and is expected to be stored despite the
        // port error.
        w->internes()->descText(0)->setText(QStringLiteral("Jemand"));
        w->port()->portBox()->setText(QStringLiteral("80a"));
        w->aufzeichnungen()->fileSizeBox()->setText(QStringLiteral("4711"));
        QTest::mouseClick(w->okButton(), Qt::LeftButton);
        // The Error line in the program's language.
        QVERIFY(has_line(error_log(), kCaption + " / Speichern",
                         QStringLiteral("'80a' ist keine Portnummer von 1 bis 65535.")));
        // Earlier steps are stored, the port and later ones are not; the window stays.
        QCOMPARE(encoder->Desc_Author(), QStringLiteral("Jemand"));
        QCOMPARE(encoder->Pull_Port(), port);
        QVERIFY(encoder->FileSize() != 4711);
        QCOMPARE(encoder->AudioVideoPfad(), folder);
        QVERIFY(child_window_visible(w));
        QVERIFY(!has_line(debug_log(), kCaption, "Ende Speichern"));
        // A number that is no port (the stream server refuses 0) is refused the same way:
        // the stream keeps its port and the file says so.
        for (const char* text : {"0", "70000", "-1", "65536"}) {
            // Cleared on each round so that log_lines returns only this round's line, and the
            // comparison with a one-element list holds.
            error_log().clear_entries();
            w->port()->portBox()->setText(QString::fromLatin1(text));
            // Speichern reports the refusal through its result as well as the log.
            QVERIFY(!w->Speichern());
            QCOMPARE(encoder->Pull_Port(), port);
            QCOMPARE(stored("mvarPull_Port"), QString::number(port));
            QCOMPARE(log_lines(error_log(), kCaption + " / Speichern"),
                     QStringList{language_text(100, QString::fromLatin1(text))});
            QVERIFY(child_window_visible(w));
        }
        // The ends of the range are ports.
        for (const int p : {1, 65535}) {
            w->port()->portBox()->setText(QString::number(p));
            QVERIFY(w->Speichern());
            QCOMPARE(stored("mvarPull_Port"), QString::number(p));
        }
    }

    // Checking the surveillance box on an encoder that is not yet in surveillance mode fills in
    // suggested limits: file size 1000000, duration 86400 and count 7.
    void surveillanceBoxSuggestsLimits() {
        Tavi_Config* w = open();
        QVERIFY(!encoder->Autowach());
        QVERIFY(!w->aufzeichnungen()->surveillanceCount()->isEnabled());
        QTest::mouseClick(w->aufzeichnungen()->surveillanceCheck(), Qt::LeftButton, {},
                          QPoint(8, w->aufzeichnungen()->surveillanceCheck()->height() / 2));
        QCOMPARE(w->aufzeichnungen()->fileSizeBox()->text(), QStringLiteral("1000000"));
        QCOMPARE(w->aufzeichnungen()->fileDurationBox()->text(), QStringLiteral("86400"));
        QCOMPARE(w->aufzeichnungen()->surveillanceCount()->text(), QStringLiteral("7"));
        QVERIFY(w->aufzeichnungen()->surveillanceCount()->isEnabled() &&
                w->aufzeichnungen()->surveillanceLabel()->isEnabled());
        // An encoder already in surveillance mode keeps its values.
        QVERIFY(w->Speichern());
        w->aufzeichnungen()->fileSizeBox()->setText(QStringLiteral("500"));
        w->aufzeichnungen()->surveillanceCheck()->setChecked(false);
        QTest::mouseClick(w->aufzeichnungen()->surveillanceCheck(), Qt::LeftButton, {},
                          QPoint(8, w->aufzeichnungen()->surveillanceCheck()->height() / 2));
        QCOMPARE(w->aufzeichnungen()->fileSizeBox()->text(), QStringLiteral("500"));
    }

    // Deletes every tavi_wmv9*.prx file after the window has opened, so family 3 finds nothing
    // when it is clicked.
    void familyWithoutProfilesLeavesListAndFiguresEmpty() {
        Tavi_Config* w = open();
        QDir profiles(env->programDir() + "/Profile");
        for (const QString& f : profiles.entryList({"tavi_wmv9*.prx"}, QDir::Files))
            profiles.remove(f);
        QTest::mouseClick(w->profile()->family(3), Qt::LeftButton, {},
                          QPoint(8, w->profile()->family(3)->height() / 2));
        QCOMPARE(w->profile()->profileList()->count(), 0);
        QVERIFY(w->profile()->videoInfo(0)->Text().isEmpty());
        QVERIFY(w->profile()->totalBitrate()->Text().isEmpty());
        QTest::mouseClick(w->profile()->family(0), Qt::LeftButton, {},
                          QPoint(8, w->profile()->family(0)->height() / 2));
        // Going back to family 0 must list profiles again and select one, so the figures are
        // filled once more.
        QVERIFY(w->profile()->profileList()->count() > 0);
        QVERIFY(w->profile()->profileList()->currentIndex() >= 0);
        QVERIFY(!w->profile()->videoInfo(0)->Text().isEmpty());
    }

    // Family 3 explains its empty list with language text 132 each time it is chosen, but the
    // status log gets that reason only once per window, even across rounds and a language switch.
    void wmv9TellsWhyItHasNoProfilesAndLogsItOnce() {
        Tavi_Config* w = open();
        const auto click = [w](int family) {
            QTest::mouseClick(w->profile()->family(family), Qt::LeftButton, {},
                              QPoint(8, w->profile()->family(family)->height() / 2));
        };
        const QString german = languages().text(132);
        QVERIFY(german.contains(QStringLiteral("Windows Media Video 9")));
        // Two rounds of switching between family 3 and family 0 give the window a chance to log
        // the reason a second time.
        for (int round = 0; round < 2; ++round) {
            click(3);
            QCOMPARE(w->profile()->profileList()->count(), 0);
            QCOMPARE(w->profile()->profileCaption()->text(), german);
            click(0); // a family with profiles shows its profile's description again
            QVERIFY(w->profile()->profileList()->count() > 0);
            QVERIFY(w->profile()->profileCaption()->text() != german);
        }
        const QString line = QStringLiteral("Tavi-wmv9: ") + german;
        // Exactly one status line, although family 3 was chosen twice.
        QCOMPARE(log_lines(status_log(), kSection).count(line), 1);

        // In English the English text, and still no second Status line.
        save_setting("Languages", "Sprache", "English");
        languages().load_language();
        const QString english = languages().text(132);
        QVERIFY(english.contains(QStringLiteral("no free encoder")));
        click(3);
        QCOMPARE(w->profile()->profileCaption()->text(), english);
        QCOMPARE(log_lines(status_log(), kSection).filter(QStringLiteral("Tavi-wmv9")).size(), 1);

        // Another family that lists nothing says that its profiles are missing.
        QDir profiles(env->programDir() + "/Profile");
        // Removing the wmv8 files and calling Set_Profil_Directory(false) before the click makes
        // family 2 list nothing. Its caption is then text 133 instead of the family 3 reason.
        for (const QString& f : profiles.entryList({"tavi_wmv8*.prx"}, QDir::Files))
            profiles.remove(f);
        encoder->sources().Set_Profil_Directory(false);
        click(2);
        QCOMPARE(w->profile()->profileList()->count(), 0);
        QCOMPARE(w->profile()->profileCaption()->text(), languages().text(133));
        QVERIFY(!languages().text(133).isEmpty());
    }

    // For the None and ScreenCapture entries, the driver button is forced on and clicked, and no
    // dialog may be asked. A real device name while the video state is PREPARE must bring up
    // exactly one dialog, with text 16.
    void driverButtonSkipsPseudoDevicesAndWarnsWhilePrepared() {
        Tavi_Config* w = open();
        w->quellen()->videoCheck()->setChecked(true);
        for (const QString& device : {QStringLiteral("None"), QStringLiteral("ScreenCapture")}) {
            w->quellen()->videoSource()->setCurrentIndex(
                w->quellen()->videoSource()->findText(device));
            // The button is enabled by hand so that the click reaches the handler even for entries
            // where the window disables it.
            w->quellen()->driverButton()->setEnabled(true);
            QTest::mouseClick(w->quellen()->driverButton(), Qt::LeftButton);
            QVERIFY(answers.asked().isEmpty());
        }
        w->quellen()->videoSource()->addItem(QStringLiteral("Kamera X"));
        w->quellen()->videoSource()->setCurrentIndex(w->quellen()->videoSource()->count() - 1);
        encoder->set_VideoState(QStringLiteral("PREPARE"), state_colour::kTransition);
        QTest::mouseClick(w->quellen()->driverButton(), Qt::LeftButton);
        QCOMPARE(answers.asked().size(), 1);
        QCOMPARE(answers.asked().first().text, languages().text(16));
    }

    // With PATH pointing at an empty temporary folder, the mixer button must tell the user through
    // text 96 instead of opening anything.
    void mixerWithoutSoundSettingsProgramSaysSo() {
        Tavi_Config* w = open();
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", empty.path().toLocal8Bit());
        w->quellen()->audioCheck()->setChecked(true);
        QTest::mouseClick(w->quellen()->mixerButton(), Qt::LeftButton);
        // PATH is restored right after the click, before any check that could end the test, so
        // later tests see the original value.
        qputenv("PATH", path);
        QCOMPARE(answers.asked().size(), 1);
        QCOMPARE(answers.asked().first().text, languages().text(96));
        QVERIFY(!languages().text(96).isEmpty());
    }

    // The push page is the window's seventh tab, filled by Laden and written by Speichern
    // with the other pages.
    void pushPageIsLoadedAndSaved() {
        // The address is set on the encoder before the window opens, so the field shows what Laden
        // filled in.
        encoder->push().setAddress(QStringLiteral("rtmp://127.0.0.1/stored"));
        Tavi_Config* w = open();
        QCOMPARE(w->tabs()->count(), 7);
        // Index 6 is the seventh tab, after the six pages that screenshotsOfARunningWebcam walks
        // through.
        QCOMPARE(w->tabs()->widget(6), static_cast<QWidget*>(w->weiterleitung()));
        QCOMPARE(w->tabs()->tabText(6), QStringLiteral("Weiterleitung"));
        QCOMPARE(w->weiterleitung()->addressEdit()->text(),
                 QStringLiteral("rtmp://127.0.0.1/stored"));
        w->weiterleitung()->addressEdit()->setText(QStringLiteral("rtmp://127.0.0.1/live"));
        QVERIFY(w->Speichern());
        QCOMPARE(encoder->push().address(), QStringLiteral("rtmp://127.0.0.1/live"));
    }

    // The push page keeps its own texts inside the window, in both languages: its tip (the
    // window's sources tip has the same control name) and the bitrate's "as in the profile".
    void pushPageKeepsItsOwnTexts_data() {
        // One row for each shipped language file, with the tab title and the spin box's special
        // text expected in that language.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("profileText");
        QTest::newRow("Deutsch") << "Deutsch"
                                 << "Weiterleitung"
                                 << "wie im Profil";
        QTest::newRow("English") << "English"
                                 << "Restream"
                                 << "as in the profile";
    }
    void pushPageKeepsItsOwnTexts() {
        QFETCH(QString, language);
        QFETCH(QString, tab);
        QFETCH(QString, profileText);
        // The language is stored and reloaded before the window is opened, so the window is built
        // in that language.
        save_setting("Languages", "Sprache", language);
        languages().load_language();
        Tavi_Config* w = open();
        QVERIFY(w);
        QCOMPARE(w->tabs()->tabText(6), tab);
        // Both pages have a child named "Tipp"; searching each page separately shows that the push
        // page's tip text differs from the sources page's tip.
        auto* tip = w->weiterleitung()->findChild<Tip*>(QStringLiteral("Tipp"));
        QVERIFY(tip);
        QVERIFY2(tip->Caption().contains(QStringLiteral("H.264")), qPrintable(tip->Caption()));
        auto* sourcesTip = w->quellen()->findChild<Tip*>(QStringLiteral("Tipp"));
        QVERIFY(sourcesTip);
        QVERIFY(!sourcesTip->Caption().contains(QStringLiteral("H.264")));
        auto* bitrate = w->weiterleitung()->findChild<QSpinBox*>(QStringLiteral("txt_Bitrate"));
        QVERIFY(bitrate);
        // QSpinBox shows specialValueText instead of the number when the value equals its minimum.
        QCOMPARE(bitrate->specialValueText(), profileText);
    }

    // What OK stores reaches the stream at the next start: port, profile (its picture size
    // in the stream), recording folder, limits and the overlay.
    void okReachesTheNextStart() {
        // Sets port, profile, recording folder, limits and overlay, then presses OK, checks the
        // encoder and filter, rebuilds both from the settings, and starts the stream to see that
        // the new port and picture size are used.
        Tavi_Config* w = open();
        QVERIFY(w);
        const int port = media_test::freePort();
        const QString folder = env->programDir() + "/Aufnahmen";
        QDir().mkpath(folder);
        // Queued for the folder dialog that the browse button opens later; the folder box must
        // then show this path.
        answers.addAnswer(folder);

        // Index 1 is the profile page.
        w->tabs()->setCurrentIndex(1);
        QTest::mouseClick(w->profile()->family(0), Qt::LeftButton, {},
                          QPoint(8, w->profile()->family(0)->height() / 2));
        const int row = w->profile()->profileList()->findText(kIsdn128);
        QVERIFY2(row >= 0, "the mpeg ISDN 128 profile is listed for a file source");
        w->profile()->profileList()->setCurrentIndex(row);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
        // window's handler the way a user's choice would.
        emit w->profile()->profileList()->activated(row);
        // videoInfo(2) shows the picture size of the chosen profile; the same 192 by 144 is looked
        // for in the stream later.
        QCOMPARE(w->profile()->videoInfo(2)->Text(), QStringLiteral("192 x 144"));
        QVERIFY(w->applyButton()->isEnabled());
        w->port()->portBox()->setText(QString::number(port));
        QTest::mouseClick(w->aufzeichnungen()->browseFolder(), Qt::LeftButton);
        QCOMPARE(w->aufzeichnungen()->folderBox()->text(), folder);
        w->aufzeichnungen()->fileSizeBox()->setText(QStringLiteral("2048"));
        w->aufzeichnungen()->fileDurationBox()->setText(QStringLiteral("600"));
        w->overlay()->overlayCheck()->setChecked(true);
        // Clicks at (8, 8), near the top-left corner where the radio button's indicator is drawn.
        QTest::mouseClick(w->overlay()->overlayMode(0), Qt::LeftButton, {}, QPoint(8, 8));
        w->overlay()->overlayText()->setText(QStringLiteral("Hallo Welt"));
        w->overlay()->colourChoice(1)->setChecked(true);
        w->overlay()->positionChoice(2)->setChecked(true);
        // OK saves and closes the window; the missing visibility and the "Ende Speichern" line
        // show that the save ran to its end.
        QTest::mouseClick(w->okButton(), Qt::LeftButton);
        QVERIFY(!child_window_visible(w));
        QVERIFY(has_line(debug_log(), kCaption, "Ende Speichern"));

        QCOMPARE(encoder->Pull_Port(), port);
        QCOMPARE(encoder->Profile(), kIsdn128);
        QCOMPARE(encoder->AudioVideoPfad(), folder);
        QCOMPARE(encoder->FileSize(), 2048);
        QCOMPARE(encoder->FileDuration(), 600);
        QCOMPARE(encoder->ProfilDirIndex(), qint16(0));
        QVERIFY(filter->TOactiv());
        QCOMPARE(filter->TOfreeText(), QStringLiteral("Hallo Welt"));
        QCOMPARE(filter->TOMode(), qint16(0));
        // Colour choice 1 is expected to give these foreground and background values.
        QCOMPARE(filter->TOForeColor(), 0u);
        QCOMPARE(filter->TOBackColor(), 0xFFFFFFu);
        QVERIFY(!filter->TOtransparent());
        QCOMPARE(filter->TOPosition(), qint16(2));

        // A new program run reads the same, and the stream has the new profile's size.
        encoder.reset();
        filter.reset();
        Filter_Class::resetCountForTests();
        makeEncoder();
        QCOMPARE(encoder->Pull_Port(), port);
        QVERIFY(filter->TOactiv());
        encoder->starte_Encoder();
        // Waits up to 15 seconds for the encoder to run and then up to 20 seconds for the stream
        // to answer.
        QVERIFY(media_test::waitFor([&] { return encoder->IsRunning(); }, 15000));
        QStringList streams;
        QVERIFY2(media_test::waitFor(
                     [&] {
                         // probeStreams is polled until it returns at least one stream description
                         // from the HTTP address on the stored port.
                         streams = media_test::probeStreams(
                             QStringLiteral("http://127.0.0.1:%1/").arg(port));
                         return !streams.isEmpty();
                     },
                     20000),
                 "the stream answers on the new port");
        // Passes if any stream description ends with ",192,144", the picture size of the ISDN 128
        // profile; the failure message lists all descriptions.
        bool sized = false;
        for (const QString& s : streams)
            sized = sized || s.endsWith(QStringLiteral(",192,144"));
        QVERIFY2(sized, qPrintable(streams.join(u';')));

        // The windows of a running webcam, for the user guide.
        encoder->stoppe_Encoder();
    }

    // Starts the encoder first, then builds the windows directly, because opening through the
    // encoder is refused while it runs.
    void screenshotsOfARunningWebcam() {
        encoder->starte_Encoder();
        QVERIFY(media_test::waitFor([&] { return encoder->IsRunning(); }, 15000));
        // The configuration window is refused while running; its windows are shown as the
        // operator sees them before the start, filled from the same encoder.
        auto* w = new Tavi_Config(*encoder, host->hostWidget());
        host->addChildWindow(w);
        w->Form_Load(host.get());
        w->init();
        show_child_window(w);
        // Names for the first six tabs in tab order; the seventh, push tab is not captured.
        const char* const names[] = {"quellen", "profile",        "port",
                                     "overlay", "aufzeichnungen", "internes"};
        for (int i = 0; i < 6; ++i) {
            w->tabs()->setCurrentIndex(i);
            // Processing events after switching tabs lets the new page lay out and paint before it
            // is grabbed.
            QCoreApplication::processEvents();
            keep_screenshot(w, QStringLiteral("config-%1.png").arg(QString::fromLatin1(names[i])));
        }
        // The profile editor is opened on the encoder's current profile, and the driver window on
        // the default video device.
        Profil_Config editor(host.get());
        editor.Form_Load();
        editor.init(*encoder, encoder->Profile());
        editor.show();
        QCoreApplication::processEvents();
        keep_screenshot(&editor, QStringLiteral("profile-editor.png"));
        Treiber_Config driver(host.get());
        driver.Form_Load();
        driver.init(*encoder, QStringLiteral("Default_Video_Device"));
        driver.show();
        QCoreApplication::processEvents();
        keep_screenshot(&driver, QStringLiteral("driver-window.png"));
        // Stopped at the end so that cleanup destroys an encoder that no longer runs.
        encoder->stoppe_Encoder();
    }
};

// QTEST_MAIN supplies main. The class is declared in this .cpp with Q_OBJECT, so the generated
// .moc file is included at the end.
QTEST_MAIN(TaviConfigTest)
#include "tavi_config_qtest.moc"
