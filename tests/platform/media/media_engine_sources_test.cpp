// Sources: looping and ending files, the transform plug-in chain, optimisation filters, previews
// and the device catalog.

#include "engine_fixture.h"
#include "platform/media/device_catalog.h"

#include <QSize>

extern "C" {
#include <libavutil/frame.h>
}

#include <atomic>

using namespace media_test;

namespace {

// Empty fixture so these tests share EngineTest's setup under their own suite name.
class EngineSources : public EngineTest {};

// Test plug-in: paints the top-left 16 x 16 luma block white and counts pictures.
struct MarkerFilter : media::FrameFilter {
    // The counters are static, so they total every MarkerFilter in the process and are never
    // reset; the test below expects exactly one start and one stop.
    static inline std::atomic<int> started{0}, processed{0}, stopped{0};
    QVariantMap settings;
    void configure(const QVariantMap& s) override { settings = s; }
    // Never refuses; the checks only confirm that the 16 x 16 block written in process() fits
    // inside the picture.
    bool start(int w, int h) override {
        EXPECT_GT(w, 16);
        EXPECT_GT(h, 16);
        ++started;
        return true;
    }
    // Plane 0 is luma, and rows are stepped by linesize, which can be wider than the picture, so
    // the block lands in the top-left corner whatever the padding. The timestamp is ignored.
    void process(AVFrame* f, int64_t) override {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                f->data[0][y * f->linesize[0] + x] = 255;
        ++processed;
    }
    void stop() override { ++stopped; }
};

// The grey value of a pixel, weighted as the eye sees it.
int brightness(const media::Picture& img, int x, int y) {
    const quint32 p = img.pixel(x, y);
    using P = media::Picture;
    // The weights 11, 16 and 5 sum to 32, so the result stays within 0 to 255: white gives 255 *
    // 32 / 32 = 255, and pure red gives 255 * 11 / 32 = 87.
    return (P::red(p) * 11 + P::green(p) * 16 + P::blue(p) * 5) / 32;
}

} // namespace

TEST_F(EngineSources, RepeatingFileLoopsAndAFileWithoutRepeatEnds) {
    media::MediaEngine looping;
    EventLog log;
    log.attach(looping);
    looping.setVideoSource(offlinePath(), true); // 4 s long
    looping.setProfile(shippedProfile(kIsdn64, false));
    looping.setBroadcastPort(freePort());
    ASSERT_TRUE(looping.start());
    // The file holds about 40 frames at 10 frames/s, so more than 45 counted frames shows that
    // playback wrapped round instead of ending.
    EXPECT_TRUE(waitFor([&] { return looping.statistics().video.count > 45u; }, 20000))
        << "10 frames/s past the end of the 4 s file";
    EXPECT_TRUE(looping.isRunning());
    looping.stop();

    media::MediaEngine once;
    EventLog onceLog;
    onceLog.attach(once);
    once.setVideoSource(offlinePath(), false);
    once.setProfile(shippedProfile(kIsdn64, false));
    once.setBroadcastPort(freePort());
    ASSERT_TRUE(once.start());
    // Run state 5 is the last state the stream tests log after stop(); here it must arrive without
    // any stop() call.
    EXPECT_TRUE(waitFor([&] { return onceLog.runStates.contains(5); }, 10000))
        << "stops at the file's end";
    EXPECT_FALSE(once.isRunning());
    EXPECT_TRUE(onceLog.errors.isEmpty());
}

TEST_F(EngineSources, TransformPluginsProcessEveryEncodedPicture) {
    // The first registration of a name succeeds and a second under the same name is refused, so
    // the name is removed at the end to allow a rerun in the same process.
    ASSERT_TRUE(media::FrameFilterRegistry::add(QStringLiteral("Tavi Test Marker"),
                                                [] { return std::make_unique<MarkerFilter>(); }));
    EXPECT_FALSE(media::FrameFilterRegistry::add(QStringLiteral("Tavi Test Marker"),
                                                 [] { return std::make_unique<MarkerFilter>(); }));
    EXPECT_TRUE(media::FrameFilterRegistry::names().contains(QStringLiteral("Tavi Test Marker")));

    media::MediaEngine e;
    // An unregistered name yields nullptr and adds nothing, which is why transformPlugins() below
    // lists only the marker.
    EXPECT_EQ(e.addTransformPlugin(QStringLiteral("No Such Filter")), nullptr);
    auto filter = e.addTransformPlugin(QStringLiteral("Tavi Test Marker"));
    ASSERT_NE(filter, nullptr);
    filter->configure({{QStringLiteral("text"), QStringLiteral("hello")}});
    // The cast holds because the registered factory builds a MarkerFilter; it shows that
    // configure() reaches the plug-in's own settings.
    EXPECT_EQ(
        static_cast<MarkerFilter*>(filter.get())->settings.value(QStringLiteral("text")).toString(),
        QStringLiteral("hello"));
    EXPECT_EQ(e.transformPlugins(), QStringList{QStringLiteral("Tavi Test Marker")});

    e.setVideoSource(QStringLiteral("Device://Default_Video_Device"));
    e.setProfile(shippedProfile(kDsl256, false));
    e.setBroadcastPort(freePort());
    e.setPostviewEnabled(true);
    ASSERT_TRUE(e.start());
    // Waits until the plug-in has seen more than 20 pictures, then checks that it was started only
    // once for all of them.
    ASSERT_TRUE(waitFor([] { return MarkerFilter::processed > 20; }, 10000));
    EXPECT_EQ(MarkerFilter::started, 1);
    // The mark is in the source preview and in the encoded picture decoded back.
    const media::Picture source = e.sourcePreview();
    ASSERT_FALSE(source.isNull());
    EXPECT_EQ(QSize(source.width, source.height), QSize(320, 240));
    // Pixel (4, 4) lies inside the 16 x 16 white block of the 320 x 240 preview, so the source
    // preview shows pictures after the plug-in ran.
    EXPECT_GT(brightness(source, 4, 4), 230);
    ASSERT_TRUE(waitFor([&] { return !e.postview().isNull(); }, 5000));
    // The postview is the encoded picture decoded again, so the lower threshold leaves room for
    // the lossy codec softening the white block.
    EXPECT_GT(brightness(e.postview(), 4, 4), 180);
    const media::Picture small = e.sourcePreview(160, 160);
    // Asking for 160 x 160 keeps the 4:3 shape: 320 x 240 scaled to fit 160 wide becomes 160 x
    // 120.
    EXPECT_EQ(QSize(small.width, small.height), QSize(160, 120));
    e.stop();
    // stop() stops the plug-in once; removing all plug-ins and then the registry name leaves
    // nothing behind for later tests.
    EXPECT_EQ(MarkerFilter::stopped, 1);
    EXPECT_TRUE(e.removeAllTransformPlugins());
    EXPECT_TRUE(e.transformPlugins().isEmpty());
    media::FrameFilterRegistry::remove(QStringLiteral("Tavi Test Marker"));
}

// Vertical flipping moves the test picture's clock box (bottom left) to the top.
TEST_F(EngineSources, OptimisationFlipsAndDetectionFindsAProgressiveSource) {
    media::MediaEngine e;
    e.setVideoSource(QStringLiteral("Device://Default_Video_Device"));
    e.setProfile(shippedProfile(kDsl256, false));
    // prepare() on its own, without start(), is enough to produce source previews.
    ASSERT_TRUE(e.prepare());
    ASSERT_TRUE(waitFor([&] { return !e.sourcePreview().isNull(); }, 5000));
    const media::Picture upright = e.sourcePreview();
    e.unprepare();
    ASSERT_TRUE(
        e.setOptimization(media::optimization::FlippingVertical | media::optimization::Standard));
    ASSERT_TRUE(e.prepare());
    spin(500);
    ASSERT_TRUE(waitFor([&] { return !e.sourcePreview().isNull(); }, 5000));
    const media::Picture flipped = e.sourcePreview();
    ASSERT_EQ(flipped.width, upright.width);
    ASSERT_EQ(flipped.height, upright.height);
    int same = 0, mirrored = 0;
    // Every eighth column of row 60 is compared with row 60 and with its mirror row: for a
    // 240-line picture, row 60 maps to 240 - 1 - 60 = 179. A difference under 24 counts as a
    // match.
    for (int x = 0; x < upright.width; x += 8) {
        same += qAbs(brightness(upright, x, 60) - brightness(flipped, x, 60)) < 24;
        mirrored +=
            qAbs(brightness(upright, x, 60) - brightness(flipped, x, upright.height - 61)) < 24;
    }
    // More matches against the mirror row than against the same row shows that the picture is
    // upside down.
    EXPECT_GT(mirrored, same) << "rows 60 and height-61 exchanged";
    e.unprepare();

    e.setOptimization(0);
    e.setVideoSource(offlinePath(), true);
    // Detection runs on the looping file; after 2.5 s it must judge the file progressive, which is
    // reported as Standard.
    ASSERT_TRUE(e.startOptimizationDetection());
    spin(2500);
    EXPECT_EQ(e.optimizationResult(), media::optimization::Standard);
    e.endOptimizationDetection();
    // Detection prepared the engine itself, and ending the detection undoes that.
    EXPECT_FALSE(e.isPrepared()) << "prepared only for the detection";
}

TEST(DeviceCatalog, PluginListsAndChannelTable) {
    const auto plugins = media::devices::sourcePlugins();
    // The first two plug-ins offer the default video and audio device as resource 0, with media
    // types 2 and 1.
    ASSERT_GE(plugins.size(), 3);
    EXPECT_EQ(plugins[0].schemeType, QStringLiteral("DEVICE"));
    EXPECT_EQ(plugins[0].resources.value(0).name, QStringLiteral("Default_Video_Device"));
    EXPECT_EQ(plugins[0].resources.value(0).mediaType, 2);
    EXPECT_EQ(plugins[1].resources.value(0).name, QStringLiteral("Default_Audio_Device"));
    EXPECT_EQ(plugins[1].resources.value(0).mediaType, 1);
    // No device plug-ins, an unknown camera and a missing device node give empty results or false.
    EXPECT_TRUE(media::devices::devicePlugins().isEmpty());
    EXPECT_TRUE(media::devices::videoDevicePath(QStringLiteral("No Such Camera")).isEmpty());
    EXPECT_TRUE(media::devices::tvInputs(QStringLiteral("/nonexistent/video9")).isEmpty());
    EXPECT_FALSE(media::devices::tuneTvChannel(QStringLiteral("/nonexistent/video9"), 21));
    // Channels 2, 21 and 69 are in the table, while 15 and 0 are not and give 0. From 21 to 69 the
    // step is (855250 - 471250) / 48 = 8000 kHz.
    EXPECT_EQ(media::devices::channelFrequencyKHz(2), 48250);
    EXPECT_EQ(media::devices::channelFrequencyKHz(21), 471250);
    EXPECT_EQ(media::devices::channelFrequencyKHz(69), 855250);
    EXPECT_EQ(media::devices::channelFrequencyKHz(15), 0);
    EXPECT_EQ(media::devices::channelFrequencyKHz(0), 0);

    media::MediaEngine e;
    // An unknown camera leaves the engine with no TV inputs, so selecting input 0 fails and the
    // current input stays -1.
    e.setVideoSource(QStringLiteral("Device://No Such Camera"));
    EXPECT_TRUE(e.tvInputs().isEmpty());
    EXPECT_FALSE(e.selectTvInput(0));
    EXPECT_EQ(e.currentTvInput(), -1);
}
