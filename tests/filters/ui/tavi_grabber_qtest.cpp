/*
 * Drives the grabber settings window through Qt Test against a Filter_Class and a Grabber_Class
 * made for "WEBCAM 1", in a temporary environment rebuilt for every test. init prepares languages,
 * scripted dialog answers, logs, the kit store and a snapshot folder, and stores that folder in
 * the section before any window exists. open() makes the objects first and then loads, initialises
 * and shows the window, while stored() reads a value back from the section. The tests cover how
 * seconds are shown in the boxes, which controls each switch enables, what speichern stores and
 * where it stops, the snapshot list, folder browsing, the manual snapshot trigger, the
 * authorization check and the layout. cleanup destroys the window and its host before the objects
 * and clears the global hooks.
 */
#include "controls/ui/hintergrund.h"
#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_box.h"
#include "core/authorization.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "filters/filter_class.h"
#include "filters/grabber_class.h"
#include "filters/kit_store.h"
#include "filters/ui/tavi_grabber.h"
#include "platform/media/jpeg_writer.h"
#include "support/log_lines.h"
#include "support/picture_file.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {
// The section the tests seed before open() and read back through stored().
const QString kSection = QStringLiteral("Init_FilterClass WEBCAM 1");
// The grabber kit key that the manual snapshot request is read from.
const QString kGrabber1 = QStringLiteral("SOFTWARE\\MontiVision\\GrabberWME1\\Settings");
} // namespace

class TaviGrabberTest : public QObject {
    Q_OBJECT

private slots:
    // Set once for the whole run, before any window is built.
    void initTestCase() { themed_frame() = ThemedFrame{100, 100, true}; }

    void init() {
        // A fresh temporary environment comes first, because the language files are installed into
        // it before the languages are loaded.
        env = std::make_unique<TempEnv>();
        env->install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        languages().reset();
        languages().load_language();
        answers = std::make_unique<ScriptedDialogs>();
        // Dialogs are scripted so that folder browsing answers from the queue instead of opening a
        // real dialog.
        set_dialogs(answers.get());
        start_logs_for_test();
        error_log().set_Show_Errors(false);
        // The count is reset so each test starts counting filters anew.
        Filter_Class::resetCountForTests();
        reset_kit_store();
        folder = env->root() + "/snaps";
        QDir().mkpath(folder);
        // The window lists snapshots from this folder. Tests that need pictures write them there
        // before open().
        save_setting(kSection, "mvarIGPfad", folder);
    }
    void cleanup() {
        // The window and the host go before the grabber and filter objects they were opened for.
        // The hooks are cleared before the environment is dropped.
        window.reset();
        host.reset();
        grabber.reset();
        filter.reset();
        set_authorization_check({});
        set_dialogs(nullptr);
        languages().reset();
        reset_kit_store();
        env.reset();
    }

    void intervalShownSplitAndStoredAsSeconds() {
        save_setting(kSection, "mvarIGMDactiv", "1");
        save_setting(kSection, "mvarIGactiv", "1");
        // 90061 seconds is 1 day, 1 hour, 1 minute and 1 second, so each of the four boxes shows
        // "1".
        save_setting(kSection, "mvarIGInterval", "90061");
        Tavi_Grabber& w = open();
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(w.intervalBox(i)->text(), QStringLiteral("1"));
            QVERIFY(w.intervalBox(i)->isEnabled());
        }
        const char* const typed[] = {"0", "0", "5", "0"};
        for (int i = 0; i < 4; ++i)
            w.intervalBox(i)->setText(QString::fromLatin1(typed[i]));
        // speichern joins 0, 0, 5, 0 into 300 seconds, gives that to the filter and stores it as
        // text.
        QVERIFY(w.speichern());
        QCOMPARE(filter->IGInterval(), 300);
        QCOMPARE(stored("mvarIGInterval"), QStringLiteral("300"));
        // Unticking the schedule disables the boxes.
        w.scheduleCheck()->click();
        QVERIFY(!w.intervalBox(0)->isEnabled());
        // Unticking the schedule counts as an unsaved change, so apply becomes available.
        QVERIFY(w.applyButton()->isEnabled());
    }

    void ageLimitInDays() {
        // The default of one second shows as 0 days, and saving stores 0.
        Tavi_Grabber& w = open();
        // The default age of one second rounds to 0 days.
        QCOMPARE(w.limitBox(1)->text(), QStringLiteral("0"));
        QVERIFY(w.limitOption(0)->isChecked());
        QVERIFY(!w.limitBox(1)->isEnabled());
        QVERIFY(w.speichern());
        QCOMPARE(stored("mvarIGDeleteInterval"), QStringLiteral("0"));

        // The grabber is switched on in the filter and the window reloaded, so the limit options
        // become usable.
        filter->setIGMDactiv(true);
        w.laden();
        w.limitOption(1)->click();
        QVERIFY(w.limitBox(1)->isEnabled());
        // The two limit options are exclusive: choosing option 1 enables its box and disables box
        // 0.
        QVERIFY(!w.limitBox(0)->isEnabled());
        w.limitBox(1)->setText("2");
        QVERIFY(w.speichern());
        // 2 days × 86400 = 172800 seconds, stored together with the chosen mode.
        QCOMPARE(stored("mvarIGDeleteInterval"), QStringLiteral("172800"));
        QCOMPARE(stored("mvarIGDeleteMode"), QStringLiteral("1"));
        w.laden();
        QCOMPARE(w.limitBox(1)->text(), QStringLiteral("2"));
        QVERIFY(w.limitOption(1)->isChecked());
    }

    void withTheGrabberOffTheSettingsTabsAndTheSnapshotAreDisabled() {
        Tavi_Grabber& w = open();
        QVERIFY(!w.grabberCheck()->isChecked());
        // Tab 0 stays usable so the grabber can be switched on. The other two tabs follow the
        // switch.
        QVERIFY(!w.tabs()->isTabEnabled(1));
        QVERIFY(!w.tabs()->isTabEnabled(2));
        QVERIFY(w.tabs()->isTabEnabled(0));
        QVERIFY(!w.snapshotButton()->isEnabled());
        // Nothing has changed yet, so apply is disabled.
        QVERIFY(!w.applyButton()->isEnabled());
        w.grabberCheck()->click();
        QVERIFY(w.tabs()->isTabEnabled(1));
        QVERIFY(w.tabs()->isTabEnabled(2));
        QVERIFY(w.snapshotButton()->isEnabled());
        QVERIFY(w.applyButton()->isEnabled());
        QTest::mouseClick(w.applyButton(), Qt::LeftButton); // saves and loads again
        QCOMPARE(stored("mvarIGMDactiv"), QStringLiteral("1"));
        // After apply saves and reloads, there is no pending change and apply is disabled again.
        QVERIFY(!w.applyButton()->isEnabled());
    }

    void motionControlsFollowTheirSwitch() {
        save_setting(kSection, "mvarIGMDactiv", "1");
        Tavi_Grabber& w = open();
        // With motion detection off, its controls are disabled even though the grabber is on.
        QVERIFY(!w.redCheck()->isEnabled());
        QVERIFY(!w.slider(1)->isEnabled());
        QVERIFY(!w.percentBox(1)->isEnabled());
        w.tabs()->setCurrentIndex(2);
        w.motionCheck()->click();
        QVERIFY(w.redCheck()->isEnabled());
        QVERIFY(w.slider(1)->isEnabled());
        QVERIFY(w.percentBox(1)->isEnabled());
        w.slider(1)->setValue(75);
        // Moving the slider writes its value into the matching percent box.
        QCOMPARE(w.percentBox(1)->text(), QStringLiteral("75"));
        QVERIFY(w.speichern());
        QCOMPARE(stored("mvarMDactiv"), QStringLiteral("1"));
        QCOMPARE(stored("mvarMDSens"), QStringLiteral("75"));
        // The kit has the new sensitivity at once.
        QCOMPARE(kit_value_text("SOFTWARE\\MontiVision\\MotionDetectionWME1\\Settings\\Regions\\0",
                                "MinimumNumberOfChangedPixelsInPercent")
                     .value_or("?"),
                 QStringLiteral("0.5"));
    }

    void aPercentBoxIsKeptWithinItsSlider() {
        save_setting(kSection, "mvarIGMDactiv", "1");
        Tavi_Grabber& w = open();
        w.tabs()->setCurrentIndex(1);
        const struct {
            const char* typed;
            int slider;
        } cases[] = {{"150", 100}, {"25", 25}, {"-7", 0}, {"33,4", 33}, {"viel", 33}};
        for (const auto& c : cases) {
            QLineEdit* box = w.percentBox(0);
            box->setFocus();
            box->setText(QString::fromLatin1(c.typed));
            // Emitting editingFinished stands for leaving the box.
            emit box->editingFinished(); // the box is left
            QCOMPARE(w.slider(0)->value(), c.slider);
            QCOMPARE(box->text(), QString::number(c.slider)); // shows what counts
        }
    }

    void theSnapshotsAreListedNewestFirstWithAPreview() {
        snapshotFiles(3);
        Tavi_Grabber& w = open();
        QTreeWidget* list = w.fileList();
        QCOMPARE(list->topLevelItemCount(), 3);
        // The file written last, whose name also carries the highest number, is the first row and
        // is selected with its preview loaded.
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Schedule_20240101000002.jpg"));
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
        QVERIFY(!w.preview()->pixmap().isNull());
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Files"));
    }

    void deletingRefreshesTheListAndSelectsItsLastRow() {
        snapshotFiles(3);
        Tavi_Grabber& w = open();
        QTreeWidget* list = w.fileList();
        list->clearSelection();
        // Rows are newest first (…02, …01, …00), so row 1 is the …01 file.
        list->topLevelItem(1)->setSelected(true);
        QTest::mouseClick(w.deleteButton(), Qt::LeftButton);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
        QVERIFY(!QFile::exists(folder + "/Schedule_20240101000001.jpg"));
        QCOMPARE(list->topLevelItemCount(), 2);
        // Two rows remain, and the selection moves to the last one, index 1.
        QCOMPARE(list->currentItem(), list->topLevelItem(1));
        QVERIFY(w.deleteButton()->isEnabled());
    }

    void speichernStopsAtABoxThatHoldsNoNumber() {
        save_setting(kSection, "mvarIGInterval", "300");
        Tavi_Grabber& w = open();
        w.grabberCheck()->setChecked(true);
        w.slider(0)->setValue(90);
        // The limit box holds no number while the interval box holds 7 minutes.
        w.limitBox(0)->setText("viele");
        w.intervalBox(2)->setText("7");
        QVERIFY(!w.speichern());
        QCOMPARE(log_lines(error_log(), w.windowTitle() + " / speichern").size(), 1);
        // Values saved before the bad box are stored. The interval, handled after it, keeps 300,
        // so speichern stops part-way and logs one error line.
        QCOMPARE(stored("mvarIGMDactiv"), QStringLiteral("1")); // before the box
        QCOMPARE(stored("mvarIGImageQuality"), QStringLiteral("90"));
        QCOMPARE(filter->IGInterval(), 300); // after it
    }

    void browsingTakesAnExistingFolderOnly() {
        save_setting(kSection, "mvarIGMDactiv", "1");
        Tavi_Grabber& w = open();
        const QString other = env->root() + "/andere";
        QDir().mkpath(other);
        // The first scripted answer is a folder that does not exist, so the box keeps its folder.
        answers->addAnswer(env->root() + "/gibt-es-nicht");
        QTest::mouseClick(w.browseButton(), Qt::LeftButton);
        QCOMPARE(w.folderBox()->text(), folder);
        answers->addAnswer(other);
        QTest::mouseClick(w.browseButton(), Qt::LeftButton);
        QCOMPARE(w.folderBox()->text(), other);
        QVERIFY(w.applyButton()->isEnabled());
        // The scripted "cancel" answer leaves the box as it was.
        answers->addAnswer("cancel");
        QTest::mouseClick(w.browseButton(), Qt::LeftButton);
        QCOMPARE(w.folderBox()->text(), other);
    }

    void theSnapshotButtonAsksTheGrabberForAManualSnapshot() {
        save_setting(kSection, "mvarIGMDactiv", "1");
        Tavi_Grabber& w = open();
        QTest::mouseClick(w.snapshotButton(), Qt::LeftButton);
        // The manual snapshot is requested through the grabber's kit key: a file name starting
        // "Manuell_" and Trigger "1".
        QVERIFY(kit_value_text(kGrabber1, "FileName").value_or("").startsWith("Manuell_"));
        QCOMPARE(kit_value_text(kGrabber1, "Trigger").value_or(""), QStringLiteral("1"));
        QVERIFY(w.snapshotButton()->isEnabled());
    }

    void openingAsksThePasswordOfNumberSix() {
        makeObjects();
        QList<int> asked;
        // The check records each number it is asked and refuses, so the window must not open.
        set_authorization_check([&](int n) {
            asked << n;
            return false;
        });
        host = std::make_unique<TestWindowHost>();
        host->show();
        show_grabber_window(*host, "WEBCAM 1");
        QCOMPARE(asked, QList<int>{6});
        QVERIFY(!host->findChild<Tavi_Grabber*>());
        // The status line is present even though opening was refused.
        QVERIFY(has_line(status_log(), "Grabber_Class WEBCAM 1", "Öffne Grabber ..."));
        set_authorization_check([](int) { return true; });
        show_grabber_window(*host, "WEBCAM 1");
        auto* w = host->findChild<Tavi_Grabber*>();
        QVERIFY(w);
        QVERIFY(child_window_visible(w));
        QCOMPARE(w->windowTitle(), QStringLiteral("Grabber WEBCAM 1"));
    }

    void englishTexts() {
        languages().reset();
        // The language setting is saved before loading, so the window is built with English texts.
        save_setting("Languages", "Sprache", "English");
        languages().load_language();
        Tavi_Grabber& w = open();
        QCOMPARE(w.tabs()->tabText(1), QStringLiteral("Configuration"));
        QCOMPARE(w.tabs()->tabText(2), QStringLiteral("Motion detector"));
        QCOMPARE(w.grabberCheck()->text(), QStringLiteral("Activate grabber"));
        QCOMPARE(w.targetCaption(0)->Caption(), QStringLiteral("Target file: "));
    }

    // Every control inside the window and inside its frame. With TAVI_SCREENSHOT set, the
    // window's three tabs are saved there as pictures (for the documentation), showing the
    // snapshots of the folder TAVI_SCREENSHOT_SNAPSHOTS when that is set.
    void layoutFitsItsDesign() {
        const QString snapshots = qEnvironmentVariable("TAVI_SCREENSHOT_SNAPSHOTS");
        if (snapshots.isEmpty())
            snapshotFiles(3);
        else
            save_setting(kSection, "mvarIGPfad", snapshots);
        save_setting(kSection, "mvarIGMDactiv", "1");
        save_setting(kSection, "mvarIGactiv", "1");
        save_setting(kSection, "mvarMDactiv", "1");
        Tavi_Grabber& w = open();
        // The window's size is compared with the design's measures converted from twips.
        QCOMPARE(w.size(), QSize(twips(8340 - 120), twips(8475 - 405)));
        for (int page = 0; page < w.tabs()->count(); ++page) {
            w.tabs()->setCurrentIndex(page);
            QWidget* pageWidget = w.tabs()->widget(page);
            QVERIFY(QRect(QPoint(0, 0), w.size()).contains(w.tabs()->geometry()));
            for (QWidget* child : pageWidget->findChildren<QWidget*>()) {
                // Controls without a parent, or marked as inner parts, are not checked.
                if (!child->parentWidget() || child->property("tavi_inner_part").toBool()) continue;
                // Only controls placed directly on the page or inside a Hintergrund frame must lie
                // within their parent.
                if (qobject_cast<Hintergrund*>(child->parentWidget()) ||
                    child->parentWidget() == pageWidget) {
                    const QRect inside(QPoint(0, 0), child->parentWidget()->size());
                    QVERIFY2(inside.contains(child->geometry()),
                             qPrintable(child->objectName() + " leaves its frame"));
                }
            }
            // Everything on the page together must also fit within the page.
            QVERIFY(QRect(QPoint(0, 0), pageWidget->size()).contains(pageWidget->childrenRect()));
        }
        w.tabs()->setCurrentIndex(0);
        const QString shot = qEnvironmentVariable("TAVI_SCREENSHOT");
        if (!shot.isEmpty()) {
            for (int page = 0; page < 3; ++page) {
                w.tabs()->setCurrentIndex(page);
                // Page 0 goes to the given path. Pages 1 and 2 get the page number and ".png"
                // appended, e.g. "tabs" gives "tabs1.png".
                QVERIFY(w.grab().save(page == 0 ? shot : shot + QString::number(page) + ".png"));
            }
        }
    }

private:
    void makeObjects() {
        // The filter is made and initialised before the grabber and the window, which read from
        // it.
        filter = std::make_unique<Filter_Class>();
        filter->WebcamName = "WEBCAM 1";
        filter->WebcamIndex = 1;
        filter->Init_FilterClass();
        grabber = std::make_unique<Grabber_Class>();
        grabber->WebcamName = "WEBCAM 1";
        grabber->Init_Grabber();
    }
    Tavi_Grabber& open() {
        makeObjects();
        window = std::make_unique<Tavi_Grabber>();
        // Form_Load builds the window before init binds it to the webcam and show displays it.
        window->Form_Load(nullptr);
        window->init("WEBCAM 1");
        window->show();
        return *window;
    }
    // n snapshots of the program, the newest last ("…02" for three).
    void snapshotFiles(int n) {
        for (int i = 0; i < n; ++i) {
            const auto p = media_test::make_picture(
                320, 240, [i](int x, int y) { return uint8_t((x + y + 40 * i) % 200 + 20); });
            QVERIFY(media::writeJpeg(
                p.get(), {}, folder + QStringLiteral("/Schedule_2024010100000%1.jpg").arg(i),
                nullptr));
        }
    }
    static QString stored(const QString& key) { return get_setting(kSection, key, "<none>"); }

    std::unique_ptr<TempEnv> env;
    std::unique_ptr<ScriptedDialogs> answers;
    std::unique_ptr<Filter_Class> filter;
    std::unique_ptr<Grabber_Class> grabber;
    std::unique_ptr<Tavi_Grabber> window;
    // Used only when the window is opened through show_grabber_window.
    std::unique_ptr<TestWindowHost> host;
    QString folder;
};

QTEST_MAIN(TaviGrabberTest)
#include "tavi_grabber_qtest.moc"
