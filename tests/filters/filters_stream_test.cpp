// The filters in a running stream, wired as the program wires them: the registry builds the
// webcam's objects, the encoder attaches the filters when it starts, and the heartbeat takes
// the snapshots. Sources: the shipped sample video (moving) and a still picture.

#include "filter_fixture.h"
#include "network/netzwerk.h"
#include "support/media_support.h"
#include "support/picture_file.h"
#include "webcam/controller_class.h"
#include "webcam/encoder_class.h"

#include <QDir>
#include <QRect>
#include <QRegularExpression>

using media_test::spin;
using media_test::waitFor;

namespace {

// Rows are W bytes wide in lumaOf and differing, and both the still video and the profile stream
// 320 x 240.
constexpr int W = 320, H = 240;
const QString kMotion1 = QStringLiteral("SOFTWARE\\MontiVision\\MotionDetectionWME1\\Settings");

class FilterStream : public FilterFixture {
protected:
    void SetUp() override {
        media_test::ensureApp();
        FilterFixture::SetUp();
        for (const char* dir : {"Templates", "Profile", "Profile/VideoOnly"})
            env_.install_shipped(dir);
        for (const char* dir : {"Files", "Grabber", "Web", "Temp"})
            QDir().mkpath(env_.programDir() + "/" + dir);
        // The network object reports offline and does no automatic IP check for the whole test;
        // TearDown clears the probe again.
        netzwerk().set_online_probe([] { return false; });
        netzwerk().set_auto_IPcheck(false);
        folder_ = env_.root() + "/snaps";
        QDir().mkpath(folder_);
        storeFor("mvarIGPfad", folder_);
    }
    void TearDown() override {
        // The encoder is stopped before the registry that owns it is destroyed.
        if (registry_)
            if (Encoder_Class* e = registry_->Finde_Item("WEBCAM 1"); e && e->IsRunning())
                e->stoppe_Encoder();
        registry_.reset();
        netzwerk().set_online_probe({});
        FilterFixture::TearDown();
    }

    // The webcam streams `file` at 320 x 240 (DSL 256) through the registry's objects.
    Encoder_Class& start(const QString& file) {
        const QString s = QStringLiteral("Encoder_Class WEBCAM 1");
        // The source is a file played in a loop, so the stream keeps running after the 4 s still
        // ends. A free port keeps the pull server from clashing with other tests.
        save_setting(s, "mvarEncode_Datei", "1");
        save_setting(s, "mvarEncode_Datei_Schleife", "1");
        save_setting(s, "mvarDateiDriver", file);
        save_setting(s, "mvarPull_Port", QString::number(media_test::freePort()));
        save_setting(s, "mvarProfile", "Tavi-wmv7 Liveübertragung - (DSL 256 Kbit)");
        registry_ = std::make_unique<Controller_Class>();
        registry_->init();
        registry_->Build();
        Encoder_Class* e = registry_->Finde_Item("WEBCAM 1");
        EXPECT_TRUE(e);
        e->starte_Encoder();
        // Waits up to 10 s for the encoder to report RUNNING.
        EXPECT_TRUE(waitFor([&] { return e->GetStates().EncoderState == "RUNNING"; }, 10000));
        return *e;
    }
    // Heartbeats once a second until pred() holds (or `seconds` have passed).
    bool heartbeatsUntil(const std::function<bool()>& pred, int seconds) {
        // One heartbeat per second of real time, with pred checked after each one and once more at
        // the end.
        for (int i = 0; i < seconds; ++i) {
            spin(1000);
            registry_->heartbeat_encoders();
            if (pred()) return true;
        }
        return pred();
    }
    QStringList snapshots(const QString& prefix) const {
        // Matches only the prefix, an underscore, 14 digits and ".jpg", so .part files and other
        // names are not counted.
        const QRegularExpression own("^" + prefix + "_[0-9]{14}\\.jpg$");
        return QDir(folder_).entryList(QDir::Files).filter(own);
    }
    // A still picture of dark grey with silence, 320 x 240.
    QString stillVideo() {
        const QString path = env_.root() + "/still.wmv";
        // Four seconds of one grey colour at 15 frames per second with silent stereo sound,
        // encoded as wmv1 and wmav2; ffmpeg gets up to 30 s.
        const auto r = media_test::run("ffmpeg",
                                       {"-v",
                                        "error",
                                        "-y",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "color=c=0x383838:s=320x240:r=15:d=4",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "anullsrc=r=44100:cl=stereo",
                                        "-t",
                                        "4",
                                        "-c:v",
                                        "wmv1",
                                        "-q:v",
                                        "2",
                                        "-c:a",
                                        "wmav2",
                                        "-b:a",
                                        "64k",
                                        path},
                                       30000);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return path;
    }
    // The luma of one picture of a file or stream (the `skip`-th), 320 x 240 bytes.
    static QByteArray lumaOf(const QString& url, int skip) {
        // ffmpeg writes skip + 1 grey frames of W * H bytes each, and right() keeps the last. For
        // skip 8 that is the final 76800 bytes of 9 frames; a shorter output fails the size
        // checks.
        const auto r =
            media_test::run("ffmpeg",
                            {"-v", "error", "-i", url, "-frames:v", QString::number(skip + 1), "-f",
                             "rawvideo", "-pix_fmt", "gray", "-"},
                            20000);
        return r.out.right(W * H);
    }
    static int differing(const QByteArray& a, const QByteArray& b, QRect area, int by) {
        int n = 0;
        // The rectangle is inclusive: QRect(160, 0, 160, 40) covers x 160 to 319 and y 0 to 39,
        // which is 6400 pixels, counted where they differ by more than `by`.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += std::abs(int(uchar(a[y * W + x])) - int(uchar(b[y * W + x]))) > by;
        return n;
    }
    void checkPicture(const QString& name) {
        const media::FramePtr p = media_test::read_picture(folder_ + "/" + name);
        ASSERT_TRUE(p) << name.toStdString();
        EXPECT_EQ(p->width, W);
        EXPECT_EQ(p->height, H);
        // The file must hold exactly one stream, mjpeg at 320 x 240.
        EXPECT_EQ(media_test::probeStreams(folder_ + "/" + name),
                  QStringList{QStringLiteral("mjpeg,%1,%2").arg(W).arg(H)});
    }

    QString folder_;
    std::unique_ptr<Controller_Class> registry_;
};

} // namespace

TEST_F(FilterStream, ScheduledAndManualSnapshotsOfTheRunningStream) {
    storeFor("mvarIGMDactiv", "1");
    storeFor("mvarIGactiv", "1");
    storeFor("mvarIGInterval", "2");
    Encoder_Class& e = start(env_.programDir() + "/Templates/Sample.wmv");
    ASSERT_TRUE(e.IsRunning());
    EXPECT_TRUE(has_line(debug_log(), "Encoder_Class WEBCAM 1", "Filter successed"));
    // The first scheduled snapshot comes once more than two seconds have passed.
    EXPECT_TRUE(heartbeatsUntil([&] { return !snapshots("Schedule").isEmpty(); }, 8));
    // Exactly one, because the check runs right after the first one appears.
    ASSERT_EQ(snapshots("Schedule").size(), 1);
    checkPicture(snapshots("Schedule").first());

    Filter_Class* filter = registry_->Finde_Item5("WEBCAM 1");
    ASSERT_TRUE(filter);
    filter->Do_IG(true); // the snapshot button
    ASSERT_TRUE(waitFor([&] { return !snapshots("Manuell").isEmpty(); }, 3000));
    checkPicture(snapshots("Manuell").first());
    // No unfinished .part file may remain once the manual snapshot is there.
    EXPECT_EQ(QDir(folder_).entryList({"*.part"}, QDir::Files), QStringList{});
    EXPECT_TRUE(log_lines(error_log(), filter->section() + " / Grab_IG").isEmpty());
}

TEST_F(FilterStream, TheDateAndTimeOverlayIsInTheStream) {
    storeFor("mvarTOactiv", "1");
    storeFor("mvarTOMode", "1");
    storeFor("mvarTOPosition", "1"); // upper right
    const QString still = stillVideo();
    Encoder_Class& e = start(still);
    // The ninth picture pulled over HTTP carries the overlay; the file's first picture is the same
    // grey without it.
    const QByteArray with = lumaOf(QStringLiteral("http://127.0.0.1:%1/").arg(e.Pull_Port()), 8);
    const QByteArray without = lumaOf(still, 0);
    ASSERT_EQ(with.size(), W * H);
    ASSERT_EQ(without.size(), W * H);
    // Bright text in the upper right corner, nothing in the lower left.
    EXPECT_GT(differing(with, without, QRect(W / 2, 0, W / 2, 40), 60), 150);
    EXPECT_LT(differing(with, without, QRect(0, H - 40, W / 2, 40), 60), 5);
}

TEST_F(FilterStream, AMovingPictureRaisesRecordAndTakesMotionSnapshots) {
    storeFor("mvarIGMDactiv", "1");
    storeFor("mvarMDactiv", "1");
    start(env_.programDir() + "/Templates/Sample.wmv");
    bool recorded = false;
    EXPECT_TRUE(heartbeatsUntil(
        [&] {
            // Record is latched once seen, since it may fall back to 0 before two motion snapshots
            // exist.
            recorded = recorded || read_kit_value(kMotion1, "Record", 0) == 1;
            return recorded && snapshots("Motion").size() >= 2;
        },
        10));
    EXPECT_TRUE(has_line(status_log(), section(), "Motion detected !"));
    checkPicture(snapshots("Motion").first());
}

TEST_F(FilterStream, AStillPictureIsNoMotion) {
    storeFor("mvarIGMDactiv", "1");
    storeFor("mvarMDactiv", "1");
    start(stillVideo());
    for (int i = 0; i < 4; ++i) {
        spin(1000);
        registry_->heartbeat_encoders();
        // A uniform picture never raises Record, although Do_IG still runs on each of the four
        // heartbeats.
        EXPECT_EQ(read_kit_value(kMotion1, "Record", 0), 0);
    }
    EXPECT_TRUE(snapshots("Motion").isEmpty());
    EXPECT_EQ(log_lines(debug_log(), section()).count("Start Do_IG"), 4);
}

TEST_F(FilterStream, WithTheGrabberOffTheHeartbeatTakesNoSnapshots) {
    storeFor("mvarIGactiv", "1");
    // mvarIGMDactiv is not stored and the interval is 0, so the heartbeats call Do_IG at no point
    // and no file appears.
    storeFor("mvarIGInterval", "0");
    start(env_.programDir() + "/Templates/Sample.wmv");
    heartbeatsUntil([] { return false; }, 2);
    EXPECT_EQ(log_lines(debug_log(), section()).count("Start Do_IG"), 0);
    EXPECT_TRUE(QDir(folder_).entryList(QDir::Files).isEmpty());
}
