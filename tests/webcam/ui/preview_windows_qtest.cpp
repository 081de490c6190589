// The preview, statistics and optimisation windows of a webcam whose source is the shipped
// sample video, with real viewers on 127.0.0.1. With TAVI_SCREENSHOT_DIR set, the windows
// of a running webcam are saved there as pictures (for the documentation).

#include "controls/ui/hintergrund.h"
#include "controls/ui/mycaptions.h"
#include "core/beeper.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "network/netzwerk.h"
#include "platform/media/media_engine.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_sources.h"
#include "webcam/preview_size.h"
#include "webcam/ui/encoder_windows.h"
#include "webcam/ui/opti_config.h"
#include "webcam/ui/preview_picture.h"
#include "webcam/ui/preview_windows.h"
#include "webcam/ui/tavi_statistiken.h"
#include "webcam/ui/tavi_vorschau.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTest>
#include <QTime>
#include <QTreeWidget>

#include <memory>
#include <vector>

namespace {

const QString kWebcam = QStringLiteral("WEBCAM 1");
const QString kSection = QStringLiteral("Encoder_Class WEBCAM 1");

using media_test::waitFor;

// A viewer of the stream that reads whatever comes.
class Viewer {
public:
    explicit Viewer(int port) {
        socket_.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        QObject::connect(&socket_, &QTcpSocket::connected,
                         [this] { socket_.write("GET / HTTP/1.0\r\n\r\n"); });
        QObject::connect(&socket_, &QTcpSocket::readyRead,
                         [this] { received_ += socket_.readAll().size(); });
    }
    qint64 received() const { return received_; }
    void leave() { socket_.abort(); }

private:
    QTcpSocket socket_;
    qint64 received_ = 0;
};

void save_shot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("TAVI_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QTest::qWait(300); // the picture of the moment, painted
    QVERIFY(w->grab().save(dir + u'/' + name));
}

// Every control the window shows directly lies inside it and apart from its siblings (the
// preview's icon sits on the right end of its title strip).
void check_layout(QWidget* window) {
    QList<QWidget*> shown;
    for (QWidget* c : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->isVisibleTo(window) && c->objectName() != QStringLiteral("Image1")) shown << c;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QVERIFY2(window->rect().contains(shown[i]->geometry()),
                 qPrintable(shown[i]->objectName() + " leaves the window"));
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!shown[i]->geometry().intersects(shown[j]->geometry()),
                     qPrintable(shown[i]->objectName() + " overlaps " + shown[j]->objectName()));
    }
}

} // namespace

class PreviewWindowsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<TestWindowHost> host;
    std::unique_ptr<Encoder_Class> encoder;
    ScriptedDialogs answers;

    void makeEncoder() {
        encoder = std::make_unique<Encoder_Class>();
        encoder->WebcamName = kWebcam;
        encoder->WebcamIndex = 1;
        encoder->Init_Encoder();
    }
    void start() {
        encoder->starte_Encoder();
        QVERIFY(waitFor([&] { return encoder->GetStates().EncoderState == "RUNNING"; }, 10000));
    }
    Tavi_Vorschau* openPreview() {
        encoder->Show_Vorschau();
        return encoder_preview_window(*encoder);
    }
    Tavi_Statstistiken* openStatistics() {
        encoder->Show_Statistik();
        return encoder_statistics_window(*encoder);
    }
    static bool hasPicture(const Tavi_Vorschau* w) {
        return waitFor([&] { return !w->picture()->picture().isNull(); }, 8000);
    }

private slots:
    void initTestCase() { themed_frame() = ThemedFrame{100, 100, true}; }

    void init() {
        env = std::make_unique<TempEnv>();
        env->install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        env->install_shipped("Profile");
        env->install_shipped("Profile/VideoOnly");
        env->install_shipped("Templates", {"Sample.wmv"});
        env->install_shipped("Icons");
        QDir().mkpath(env->programDir() + "/Files"); // the working folder of the recordings
        languages().reset();
        languages().load_language();
        answers.clearAsked();
        set_dialogs(&answers);
        start_logs_for_test();
        error_log().set_Show_Errors(false);
        netzwerk().set_online_probe([] { return true; });
        // The file source with its sound: the shipped sample, looping, on a free port.
        save_setting(kSection, "mvarEncode_Datei", "1");
        save_setting(kSection, "mvarEncode_Datei_Schleife", "1");
        save_setting(kSection, "mvarEncode_Audio", "1");
        // A profile of 320 x 240 pixels, which sizes the preview window.
        save_setting(kSection, "mvarProfile",
                     QStringLiteral("Tavi-wmv8 Liveübertragung - (DSL 512 Kbit)"));
        save_setting(kSection, "mvarDateiDriver", env->programDir() + "/Templates/Sample.wmv");
        save_setting(kSection, "mvarPull_Port", QString::number(media_test::freePort()));

        host = std::make_unique<TestWindowHost>();
        host->resize(1100, 850);
        host->show();
        install_encoder_windows(*host);
        makeEncoder();
    }
    void cleanup() {
        if (encoder && encoder->IsRunning()) encoder->stoppe_Encoder();
        encoder.reset();
        uninstall_encoder_windows(*host);
        host.reset();
        set_dialogs(nullptr);
        languages().reset();
        env.reset();
    }

    // The preview of a running webcam: the encoded picture, the window sized for the
    // profile's picture, the level of the stream's sound.
    void previewOfARunningWebcam() {
        start();
        Tavi_Vorschau* w = openPreview();
        QVERIFY(w);
        QVERIFY(child_window_visible(w));
        QCOMPARE(w->objectName(), QStringLiteral("Tavi_Vorschau"));
        const QSize picture = preview_picture_size(encoder->sources().get_profile_info());
        QCOMPARE(picture, QSize(320, 240));
        QCOMPARE(
            w->windowTitle(),
            QStringLiteral("Vorschau WEBCAM 1 (%1x%2)").arg(picture.width()).arg(picture.height()));
        QCOMPARE(w->titleStrip()->text(), QStringLiteral("Vorschau WEBCAM 1"));
        const QSize window = preview_window_size(picture, QSize(100, 100));
        QCOMPARE(w->size(), design_inner_size(window.width(), window.height()));
        QVERIFY(hasPicture(w));
        QCOMPARE(w->statusPanel(0)->text(), QStringLiteral("OK."));
        // The level of the stream's sound.
        QVERIFY(w->audioShown());
        QVERIFY(w->audioFrame()->isVisible());
        QVERIFY(waitFor([&] { return w->levelBar()->value() > 0; }, 5000));
        // The picture frame is as wide as the picture; panel 2 names the frame's size.
        QCOMPARE(w->pictureFrame()->width(), picture.width());
        const PreviewLayout l = preview_layout(window, true, QSize(100, 100));
        QCOMPARE(w->statusPanel(1)->text(),
                 QStringLiteral("%1x%2").arg(twips(l.innerWidth)).arg(twips(l.innerHeight)));
        check_layout(w);
        save_shot(w, "preview-window.png");

        // OK ends the preview and hides the window.
        w->okButton()->click();
        QVERIFY(!child_window_visible(w));
        QVERIFY(w->picture()->picture().isNull());
        QVERIFY(!w->picture()->hasFeed());
        QVERIFY(has_line(status_log(), kWebcam, "Beendet Preview ..."));
    }

    // Before the start the source's own picture; the start switches to the encoded one.
    void previewBeforeAndAfterTheStart() {
        Tavi_Vorschau* w = openPreview();
        QVERIFY(w);
        QVERIFY(encoder->engine().isPrepared());
        QVERIFY(hasPicture(w));
        QCOMPARE(w->statusPanel(0)->text(), QStringLiteral("OK."));
        start();
        // The start loaded the visible preview again: still a picture, from the stream.
        QVERIFY(hasPicture(w));
        QCOMPARE(w->statusPanel(0)->text(), QStringLiteral("OK."));
        // Closing the window ends the preview too; the next use makes a new window.
        QPointer<Tavi_Vorschau> old = w;
        w->close();
        QVERIFY(waitFor([&] { return old.isNull(); }, 2000));
        Tavi_Vorschau* again = openPreview();
        QVERIFY(again);
        QVERIFY(hasPicture(again));
    }

    // Without a picture size (no video source) the window keeps its design size.
    void withoutAPictureTheDesignSize() {
        encoder.reset();
        save_setting(kSection, "mvarEncode_Datei", "0");
        save_setting(kSection, "mvarEncode_Video", "0");
        save_setting(kSection, "mvarEncode_Audio", "0");
        makeEncoder();
        Tavi_Vorschau* w = openPreview();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Vorschau WEBCAM 1 (0x0)"));
        QCOMPARE(w->size(), design_inner_size(6525 + 100, 4995 + 100));
        QCOMPARE(w->statusPanel(0)->text(), QStringLiteral("Keine Videoquelle konfiguriert."));
        QVERIFY(!w->audioShown());
        QVERIFY(!w->audioFrame()->isVisible());
        QCOMPARE(w->unavailableLabel()->text(), QStringLiteral("nicht verfügbar"));
        check_layout(w);
    }

    // Three viewers are three rows; "Clients max." never goes down while the encoder runs.
    void statisticsWithThreeViewers() {
        start();
        Tavi_Statstistiken* w = openStatistics();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Statistik WEBCAM 1"));
        std::vector<std::unique_ptr<Viewer>> viewers;
        for (int i = 0; i < 3; ++i)
            viewers.push_back(std::make_unique<Viewer>(encoder->Pull_Port()));
        QVERIFY(waitFor([&] { return w->clientList()->topLevelItemCount() == 3; }, 8000));
        QVERIFY(waitFor([&] { return viewers[2]->received() > 0; }, 5000));
        QCOMPARE(w->info(2)->Text(), QStringLiteral("3"));
        QCOMPARE(w->info(1)->Text(), QStringLiteral("3"));
        for (int i = 0; i < 3; ++i) {
            const QTreeWidgetItem* row = w->clientList()->topLevelItem(i);
            QCOMPARE(row->text(1), QStringLiteral("127.0.0.1"));
            QCOMPARE(row->text(2), QStringLiteral("player")); // plain HTTP viewers
            QVERIFY(QTime::fromString(row->text(0), "HH:mm:ss").isValid());
        }
        QVERIFY(w->info(0)->Text().contains(':'));
        QVERIFY(w->info(8)->Text().endsWith(" Kbit/s"));
        QVERIFY(w->info(13)->Text().endsWith(" Frames"));
        QVERIFY(w->info(21)->Text().endsWith(" Samples/s"));
        check_layout(w);
        save_shot(w, "statistics-window.png");

        // One leaves: two rows, and the highest number stays on every tick.
        viewers[0]->leave();
        QStringList maxima;
        QVERIFY(waitFor(
            [&] {
                maxima << w->info(1)->Text();
                return w->clientList()->topLevelItemCount() == 2 &&
                       w->info(2)->Text() == QStringLiteral("2");
            },
            8000));
        w->tick(); // one more tick
        maxima << w->info(1)->Text();
        for (const QString& m : maxima)
            QCOMPARE(m, QStringLiteral("3"));

        // Stopped: every field shows "-" again.
        encoder->stoppe_Encoder();
        QVERIFY(waitFor([&] { return w->info(1)->Text() == QStringLiteral("-"); }, 3000));
        QCOMPARE(w->clientList()->topLevelItemCount(), 0);
        for (int i = 0; i < Tavi_Statstistiken::kFieldCount; ++i)
            QCOMPARE(w->info(i)->Text(), QStringLiteral("-"));
    }

    void beepOptionForAllWebcams() {
        beeper_flag() = 1;
        Tavi_Statstistiken* w = openStatistics();
        QVERIFY(w->beepCheck()->isChecked());
        QCOMPARE(w->beepCheck()->toolTip(), QStringLiteral("Beep on new webcam user"));
        w->beepCheck()->click();
        QCOMPARE(beeper_flag(), 0);
        QCOMPARE(kBeeperOption.text(), QStringLiteral("0"));
        w->beepCheck()->click();
        QCOMPARE(beeper_flag(), 1);
        QCOMPARE(kBeeperOption.text(), QStringLiteral("1"));
    }

    // The optimisation window: the stored code's option, OK stores the choice.
    void optimisationChoices() {
        struct Case {
            qint16 stored;
            const char* name;
            int option; // -1: none
        };
        const Case cases[] = {{1, "STANDARD", 0},
                              {2, "DEINTERLACE", 1},
                              {4, "PROCESS_INTERLACED", 3},
                              {0x10, "TELECINE_AUTO", -1},
                              {0, "Other", -1}};
        for (const Case& c : cases) {
            encoder->setOptimization(c.stored);
            QPointer<Opti_Config> w = open_opti_window(*host, *encoder);
            QVERIFY(w);
            QCOMPARE(w->nameField()->Text(), QString::fromLatin1(c.name));
            for (int i = 0; i < 4; ++i)
                QCOMPARE(w->option(i)->isChecked(), i == c.option);
            QCOMPARE(int(w->chosen()), c.option >= 0 ? c.option + 1 : 0);
            w->okButton()->click();
            // Without a choice OK stores 0.
            QCOMPARE(int(encoder->Optimization()), c.option >= 0 ? c.option + 1 : 0);
            QVERIFY(waitFor([&] { return w.isNull(); }, 2000));
        }
        // A click chooses; Abbrechen stores nothing.
        encoder->setOptimization(1);
        QPointer<Opti_Config> w = open_opti_window(*host, *encoder);
        w->option(2)->click();
        QCOMPARE(int(w->chosen()), 3);
        w->cancelButton()->click();
        QCOMPARE(int(encoder->Optimization()), 1);
        QCOMPARE(get_setting(kSection, "mvarOptimization", ""), QStringLiteral("1"));
    }

    // Detection: about ten seconds with the progress bar, then the proposal.
    void optimisationDetection() {
        Tavi_Vorschau* preview = openPreview();
        QVERIFY(preview);
        encoder->setOptimization(2);
        QPointer<Opti_Config> w = open_opti_window(*host, *encoder);
        int highest = 0;
        bool disabledWhileRunning = false;
        connect(w->progressBar(), &QProgressBar::valueChanged, w, [&](int v) {
            highest = std::max(highest, v);
            disabledWhileRunning = !w->isEnabled() && !w->autoButton()->isEnabled();
        });
        QElapsedTimer clock;
        clock.start();
        w->autoButton()->click();
        QVERIFY(clock.elapsed() >= 9000);
        QCOMPARE(highest, 100);
        QVERIFY(disabledWhileRunning);
        QCOMPARE(w->progressBar()->value(), 0);
        QVERIFY(w->isEnabled() && w->autoButton()->isEnabled());
        // The sample is progressive: the standard optimisation.
        QCOMPARE(int(w->chosen()), 1);
        QVERIFY(w->option(0)->isChecked());
        QCOMPARE(w->nameField()->Text(), QStringLiteral("STANDARD"));
        const QString message = languages().text(38) + "STANDARD" + languages().text(39);
        QVERIFY(has_line(status_log(), "Tavi Video Optimierung", message));
        QCOMPARE(answers.asked().last().text, message);
        check_layout(w);
        save_shot(w, "optimisation-window.png");
        // OK stores it and shows the result in the preview.
        w->okButton()->click();
        QCOMPARE(int(encoder->Optimization()), 1);
        QCOMPARE(get_setting(kSection, "mvarOptimization", ""), QStringLiteral("1"));
        QVERIFY(hasPicture(preview));
    }

    // A detection that fails keeps the choice as it was.
    void failedDetectionKeepsTheChoice() {
        encoder.reset();
        save_setting(kSection, "mvarEncode_Datei", "0");
        save_setting(kSection, "mvarEncode_Video", "0");
        makeEncoder();
        encoder->setOptimization(2);
        QPointer<Opti_Config> w = open_opti_window(*host, *encoder);
        answers.clearAsked();
        w->autoButton()->click();
        QCOMPARE(int(w->chosen()), 2);
        QVERIFY(w->option(1)->isChecked());
        QVERIFY(w->isEnabled() && w->autoButton()->isEnabled());
        QVERIFY(answers.asked().isEmpty());
        QCOMPARE(log_lines(error_log(), kSection + " / optimize_Video").size(), 1);
        w->cancelButton()->click();
    }
};

QTEST_MAIN(PreviewWindowsTest)
#include "preview_windows_qtest.moc"
