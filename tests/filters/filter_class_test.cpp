// The filter object: its settings and their defaults, the kit values it writes, the filter
// numbers and the filters it attaches when an encoder starts.

#include "core/encoder_view.h"
#include "core/funktionen.h"
#include "filter_fixture.h"
#include "platform/media/image_grabber_filter.h"
#include "platform/media/kit_filters.h"
#include "platform/media/media_engine.h"
#include "platform/media/motion_detection_filter.h"
#include "platform/media/text_overlay_filter.h"
#include "support/media_support.h"

#include <QDir>
#include <QLocale>

namespace {

// Settings keys of the three kit filters for filter number 1; tests append sub-keys such as
// \\ForegroundColor or \\Regions\\0 to them.
const QString kOverlay1 = QStringLiteral("SOFTWARE\\MontiVision\\TextOverlayWME1\\Settings");
const QString kGrabber1 = QStringLiteral("SOFTWARE\\MontiVision\\GrabberWME1\\Settings");
const QString kMotion1 = QStringLiteral("SOFTWARE\\MontiVision\\MotionDetectionWME1\\Settings");

class FilterClassTest : public FilterFixture {
protected:
    // The application is made before the fixture's own SetUp runs.
    void SetUp() override {
        media_test::ensureApp();
        FilterFixture::SetUp();
    }
};

// An encoder as the filter object sees it: only its profile figures matter here.
class FakeEncoder : public EncoderView {
public:
    // Registered for its whole lifetime, so a FilterCheckStart run while it lives can find its
    // profile; the destructor unregisters it, so each loop pass in the size test sees only its own
    // encoder.
    explicit FakeEncoder(ProfileInfo info) : info_(std::move(info)) { register_encoder_view(this); }
    ~FakeEncoder() override { unregister_encoder_view(this); }
    QString webcamName() const override { return QStringLiteral("WEBCAM 1"); }
    int Pull_Port() const override { return 8081; }
    bool IsRunning() const override { return false; }
    EncoderStates GetStates() const override { return {}; }
    // Only the profile varies between tests; the name, port, running flag and states are fixed.
    ProfileInfo profileInfo() override { return info_; }

private:
    ProfileInfo info_;
};

// Builds a profile with only the video size (vw, vh) and the capture size (cw, ch) set. They stay
// strings so a test can pass "0", "" or a grouped "1.280".
ProfileInfo sizes(const QString& vw, const QString& vh, const QString& cw, const QString& ch) {
    ProfileInfo info;
    info.VideoWidth = vw;
    info.VideoHeight = vh;
    info.CaptureWidth = cw;
    info.CaptureHeight = ch;
    return info;
}

} // namespace

TEST_F(FilterClassTest, DefaultSettingsReachTheKitUnderTheKeysOfFilterOne) {
    // make() without arguments builds the filter for webcam "WEBCAM 1" (see the folder below),
    // which gets filter number 1.
    Filter_Class& f = make();
    EXPECT_EQ(f.filterNumber(), 1);
    const QList<std::pair<QString, QString>> overlay = {{"EnableTextoverlay", "0"},
                                                        {"OverlayMode", "0"},
                                                        {"PositionMode", "0"},
                                                        {"RelativePosition", "1"},
                                                        {"UseTransparentBackground", "1"},
                                                        {"UseBoldFont", "1"},
                                                        {"FontSize", "15"},
                                                        {"FontTypeFace", "Arial"},
                                                        {"Text", "Tavicam Tavi"}};
    for (const auto& [name, value] : overlay)
        EXPECT_EQ(kit(kOverlay1, name), value) << name.toStdString();
    for (const char* c : {"Blue", "Green", "Red"}) {
        EXPECT_EQ(kit(kOverlay1 + "\\BackgroundColor", c), "0") << c;
        EXPECT_EQ(kit(kOverlay1 + "\\ForegroundColor", c), "255") << c;
    }
    // The snapshot folder defaults to Grabber/<webcam name> under the program folder.
    const QString folder = env_.programDir() + "/Grabber/WEBCAM 1";
    EXPECT_EQ(f.IGPfad(), folder);
    const QList<std::pair<QString, QString>> grabber = {{"EnableImagegrabber", "0"},
                                                        {"Path", folder},
                                                        {"JPEGImageQuality", "70"},
                                                        {"FileFormat", "1"},
                                                        {"Trigger", "0"}};
    for (const auto& [name, value] : grabber)
        EXPECT_EQ(kit(kGrabber1, name), value) << name.toStdString();
    const QList<std::pair<QString, QString>> motion = {{"EnableMotiondetection", "0"},
                                                       {"NumberOfPostRollFrames", "20"},
                                                       {"VisualizeMotionAreas", "1"},
                                                       {"MinimumPixelLumaDifference", "50"},
                                                       {"Record", "0"}};
    for (const auto& [name, value] : motion)
        EXPECT_EQ(kit(kMotion1, name), value) << name.toStdString();
    // The default sensitivity 50 gives the changed-pixel percent "1" (see the sensitivity test).
    EXPECT_EQ(kit(kMotion1 + "\\Regions\\0", "MinimumNumberOfChangedPixelsInPercent"), "1");

    // The defaults, read without being written.
    EXPECT_EQ(f.IGInterval(), 300);
    EXPECT_EQ(f.IGDeletecount(), 100);
    EXPECT_EQ(f.IGDeleteInterval(), 1);
    EXPECT_EQ(f.MDSens(), 50);
    EXPECT_TRUE(f.MDRedArea());
    EXPECT_EQ(f.TOForeColor(), 0xFFFFFFu);
    EXPECT_EQ(storedFor("mvarIGInterval"), "<none>");
}

TEST_F(FilterClassTest, ColoursGoToTheKitByteByByte) {
    storeFor("mvarTOForeColor", "1193046"); // 0x123456: red 0x12, green 0x34, blue 0x56
    // "&H" marks hexadecimal, so &HFF is 255. Red is the high byte, so 255 lands in blue, with red
    // 0.
    storeFor("mvarTOBackColor", "&HFF");
    Filter_Class& f = make();
    EXPECT_EQ(kit(kOverlay1 + "\\ForegroundColor", "Red"), "18");
    EXPECT_EQ(kit(kOverlay1 + "\\ForegroundColor", "Green"), "52");
    EXPECT_EQ(kit(kOverlay1 + "\\ForegroundColor", "Blue"), "86");
    EXPECT_EQ(kit(kOverlay1 + "\\BackgroundColor", "Red"), "0");
    EXPECT_EQ(kit(kOverlay1 + "\\BackgroundColor", "Blue"), "255");

    // The setter stores the decimal value at once (16777215), but the kit's background changes
    // only when TOsave writes it.
    f.setTOBackColor(0xFFFFFF);
    EXPECT_EQ(storedFor("mvarTOBackColor"), "16777215");
    f.TOsave();
    EXPECT_EQ(kit(kOverlay1 + "\\BackgroundColor", "Green"), "255");
}

TEST_F(FilterClassTest, SensitivityBecomesTheChangedPixelPercentWithADecimalPoint) {
    // The current default locale is kept and restored at the end. German uses "," as its
    // separator, so an expected "0.5" proves that the percent is written with a point whatever the
    // locale.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // "," as decimal separator
    Filter_Class& f = make();
    const struct {
        qint16 sens;
        const char* percent;
    } cases[] = {{50, "1"}, {75, "0.5"}, {100, "0.02"}, {99, "0.02"}, {0, "2"}, {49, "1.02"}};
    for (const auto& c : cases) {
        // Each sensitivity reaches the kit unchanged as MinimumPixelLumaDifference. The percent
        // follows the table: 0 gives the largest value (2), while 99 and 100 both give the
        // smallest (0.02).
        f.setMDSens(c.sens);
        f.MDsave();
        EXPECT_EQ(kit(kMotion1, "MinimumPixelLumaDifference"), QString::number(c.sens));
        EXPECT_EQ(kit(kMotion1 + "\\Regions\\0", "MinimumNumberOfChangedPixelsInPercent"),
                  c.percent)
            << c.sens;
    }
    QLocale::setDefault(saved);
}

TEST_F(FilterClassTest, FourWebcamsGetFilterNumbersOneToFourAndAFifthNone) {
    // Numbers 1 to 4 go into the plugin names and the motion detection settings key.
    for (int i = 1; i <= 4; ++i) {
        Filter_Class& f = make(QStringLiteral("CAM %1").arg(i), i);
        EXPECT_EQ(f.filterNumber(), i);
        EXPECT_EQ(f.grabberName(), QStringLiteral("MV Image Grabber WME %1").arg(i));
        EXPECT_EQ(f.overlayName(), QStringLiteral("MV Text Overlay WME %1").arg(i));
        EXPECT_EQ(f.motionName(), QStringLiteral("MV Motion Detection WME %1").arg(i));
        EXPECT_EQ(f.motionKey(),
                  QStringLiteral("SOFTWARE\\MontiVision\\MotionDetectionWME%1\\Settings").arg(i));
    }
    // A font size stored for CAM 5 that must stay unread: the fifth object reports 0.
    storeFor("mvarTOFontsize", "20", "CAM 5");
    Filter_Class& fifth = make(QStringLiteral("CAM 5"), 5);
    EXPECT_TRUE(has_line(error_log(), "Init_FilterClass CAM 5 / Init_FilterClass",
                         "Filter can't be used (with new Webcam), please restart the Software !"));
    // A fifth webcam has no filter number, so it gets number 0, an empty overlay key and an empty
    // snapshot path.
    EXPECT_EQ(fifth.filterNumber(), 0);
    EXPECT_EQ(fifth.overlayKey(), "");
    EXPECT_EQ(fifth.TOFontsize(), 0); // nothing read
    EXPECT_EQ(fifth.IGPfad(), "");
    // The count includes the failed fifth object: five after five makes.
    EXPECT_EQ(Filter_Class::initialisedCount(), 5);
    EXPECT_TRUE(has_line(debug_log(), "Init_FilterClass CAM 5", "Ende Init_FilterClass"));

    // Its saves, snapshots and start do nothing, and say nothing is wrong.
    error_log().clear_entries();
    fifth.TOsave();
    fifth.Do_IG(true);
    VideoEngine engine;
    // Starting with number 0 reports success but attaches nothing and writes no grabber FileName.
    EXPECT_TRUE(fifth.FilterCheckStart(engine));
    EXPECT_TRUE(engine.transformPlugins().isEmpty());
    EXPECT_EQ(kit("SOFTWARE\\MontiVision\\GrabberWME5\\Settings", "FileName"), "<none>");
    EXPECT_TRUE(error_log().entries().isEmpty());
}

TEST_F(FilterClassTest, AColourThatIsNoNumberEndsTheInitialisation) {
    // A background colour that is no number stops Init_FilterClass with a type-mismatch error.
    // Values read before it keep theirs, later ones stay 0 although stored (IGInterval 60 reads
    // 0), no kit value is written and the end line is never logged.
    storeFor("mvarTOBackColor", "schwarz");
    storeFor("mvarIGInterval", "60");
    Filter_Class& f = make();
    EXPECT_TRUE(has_line(error_log(), section() + " / Init_FilterClass",
                         "Type mismatch: mvarTOBackColor = 'schwarz'"));
    EXPECT_EQ(f.TOFontname(), "Arial"); // read before it
    EXPECT_EQ(f.TOForeColor(), 0xFFFFFFu);
    EXPECT_EQ(f.IGInterval(), 0); // after it: never read
    EXPECT_EQ(f.MDSens(), 0);
    EXPECT_EQ(kit(kOverlay1, "Text"), "<none>"); // no kit values
    EXPECT_FALSE(has_line(debug_log(), section(), "Ende Init_FilterClass"));
}

TEST_F(FilterClassTest, TheKeptNumberIsAtMostTenThousand) {
    // A stored 25000 is read back as 10000. The setter also stores at most 10000 and at least 0
    // (-5 is stored as "0").
    storeFor("mvarIGDeletecount", "25000");
    Filter_Class& f = make();
    EXPECT_EQ(f.IGDeletecount(), 10000);
    f.setIGDeletecount(12345);
    EXPECT_EQ(f.IGDeletecount(), 10000);
    EXPECT_EQ(storedFor("mvarIGDeletecount"), "10000");
    f.setIGDeletecount(-5);
    EXPECT_EQ(storedFor("mvarIGDeletecount"), "0");
}

TEST_F(FilterClassTest, TheWebcamsSnapshotFolderIsMadeWhenMissing) {
    // The Grabber folder exists but HOF does not, so init makes it and logs a status line built
    // from language texts 53 and 54 around the path.
    QDir().mkpath(env_.programDir() + "/Grabber");
    const QString folder = env_.programDir() + "/Grabber/HOF";
    make(QStringLiteral("HOF"));
    EXPECT_TRUE(folder_exists(folder));
    EXPECT_TRUE(
        has_line(status_log(), "Tavi", languages().text(53) + folder + languages().text(54)));
    status_log().clear_entries();
    // With a stored path that path is used, and no status line about the default folder is
    // written.
    storeFor("mvarIGPfad", "/somewhere/else", "HOF");
    Filter_Class& again = make(QStringLiteral("HOF"));
    EXPECT_EQ(again.IGPfad(), "/somewhere/else");
    EXPECT_FALSE(
        has_line(status_log(), "Tavi", languages().text(53) + folder + languages().text(54)));
}

TEST_F(FilterClassTest, SettersStoreAtOnce) {
    Filter_Class& f = make();
    f.setTOactiv(true);
    f.setTOfreeText(QStringLiteral("Garten"));
    // 90061 is stored as given; this value has no upper limit as the kept number does.
    f.setIGInterval(90061);
    f.setMDRedArea(false);
    // A quality of 150 is stored as 100.
    f.setIGImageQuality(150);
    EXPECT_EQ(storedFor("mvarTOactiv"), "1");
    EXPECT_EQ(storedFor("mvarTOfreeText"), "Garten");
    EXPECT_EQ(storedFor("mvarIGInterval"), "90061");
    EXPECT_EQ(storedFor("mvarMDRedArea"), "0");
    EXPECT_EQ(storedFor("mvarIGImageQuality"), "100");
    // The encoder asks the same quality for the browsers' live pictures.
    f.setIGImageQuality(35);
    // snapshot_quality is read through the EncoderFilters interface and gives the quality just
    // set.
    EXPECT_EQ(static_cast<const EncoderFilters&>(f).snapshot_quality(), 35);
}

TEST_F(FilterClassTest, AtTheStartTheFiltersAreAttachedInTheirOrderAndBound) {
    storeFor("mvarTOactiv", "1");
    storeFor("mvarMDactiv", "1");
    storeFor("mvarIGMDactiv", "1");
    // A fixed clock, so lastScheduledSnapshot can be compared exactly.
    clock_ = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    Filter_Class& f = make();
    FakeEncoder encoder(sizes("640", "480", "320", "240"));
    VideoEngine engine;
    media::registerKitFilters();
    // An overlay left attached from before must not appear twice: afterwards the list holds it
    // once, in the order motion detection, overlay, grabber.
    engine.addTransformPlugin(QStringLiteral("MV Text Overlay WME 1")); // left from before
    status_log().clear_entries();
    EXPECT_TRUE(f.FilterCheckStart(engine));
    EXPECT_EQ(engine.transformPlugins(),
              (QStringList{"MV Motion Detection WME 1", "MV Text Overlay WME 1",
                           "MV Image Grabber WME 1"}));
    EXPECT_EQ(log_lines(status_log(), "WEBCAM 1"),
              (QStringList{"FilterCheckStart MD", "FilterCheckStart TO", "FilterCheckStart IG"}));
    // The grabber is set up with its counter off and uses the profile's video size 640x480, not
    // the capture size 320x240, for both the output image and the capture region.
    EXPECT_EQ(kit(kGrabber1, "DontUseCounter"), "1");
    EXPECT_EQ(kit(kGrabber1, "OutputImageWidth"), "640");
    EXPECT_EQ(kit(kGrabber1, "OutputImageHeight"), "480");
    EXPECT_EQ(kit(kGrabber1 + "\\CaptureRegion", "Width"), "640");
    EXPECT_EQ(kit(kGrabber1 + "\\CaptureRegion", "Height"), "480");
    // The start records the clock's time as the last scheduled snapshot.
    EXPECT_EQ(f.lastScheduledSnapshot(), clock_);
    EXPECT_TRUE(std::dynamic_pointer_cast<media::MotionDetectionFilter>(kit_filter(kMotion1)));
    EXPECT_TRUE(std::dynamic_pointer_cast<media::TextOverlayFilter>(kit_filter(kOverlay1)));
    EXPECT_TRUE(std::dynamic_pointer_cast<media::ImageGrabberFilter>(kit_filter(kGrabber1)));

    // Only the overlay: only it is attached.
    f.setMDactiv(false);
    // With motion detection and the grabber off, a second start leaves only the overlay: the
    // plugin list is rebuilt, not added to.
    f.setIGMDactiv(false);
    EXPECT_TRUE(f.FilterCheckStart(engine));
    EXPECT_EQ(engine.transformPlugins(), QStringList{"MV Text Overlay WME 1"});
}

TEST_F(FilterClassTest, AnEngineWithoutVideoGetsNoFilters) {
    storeFor("mvarTOactiv", "1");
    storeFor("mvarIGMDactiv", "1");
    Filter_Class& f = make();
    media::MediaEngine engine;
    // An engine with only an audio source: the start reports success but attaches no filter,
    // writes no grabber size and schedules no snapshot.
    engine.setAudioSource(QStringLiteral("Device://Default_Audio_Device"));
    EXPECT_TRUE(f.FilterCheckStart(engine));
    EXPECT_TRUE(engine.transformPlugins().isEmpty());
    EXPECT_EQ(kit(kGrabber1, "OutputImageWidth"), "<none>");
    EXPECT_FALSE(f.lastScheduledSnapshot().isValid());
}

TEST_F(FilterClassTest, TheSnapshotSizeFallsBackToTheSourceAndThenTo320x240) {
    storeFor("mvarIGMDactiv", "1");
    Filter_Class& f = make();
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        ProfileInfo info;
        const char* width;
        const char* height;
    } cases[] = {
        {sizes("320", "240", "640", "480"), "320", "240"},
        {sizes("0", "0", "352", "288"), "352", "288"},
        {sizes("0", "0", "1.280", "720"), "1280", "720"}, // the source's size as shown
        {sizes("0", "0", "0", "0"), "320", "240"},
        {sizes("", "", "", ""), "320", "240"},
    };
    for (const auto& c : cases) {
        // Made afresh in each pass, so the filter sees only this pass's profile.
        FakeEncoder encoder(c.info);
        VideoEngine engine;
        ASSERT_TRUE(f.FilterCheckStart(engine));
        EXPECT_EQ(kit(kGrabber1, "OutputImageWidth"), c.width) << c.info.CaptureWidth.toStdString();
        EXPECT_EQ(kit(kGrabber1, "OutputImageHeight"), c.height);
    }
    QLocale::setDefault(saved);
    // With no encoder registered the size also falls back to 320x240.
    VideoEngine engine; // no encoder at all
    ASSERT_TRUE(f.FilterCheckStart(engine));
    EXPECT_EQ(kit(kGrabber1, "OutputImageWidth"), "320");
}

TEST_F(FilterClassTest, SavedValuesReachTheAttachedFiltersWhileTheyRun) {
    storeFor("mvarTOactiv", "1");
    Filter_Class& f = make();
    VideoEngine engine;
    ASSERT_TRUE(f.FilterCheckStart(engine));
    // The recording filter takes the overlay's place, so the test reads what TOsave sends.
    // merged() gives the combined values: the free text as Text, position 3 as RelativePosition
    // and EnableTextoverlay "1" from the stored mvarTOactiv.
    auto recording = std::make_shared<RecordingFilter>();
    bind_kit_filter(kOverlay1, recording); // in the place of the engine's overlay
    f.setTOfreeText(QStringLiteral("Hofeinfahrt"));
    f.setTOPosition(3);
    f.TOsave();
    EXPECT_EQ(recording->merged().value("Text").toString(), "Hofeinfahrt");
    EXPECT_EQ(recording->merged().value("RelativePosition").toString(), "3");
    EXPECT_EQ(recording->merged().value("EnableTextoverlay").toString(), "1");
}
