// Archive files: limits, validity after a stop, a limit and a kill.

#include "engine_fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace media_test;

namespace {

class EngineArchive : public EngineTest {};

// Attaches the log before any setter so that every event from start() on is recorded, loops the
// sample as both video and audio, and turns on auto-archiving so that start() opens the archive
// file itself; a failed ASSERT here returns only from this helper.
void configure(media::MediaEngine& e, EventLog& log, const QString& file) {
    log.attach(e);
    ASSERT_TRUE(e.setVideoSource(samplePath(), true));
    ASSERT_TRUE(e.setAudioSource(samplePath(), true));
    ASSERT_TRUE(e.setProfile(shippedProfile(kIsdn64, true)));
    ASSERT_TRUE(e.setBroadcastPort(freePort()));
    e.setArchiveFileName(file);
    e.setAutoArchive(true);
}

} // namespace

// Closed by the duration limit while the encoder keeps running; then a second file is closed by
// a tiny size limit. Both play and stay within their limits.
TEST_F(EngineArchive, LimitsCloseValidFilesWithinThem) {
    QTemporaryDir dir;
    const QString timed = dir.filePath(QStringLiteral("Tavi_timed.wmv"));
    {
        media::MediaEngine e;
        EventLog log;
        configure(e, log, timed);
        e.setArchiveDurationLimit(3000);
        ASSERT_TRUE(e.start());
        // The test treats archive state 3 as the closing event and expects exactly state 1 and
        // then state 3, so the duration limit closes the file once while the engine keeps running.
        ASSERT_TRUE(waitFor([&] { return log.archiveStates.contains(3); }, 10000));
        EXPECT_EQ(log.archiveStates, (QList<int>{1, 3}));
        EXPECT_TRUE(e.isRunning()) << "the stream goes on after the archive closed";
        EXPECT_FALSE(e.isArchiving());
        EXPECT_EQ(log.configChanges.value(0), qMakePair(600, timed));
        e.stop();
        // Gives queued events time to arrive, so that a second close event caused by stop() would
        // show up in archiveStates.
        spin(100);
        EXPECT_EQ(log.archiveStates, (QList<int>{1, 3})) << "no second stop event";
    }
    // The limit was 3000 ms, so the file must be longer than 2 s and no longer than 3.1 s, which
    // allows 0.1 s of slack above the limit.
    const double d = probeDuration(timed);
    EXPECT_GT(d, 2.0);
    EXPECT_LE(d, 3.1);
    const Decoded all = decode(timed, 60);
    EXPECT_GE(all.videoFrames, 20);
    EXPECT_GE(all.audioFrames, 40);
    EXPECT_TRUE(all.errors.isEmpty()) << all.errors.toStdString();

    const QString sized = dir.filePath(QStringLiteral("Tavi_sized.wmv"));
    {
        media::MediaEngine e;
        EventLog log;
        configure(e, log, sized);
        e.setArchiveSizeLimit(20000);
        ASSERT_TRUE(e.start());
        ASSERT_TRUE(waitFor([&] { return log.archiveStates.contains(3); }, 10000));
        // Once the size limit has closed the file, the engine's byte count must equal the size on
        // disk, so everything counted has been written.
        EXPECT_EQ(e.statistics().archiveBytes, QFileInfo(sized).size());
        e.stop();
    }
    // A limit of 20000 bytes must keep the file at or under 20000 bytes and above 10000, so it
    // must not close far too early.
    EXPECT_LE(QFileInfo(sized).size(), 20000);
    EXPECT_GT(QFileInfo(sized).size(), 10000);
    const Decoded small = decode(sized, 60);
    EXPECT_GE(small.videoFrames, 3);
    EXPECT_TRUE(small.errors.isEmpty()) << small.errors.toStdString();
}

TEST_F(EngineArchive, StopClosesAPlayableFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tavi_stop.wmv"));
    media::MediaEngine e;
    EventLog log;
    configure(e, log, file);
    ASSERT_TRUE(e.start());
    // 2.5 s of streaming gives the archive more than 1 s and more than 5000 bytes before stop()
    // has to close it.
    spin(2500);
    const media::EngineStatistics st = e.statistics();
    EXPECT_GT(st.archiveDurationMs, 1000);
    EXPECT_GT(st.archiveBytes, 5000);
    e.stop();
    // stop() must deliver both the open and the close event within 3 s.
    ASSERT_TRUE(waitFor([&] { return log.archiveStates == QList<int>{1, 3}; }, 3000));
    EXPECT_GT(probeDuration(file), 1.5);
    EXPECT_EQ(probeStreams(file),
              (QStringList{QStringLiteral("wmv1,160,120"), QStringLiteral("wmav2")}));
}

TEST_F(EngineArchive, MissingFileNameIsAnErrorEvent) {
    media::MediaEngine e;
    EventLog log;
    // Auto-archiving with an empty file name makes start() fail and report ArchiveFileNameNotSet.
    configure(e, log, QString());
    EXPECT_FALSE(e.start());
    ASSERT_TRUE(waitFor([&] { return !log.errors.isEmpty(); }, 3000));
    EXPECT_EQ(log.errors.value(0), media::error::ArchiveFileNameNotSet);
    EXPECT_EQ(e.runState(), media::RunState::Stopped);
}

// A killed process leaves a file that plays up to its last packets.
TEST_F(EngineArchive, FileStaysPlayableAfterAKill) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tavi_killed.wmv"));
    QProcess cast;
    // The engine runs in its own process, so kill() ends it without any chance to close the
    // archive.
    cast.start(buildDir() + QStringLiteral("/tavi-cast"),
               {QStringLiteral("--video"), samplePath(), QStringLiteral("--audio"), samplePath(),
                QStringLiteral("--repeat"), QStringLiteral("--profile"), kIsdn64,
                QStringLiteral("--port"), QString::number(freePort()), QStringLiteral("--archive"),
                file});
    ASSERT_TRUE(cast.waitForStarted(5000));
    // Waits until more than 40000 bytes are on disk, so there are packets left to decode after the
    // kill.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(file).size() > 40000; }, 20000));
    cast.kill();
    cast.waitForFinished(5000);
    const Decoded d = decode(file, 60);
    EXPECT_GE(d.videoFrames, 10);
    EXPECT_GE(d.audioFrames, 10);
}
