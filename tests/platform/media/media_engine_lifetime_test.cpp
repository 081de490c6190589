// The end of an engine's life: destroyed while it runs, with a viewer, an archive and pictures
// on their way from the capture thread to the encoder.

#include "engine_fixture.h"
#include "stream_viewer.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace media_test;

namespace {

class EngineLifetime : public EngineTest {};

// Holds the capture thread on every picture, so that the engine is likely destroyed while a
// picture is between the plug-ins and the encoder.
struct SlowFilter : media::FrameFilter {
    explicit SlowFilter(std::shared_ptr<std::atomic<int>> count) : pictures(std::move(count)) {}
    void process(AVFrame*, int64_t) override {
        ++*pictures;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    std::shared_ptr<std::atomic<int>> pictures;
};

} // namespace

TEST_F(EngineLifetime, DestroyingARunningEngineStopsItsThreadsAndKeepsTheArchive) {
    QTemporaryDir dir;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString archive = dir.filePath(QStringLiteral("Tavi_%1.wmv").arg(round));
        const int port = freePort();
        auto pictures = std::make_shared<std::atomic<int>>(0);
        auto e = std::make_unique<media::MediaEngine>();
        EventLog log;
        log.attach(*e);
        ASSERT_TRUE(e->setVideoSource(QStringLiteral("Device://Default_Video_Device")));
        ASSERT_TRUE(e->setAudioSource(QStringLiteral("Device://Default_Audio_Device")));
        ASSERT_TRUE(e->setProfile(shippedProfile(kDsl256, true)));
        ASSERT_TRUE(e->setBroadcastPort(port));
        ASSERT_TRUE(
            e->addTransformPlugin(QStringLiteral("slow"), std::make_shared<SlowFilter>(pictures)));
        e->setArchiveFileName(archive);
        e->setAutoArchive(true);
        ASSERT_TRUE(e->start()) << log.errorTexts.join(QLatin1Char(';')).toStdString();
        stream_test::Viewer viewer(port);
        ASSERT_TRUE(viewer.ok());
        ASSERT_TRUE(waitFor(
            [&] { return e->statistics().clients == 1 && *pictures > 5 + 5 * round; }, 10000));

        e.reset(); // no stop()
        const int pictured = *pictures;
        spin(300); // queued events of the engine must not reach anything
        EXPECT_EQ(*pictures, pictured) << "a capture thread outlived its engine";
        EXPECT_TRUE(viewer.readToEnd()) << "the viewer was not disconnected";
        EXPECT_GT(probeDuration(archive), 0.0) << "the archive was not finished";
    }
}
