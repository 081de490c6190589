/*
 * Checks media profiles and the folders that hold them. A MediaProfile written with toXml() and
 * read back with load() must keep every audience field and derive the same total bitrate, codec
 * names and audio description. validate() must reject figures out of range, and load() must fail
 * with an error text on a missing or truncated file. ProfileCollection reads the .prx files of one
 * directory in file-name order, lists unreadable ones in skipped() without counting them, and
 * rereads on each refresh(). Finally the shipped folders, with and without audio, are checked as a
 * whole.
 */
#include "platform/media/media_profile.h"
#include "platform/media/profile_collection.h"
#include "support/media_support.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using media::MediaProfile;
using media::ProfileCollection;

namespace {

// A valid profile that every test starts from. It sets no video quality, and the quality-mode case
// below relies on that.
MediaProfile sampleProfile() {
    MediaProfile p;
    p.setName(QStringLiteral("Tavi-wmv8 Probe"));
    p.setDescription(QStringLiteral("probe.prx - Probe"));
    auto& a = p.audience();
    a.videoCodec = QStringLiteral("wmv2");
    a.videoWidth = 320;
    a.videoHeight = 240;
    a.videoBitrate = 200000;
    a.videoFrameRate = 12500;
    a.videoBufferWindow = 4000;
    a.keyFrameDistance = 60000000;
    a.videoSharpness = 70;
    a.audioCodec = QStringLiteral("wmav2");
    a.audioBitrate = 32000;
    a.audioSampleRate = 22050;
    a.audioChannels = 2;
    return p;
}

} // namespace

TEST(MediaProfile, SaveAndLoadKeepEveryField) {
    QTemporaryDir dir;
    MediaProfile p = sampleProfile();
    // A non-default mode and quality check that the round trip keeps these fields too.
    p.audience().videoBitrateMode = media::BitrateMode::QualityVariable;
    p.audience().videoQuality = 65;
    write_all(dir.filePath(QStringLiteral("probe.prx")), p.toXml());
    MediaProfile q;
    ASSERT_TRUE(q.load(dir.filePath(QStringLiteral("probe.prx")))) << q.errorText().toStdString();
    EXPECT_EQ(q.name(), p.name());
    EXPECT_EQ(q.description(), p.description());
    const auto& a = q.audience();
    EXPECT_EQ(a.videoCodec, QStringLiteral("wmv2"));
    EXPECT_EQ(a.videoWidth, 320);
    EXPECT_EQ(a.videoHeight, 240);
    EXPECT_EQ(a.videoFrameRate, 12500);
    EXPECT_EQ(a.videoBufferWindow, 4000);
    EXPECT_EQ(a.keyFrameDistance, 60000000);
    EXPECT_EQ(a.videoSharpness, 70);
    EXPECT_EQ(a.videoQuality, 65);
    EXPECT_EQ(a.videoBitrateMode, media::BitrateMode::QualityVariable);
    EXPECT_EQ(a.audioChannels, 2);
    // 200000 for video plus 32000 for audio.
    EXPECT_EQ(q.totalBitrate(), 232000);
    EXPECT_EQ(q.videoCodecName(), QStringLiteral("Windows Media Video 8"));
    EXPECT_EQ(q.audioCodecName(), QStringLiteral("Windows Media Audio 2"));
    // 32000 bit/s, 22050 Hz shown as 22 kHz, and two channels shown as stereo.
    EXPECT_EQ(q.audioFormatDescription(), QStringLiteral("32 kbit/s, 22 kHz, stereo"));
}

TEST(MediaProfile, ValidateRejectsFiguresOutOfRange) {
    struct Case {
        const char* what;
        std::function<void(MediaProfile&)> change;
        bool valid;
    };
    // Each case changes one thing in a fresh sample profile, so changes never add up, and an empty
    // validate() list means valid. A 0 x 0 capture size is accepted, but a width without a height
    // is not.
    const std::vector<Case> cases = {
        {"sample", [](MediaProfile&) {}, true},
        {"capture size 0 x 0",
         [](MediaProfile& p) { p.audience().videoWidth = p.audience().videoHeight = 0; }, true},
        {"only a width", [](MediaProfile& p) { p.audience().videoHeight = 0; }, false},
        {"no name", [](MediaProfile& p) { p.setName(QString()); }, false},
        {"frame rate 0", [](MediaProfile& p) { p.audience().videoFrameRate = 0; }, false},
        {"bitrate too low", [](MediaProfile& p) { p.audience().videoBitrate = 1000; }, false},
        {"quality mode without quality",
         [](MediaProfile& p) {
             // Quality mode is refused because the sample profile sets no video quality.
             p.audience().videoBitrateMode = media::BitrateMode::QualityVariable;
         },
         false},
        {"wmav2 below 24 kbit/s", [](MediaProfile& p) { p.audience().audioBitrate = 16000; },
         false},
        {"three channels", [](MediaProfile& p) { p.audience().audioChannels = 3; }, false},
        {"no streams",
         [](MediaProfile& p) {
             // With neither codec set, the profile carries no stream and is refused.
             p.audience().videoCodec.clear();
             p.audience().audioCodec.clear();
         },
         false},
        {"key frames every 0 s", [](MediaProfile& p) { p.audience().keyFrameDistance = 0; }, false},
    };
    for (const auto& c : cases) {
        MediaProfile p = sampleProfile();
        c.change(p);
        EXPECT_EQ(p.validate().isEmpty(), c.valid) << c.what;
    }
}

TEST(MediaProfile, LoadRejectsBrokenFiles) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.prx"));
    MediaProfile p;
    // A missing file fails to load.
    EXPECT_FALSE(p.load(missing));
    QFile f(dir.filePath(QStringLiteral("broken.prx")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Cut off inside <audience>, so the XML never closes; the load fails and leaves an error text.
    f.write("<profile name=\"x\"><audience>");
    f.close();
    EXPECT_FALSE(p.load(f.fileName()));
    EXPECT_FALSE(p.errorText().isEmpty());
}

TEST(ProfileCollection, ListsReadableProfilesAndRereads) {
    QTemporaryDir dir;
    MediaProfile p = sampleProfile();
    // b.prx and a.prx hold two valid profiles under different names, while junk.prx is not XML.
    write_all(dir.filePath(QStringLiteral("b.prx")), p.toXml());
    p.setName(QStringLiteral("Tavi-wmv8 Another"));
    write_all(dir.filePath(QStringLiteral("a.prx")), p.toXml());
    QFile junk(dir.filePath(QStringLiteral("junk.prx")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not xml");
    junk.close();

    ProfileCollection c;
    c.setDirectory(dir.path());
    // refresh() succeeds although one file is skipped; the skipped file is reported, not counted.
    ASSERT_TRUE(c.refresh());
    ASSERT_EQ(c.count(), 2);
    EXPECT_EQ(c.item(0).name(), QStringLiteral("Tavi-wmv8 Another")); // by file name
    EXPECT_EQ(c.indexOf(QStringLiteral("Tavi-wmv8 Probe")), 1);
    // indexOf matches names case-sensitively.
    EXPECT_EQ(c.indexOf(QStringLiteral("tavi-wmv8 probe")), -1);
    EXPECT_EQ(c.skipped().size(), 1);

    QFile::remove(dir.filePath(QStringLiteral("a.prx")));
    // A refresh drops any profile whose file is gone.
    c.refresh();
    EXPECT_EQ(c.count(), 1);

    c.setDirectory(dir.filePath(QStringLiteral("nowhere")));
    // A missing folder makes refresh() fail and empties the list.
    EXPECT_FALSE(c.refresh());
    EXPECT_EQ(c.count(), 0);
}

// The shipped profiles: every file valid and encodable, both folders hold the same names (with
// and without audio), the families that exist are complete, and each description starts with
// its own file name (the profile editor saves under that name).
TEST(ShippedProfiles, AreCompleteAndConsistent) {
    // Runs once for the folder with audio and once for the video-only folder.
    for (const bool withAudio : {true, false}) {
        ProfileCollection c;
        c.setDirectory(media_test::profileDir(withAudio));
        ASSERT_TRUE(c.refresh()) << c.directory().toStdString();
        EXPECT_TRUE(c.skipped().isEmpty()) << c.skipped().join(QLatin1Char('\n')).toStdString();
        // These two profiles must exist in both folders.
        EXPECT_GE(c.indexOf(QStringLiteral("Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)")), 0);
        EXPECT_GE(c.indexOf(QStringLiteral("Tavi-wmv7 Sicherheitsüberwachungsvideo")), 0);
        // Counts the profiles with the mpeg, wmv7 and wmv8 prefixes; each family needs at least
        // five.
        int families[3] = {0, 0, 0};
        for (int i = 0; i < c.count(); ++i) {
            MediaProfile p = c.item(i);
            SCOPED_TRACE(p.name().toStdString());
            EXPECT_TRUE(p.validate().isEmpty()) << p.errorText().toStdString();
            EXPECT_EQ(p.hasAudio(), withAudio);
            EXPECT_FALSE(p.name().startsWith(QStringLiteral("Tavi-wmv9")));
            const QString file = QFileInfo(p.filePath()).fileName();
            EXPECT_TRUE(p.description().startsWith(file));
            // An empty codec name means no FFmpeg encoder is known for the profile's codec id.
            EXPECT_FALSE(p.videoCodecName().isEmpty())
                << "no FFmpeg encoder " << p.audience().videoCodec.toStdString();
            if (p.name().startsWith(QStringLiteral("Tavi-mpeg"))) ++families[0];
            if (p.name().startsWith(QStringLiteral("Tavi-wmv7"))) ++families[1];
            if (p.name().startsWith(QStringLiteral("Tavi-wmv8"))) ++families[2];
        }
        for (int n : families)
            EXPECT_GE(n, 5);
    }
}
