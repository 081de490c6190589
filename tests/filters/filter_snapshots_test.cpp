// Snapshots of the filter object: manual, scheduled and motion snapshots with their
// precedence, the clean-up every 62nd call, and which files the clean-up deletes.

#include "core/funktionen.h"
#include "filter_fixture.h"
#include "filters/snapshot_files.h"
#include "platform/media/image_grabber_filter.h"
#include "platform/media/media_engine.h"
#include "support/media_support.h"
#include "support/picture_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The kit keys under which the filter object configures its grabber and motion filter for slot 1;
// started() binds the recording filters to these keys, so later configure calls land in grabber_
// and motion_.
const QString kGrabber1 = QStringLiteral("SOFTWARE\\MontiVision\\GrabberWME1\\Settings");
const QString kMotion1 = QStringLiteral("SOFTWARE\\MontiVision\\MotionDetectionWME1\\Settings");

class SnapshotTest : public FilterFixture {
protected:
    // The clock is fixed at 2024-05-06 07:00:00 so snapshot names and the schedule are
    // predictable, and the folder is stored before any make(), because Init_FilterClass reads the
    // settings when the object is made.
    void SetUp() override {
        media_test::ensureApp();
        FilterFixture::SetUp();
        clock_ = QDateTime(QDate(2024, 5, 6), QTime(7, 0, 0));
        folder_ = env_.root() + "/snaps";
        QDir().mkpath(folder_);
        storeFor("mvarIGPfad", folder_);
    }

    // A filter object whose grabber and motion detector were attached at `clock_`, with
    // recording stand-ins bound in their place.
    Filter_Class& started() {
        // Stored before make() so that Init_FilterClass reads it; FilterCheckStart is expected to
        // succeed with it set.
        storeFor("mvarIGMDactiv", "1");
        Filter_Class& f = make();
        // The engine only lives for the attach step; what the tests rely on is that attaching
        // happened at clock_.
        VideoEngine engine;
        EXPECT_TRUE(f.FilterCheckStart(engine));
        bind_kit_filter(kGrabber1, grabber_);
        bind_kit_filter(kMotion1, motion_);
        // Clearing after binding means requested() sees only what later Do_IG calls send.
        grabber_->configured.clear();
        return f;
    }
    // The snapshot names asked of the grabber so far (each followed by its trigger).
    QStringList requested() const {
        // FileName and Trigger may arrive in separate configure calls, so pending carries the last
        // name forward: {FileName: A}, {Trigger: 1}, {Trigger: 1} gives [A, A].
        QStringList names;
        QString pending;
        for (const QVariantMap& m : grabber_->configured) {
            if (m.contains("FileName")) pending = m.value("FileName").toString();
            if (m.value("Trigger").toString() == "1") names << pending;
        }
        return names;
    }
    // Moves the clock that make() handed to the filter object, so Do_IG sees the new time.
    void advance(int seconds) { clock_ = clock_.addSecs(seconds); }
    void touch(const QString& name) {
        QFile f(folder_ + "/" + name);
        // On failure the ASSERT leaves only this helper, and the test then goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // When a file was made, as the snapshot list reads it.
    QDateTime madeAt(const QString& name) const {
        const QFileInfo info(folder_ + "/" + name);
        const QDateTime born = info.birthTime();
        // Falls back to the modification time where the file system reports no birth time.
        return born.isValid() ? born : info.lastModified();
    }
    QStringList files() const {
        QStringList names = QDir(folder_).entryList(QDir::Files);
        names.sort();
        return names;
    }
    // Counts debug lines of the webcam's section that equal "Start Delete_IG", one per clean-up.
    int cleanUps() const { return int(log_lines(debug_log(), section()).count("Start Delete_IG")); }

    QString folder_;
    // Shared so the kit store can hold the filter while the test keeps a handle to inspect it.
    std::shared_ptr<RecordingFilter> grabber_ = std::make_shared<RecordingFilter>();
    std::shared_ptr<RecordingFilter> motion_ = std::make_shared<RecordingFilter>();
};

} // namespace

// The name is the prefix plus the call's clock as yyyyMMddhhmmss: 23:59:58 on 2024-12-31 gives
// Manuell_20241231235958, and the kit keeps that name with Trigger "1".
TEST_F(SnapshotTest, AManualSnapshotIsNamedByItsMoment) {
    Filter_Class& f = started();
    clock_ = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58));
    f.Do_IG(true);
    EXPECT_EQ(requested(), QStringList{"Manuell_20241231235958"});
    EXPECT_EQ(kit(kGrabber1, "FileName"), "Manuell_20241231235958");
    EXPECT_EQ(kit(kGrabber1, "Trigger"), "1");
}

// With a 300 s interval, 07:05:00 is exactly 300 s after the 07:00:00 attach and not due, while
// 07:05:01 (301 s) is. The next is due 301 s later, at 07:10:02, which becomes
// lastScheduledSnapshot.
TEST_F(SnapshotTest, TheScheduleTakesASnapshotOnceMoreThanTheIntervalHasPassed) {
    storeFor("mvarIGactiv", "1");
    Filter_Class& f = started(); // attached at 07:00:00, interval 300 s
    QStringList taken;
    for (int second = 1; second <= 700; ++second) {
        advance(1);
        f.Do_IG(false);
    }
    EXPECT_EQ(requested(), (QStringList{"Schedule_20240506070501", "Schedule_20240506071002"}));
    EXPECT_EQ(f.lastScheduledSnapshot(), QDateTime(QDate(2024, 5, 6), QTime(7, 10, 2)));
}

// With a 10 s interval, 07:00:11 is due, and that call takes only the scheduled shot even though
// Record is 1. At :12 and :13 the schedule is not due, so Record gives two motion shots and two
// status lines.
TEST_F(SnapshotTest, TheScheduleWinsOverMotionAndMotionNeedsMDactiv) {
    storeFor("mvarIGactiv", "1");
    storeFor("mvarIGInterval", "10");
    storeFor("mvarMDactiv", "1");
    Filter_Class& f = started();
    motion_->outs = {{"Record", "1"}};
    advance(11);
    f.Do_IG(false); // due: the schedule only
    advance(1);
    f.Do_IG(false); // motion
    advance(1);
    f.Do_IG(false);
    EXPECT_EQ(requested(), (QStringList{"Schedule_20240506070011", "Motion_20240506070012",
                                        "Motion_20240506070013"}));
    EXPECT_EQ(log_lines(status_log(), section()).count("Motion detected !"), 2);

    // Neither call adds a name: at :14 mvarMDactiv is off, and at :15 Record is "0".
    f.setMDactiv(false); // "Record" is ignored now
    advance(1);
    f.Do_IG(false);
    motion_->outs = {{"Record", "0"}};
    f.setMDactiv(true);
    advance(1);
    f.Do_IG(false);
    EXPECT_EQ(requested().size(), 3);
}

// 61 calls, six of them manual (calls 10 to 60), run no clean-up. The 62nd does and resets the
// tick counter to 0; the next 61 do not, and call 124 does even though it is manual.
TEST_F(SnapshotTest, TheCleanUpRunsAtEverySixtySecondCallManualOnesIncluded) {
    Filter_Class& f = started();
    for (int call = 1; call <= 61; ++call)
        f.Do_IG(call % 10 == 0);
    EXPECT_EQ(cleanUps(), 0);
    f.Do_IG(false);
    EXPECT_EQ(cleanUps(), 1);
    EXPECT_EQ(f.tickCounter(), 0);
    for (int call = 63; call <= 123; ++call)
        f.Do_IG(false);
    EXPECT_EQ(cleanUps(), 1);
    f.Do_IG(true);
    EXPECT_EQ(cleanUps(), 2);
}

TEST_F(SnapshotTest, CleanUpByNumberKeepsTheNewestOwnSnapshotsAndNothingElse) {
    // Each of these misses the own-snapshot form (case, extension, suffix, digit count), so no
    // clean-up touches them.
    const QStringList others = {"Urlaub.jpg",
                                "notes.txt",
                                "Schedule_2024.jpg",
                                "motion_20240101000000.jpg",
                                "Schedule_20240101000000.jpeg",
                                "Manuell_20240101000000.jpg.part"};
    for (const QString& name : others)
        touch(name);
    // Made oldest first (so creation time and name agree).
    QStringList own;
    for (int i = 0; i < 6; ++i) {
        own << QStringLiteral("Schedule_2024050607000%1.jpg").arg(i);
        touch(own.last());
    }
    // Keeping 2 of the six own files leaves own[4] and own[5], the last made.
    storeFor("mvarIGDeletecount", "2");
    Filter_Class& f = make();
    f.Delete_IG();
    QStringList expected = others;
    expected << own[4] << own[5];
    expected.sort();
    EXPECT_EQ(files(), expected);

    // A count of 0 deletes every own snapshot and still leaves the others.
    f.setIGDeletecount(0); // keeps none
    f.Delete_IG();
    QStringList onlyOthers = others;
    onlyOthers.sort();
    EXPECT_EQ(files(), onlyOthers);
}

TEST_F(SnapshotTest, CleanUpByAgeDeletesOnlySnapshotsOlderThanTheLimit) {
    touch("Motion_20240101000000.jpg");
    touch("Manuell_20240101000001.jpg");
    touch("Familie.jpg");
    // The files' own times count (not the stamps in their names), to the second: the newer
    // snapshot is made again until it carries a later second than the older ones.
    const qint64 older = std::max(madeAt("Motion_20240101000000.jpg").toSecsSinceEpoch(),
                                  madeAt("Manuell_20240101000001.jpg").toSecsSinceEpoch());
    QDateTime newer;
    // The file is made again until its time, in whole seconds, is after both older files, with at
    // most 5 s of tries.
    ASSERT_TRUE(media_test::waitFor(
        [&] {
            QFile::remove(folder_ + "/Schedule_20240101000002.jpg");
            touch("Schedule_20240101000002.jpg");
            newer = madeAt("Schedule_20240101000002.jpg");
            return newer.toSecsSinceEpoch() > older;
        },
        5000));
    // Mode 1 deletes by age with a limit of 1. At clock newer + 1 s the newer file is 1 s old and
    // stays, while the older two are at least 2 s old and go.
    storeFor("mvarIGDeleteMode", "1");
    storeFor("mvarIGDeleteInterval", "1");
    Filter_Class& f = make();
    // One second after the newer one was made: it is as old as the limit and stays, the older
    // ones are past it.
    clock_ = newer.addSecs(1);
    f.Delete_IG();
    EXPECT_EQ(files(), (QStringList{"Familie.jpg", "Schedule_20240101000002.jpg"}));
}

// The cases show the form: an exact, case-sensitive prefix, an underscore, exactly 14 digits, then
// ".jpg" in lower case and nothing after it.
TEST_F(SnapshotTest, OwnSnapshotNames) {
    const struct {
        const char* name;
        bool own;
    } cases[] = {
        {"Manuell_20240506070809.jpg", true},
        {"Schedule_20240506070809.jpg", true},
        {"Motion_20240506070809.jpg", true},
        {"Motion_2024050607080.jpg", false},
        {"Motion_202405060708091.jpg", false},
        {"Motion_2024050607080x.jpg", false},
        {"motion_20240506070809.jpg", false},
        {"Motion_20240506070809.JPG", false},
        {"Motion_20240506070809.jpg.part", false},
        {"XMotion_20240506070809.jpg", false},
        {"Urlaub.jpg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_own_snapshot(QString::fromLatin1(c.name)), c.own) << c.name;
}

TEST_F(SnapshotTest, AFailedSnapshotIsAnErrorLine) {
    // The folder does not exist, so writing the snapshot fails.
    storeFor("mvarIGPfad", env_.root() + "/missing");
    Filter_Class& f = started();
    auto grabber = std::make_shared<media::ImageGrabberFilter>();
    bind_kit_filter(kGrabber1, grabber);
    ASSERT_TRUE(grabber->start(64, 48));
    f.Do_IG(true);
    // Grey frames are fed until the grabber clears Trigger, which shows it handled the request.
    ASSERT_TRUE(media_test::waitFor(
        [&] {
            auto p = media_test::make_picture(64, 48, [](int, int) { return uint8_t(80); });
            grabber->process(p.get(), 0);
            return read_kit_value(kGrabber1, "Trigger", 1) == 0;
        },
        5000));
    // The failure shows up on the next call as one error line under the "/ Grab_IG" section,
    // naming the missing folder and the Manuell_ prefix.
    f.Do_IG(false);
    const QStringList errors = log_lines(error_log(), section() + " / Grab_IG");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(env_.root() + "/missing/Manuell_")) << errors[0].toStdString();
    grabber->stop();
}
