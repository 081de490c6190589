// The rules behind the preview and statistics windows that need no engine: the preview's
// size from the profile and its layout, the statistics' texts, the recording mixer.

#include "core/dialogs.h"
#include "core/languages.h"
#include "core/profile_info.h"
#include "platform/media/media_statistics.h"
#include "support/temp_env.h"
#include "webcam/encoder_statistics.h"
#include "webcam/preview_size.h"
#include "webcam/recording_mixer.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Builds a ProfileInfo from the four figures as strings, the form the profile reader hands them
// in; every other field keeps its default.
ProfileInfo profile(const char* vw, const char* vh, const char* cw, const char* ch) {
    ProfileInfo p;
    p.VideoWidth = QString::fromUtf8(vw);
    p.VideoHeight = QString::fromUtf8(vh);
    p.CaptureWidth = QString::fromUtf8(cw);
    p.CaptureHeight = QString::fromUtf8(ch);
    return p;
}

// In twips, added once to each side of the window size; kDesign is the 6525 x 4995 design size
// with this allowance added.
const QSize kAllowance(100, 100);
const QSize kDesign(6525 + 100, 4995 + 100);

} // namespace

// Picture sizes as the preview takes them from a profile: the profile's video size when its width
// is set, otherwise the capture size.
TEST(PreviewSize, PictureFromTheProfileOrTheCaptureSize) {
    struct Case {
        const char* what;
        ProfileInfo info;
        QSize expected;
    };
    // "1.024" is no number in the default C locale, so that width reads as 0 while the height
    // still reads as 768.
    const Case cases[] = {
        {"the profile's size", profile("320", "240", "640", "480"), {320, 240}},
        {"width 0: the capture size", profile("0", "0", "640", "480"), {640, 480}},
        {"width 0 with a height: still the capture size",
         profile("0", "120", "176", "144"),
         {176, 144}},
        {"no figures at all (no video source)", profile("", "", "", ""), {0, 0}},
        {"a capture size with group separators", profile("0", "0", "1.024", "768"), {0, 768}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preview_picture_size(c.info), c.expected) << c.what;

    // In a locale that groups thousands, the capture size reads as written there.
    const QLocale old;
    // QLocale::setDefault changes every QLocale() built after it, so the old default is put back
    // at the end for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(preview_picture_size(profile("0", "0", "1.024", "768")), QSize(1024, 768));
    QLocale::setDefault(old);
}

// Each pixel is 15 twips; the window adds 300 twips of width, 2010 of height and the allowance.
// For 320 x 240: 4800 + 300 + 100 = 5200 wide and 3600 + 2010 + 100 = 5710 high.
TEST(PreviewSize, WidthsUpTo100KeepTheDesignSize) {
    struct Case {
        QSize picture;
        QSize window; // twips, allowance included
    };
    const Case cases[] = {
        {{0, 0}, kDesign},          {{100, 400}, kDesign},
        {{-5, 10}, kDesign},        {{101, 80}, {101 * 15 + 300 + 100, 80 * 15 + 2010 + 100}},
        {{320, 240}, {5200, 5710}}, {{640, 480}, {9600 + 400, 7200 + 2110}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preview_window_size(c.picture, kAllowance), c.window) << c.picture.width();
    // With no allowance the design size is the bare 6525 x 4995.
    EXPECT_EQ(preview_window_size({80, 60}, QSize(0, 0)), QSize(6525, 4995));
    // A heading wider than the picture widens the window, not its height.
    EXPECT_EQ(preview_window_size({160, 120}, kAllowance, 3500),
              QSize(3500 + 300 + 100, 120 * 15 + 2010 + 100));
    // 320 pixels are 4800 twips, already wider than the 3500 heading, so the size stays as without
    // a heading.
    EXPECT_EQ(preview_window_size({320, 240}, kAllowance, 3500), QSize(5200, 5710));
    // A width up to 100 keeps the design size even when the heading is wider.
    EXPECT_EQ(preview_window_size({80, 60}, kAllowance, 9000), kDesign);
}

// The 5200 x 5710 window is the one sized above for 320 x 240; innerWidth 4800 takes back the 300
// twips of margin and the 100 of allowance.
TEST(PreviewSize, LayoutWithAndWithoutTheLevelMeter) {
    // A window sized for 320 x 240 shows the picture frame 320 pixels wide; the level
    // meter takes 700 twips of its height.
    const PreviewLayout plain = preview_layout({5200, 5710}, false, kAllowance);
    EXPECT_TRUE(plain.valid);
    EXPECT_EQ(plain.innerWidth, 4800);
    EXPECT_EQ(plain.innerHeight, 3610);
    EXPECT_EQ(plain.buttonsTop, 3610 + 800);
    const PreviewLayout audio = preview_layout({5200, 5710}, true, kAllowance);
    EXPECT_EQ(audio.innerWidth, 4800);
    // The level meter takes its 700 twips from the picture height: 3610 - 700 = 2910.
    EXPECT_EQ(audio.innerHeight, 2910);
    EXPECT_EQ(audio.audioTop, 2910 + 1300);
    EXPECT_EQ(audio.buttonsTop, 2910 + 800);
    // Too small for a picture.
    EXPECT_FALSE(preview_layout({299, 5000}, false, QSize(0, 0)).valid);
    EXPECT_FALSE(preview_layout({5000, 2600}, true, QSize(0, 0)).valid);
    EXPECT_TRUE(preview_layout({300, 2000}, false, QSize(0, 0)).valid); // an empty frame still fits
}

// Times are cut down to whole seconds, and hours run past 24. 90000000 ms are 25 hours; a negative
// time shows as zero.
TEST(EncoderStatisticsTexts, EncoderTimeCountsHoursPastADay) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "00:00:00"},        {999, "00:00:00"},   {61000, "00:01:01"},    {3661000, "01:01:01"},
        {90000000, "25:00:00"}, {-5000, "00:00:00"}, {359999000, "99:59:59"}};
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(encoder_time_text(ms), QString::fromLatin1(text)) << ms;
}

// Shows how each figure is scaled and rounded. Bits/s are shown in thousands with one decimal
// (1234567 → 1234,6; 250 → 0,3). Frame rates are stored in thousandths (14985 → 15,0). Stream
// bytes are in units of 1024 (2048 → 2,0). Archive duration is in ms with three decimals. Archive
// size is in thousands of bytes, and sample counts are shown without a group separator.
TEST(EncoderStatisticsTexts, FiguresInTheUsersLocale) {
    media::EngineStatistics st;
    st.encodingTimeMs = 12500;
    st.clients = 3;
    st.archiveDurationMs = 12345;
    st.archiveBytes = 1234000;
    st.video.present = true;
    st.video.averageBitrate = 1234567;
    st.video.currentBitrate = 250;
    st.video.expectedBitrate = 1500000;
    st.video.averageRate = 14985;
    st.video.currentRate = 15000;
    st.video.expectedRate = 15000;
    st.video.bytes = 2048;
    st.video.droppedBytes = 0;
    st.video.count = 12;
    st.video.dropped = 2;
    st.audio.present = true;
    st.audio.averageBitrate = 32000;
    st.audio.currentBitrate = 31999;
    st.audio.expectedBitrate = 20050;
    st.audio.averageRate = 22050000;
    st.audio.currentRate = 22050000;
    st.audio.expectedRate = 22050000;
    st.audio.bytes = 1500;
    st.audio.count = 1234567;
    st.audio.dropped = 1024;

    // The locale is passed in, so the result doesn't depend on the program's default locale.
    const EncoderStatistics de = format_engine_statistics(st, QLocale(QLocale::German));
    EXPECT_EQ(de.encoderTime, "00:00:12");
    EXPECT_EQ(de.clientsNow, "3");
    EXPECT_EQ(de.archiveDuration, "12,345 s");
    EXPECT_EQ(de.archiveSize, "1234 KByte"); // no group separator
    EXPECT_EQ(de.video.bitrateAvg, "1234,6 Kbit/s");
    EXPECT_EQ(de.video.bitrateNow, "0,3 Kbit/s");
    EXPECT_EQ(de.video.bitrateExpected, "1500,0 Kbit/s");
    EXPECT_EQ(de.video.rateAvg, "15,0 Frames/s");
    EXPECT_EQ(de.video.rateExpected, "15,0 Frames/s");
    EXPECT_EQ(de.video.bytes, "2,0 KBytes");
    EXPECT_EQ(de.video.bytesDropped, "0,0 KBytes");
    EXPECT_EQ(de.video.count, "12,0 Frames");
    EXPECT_EQ(de.video.dropped, "2,0 Frames");
    EXPECT_EQ(de.audio.bitrateAvg, "32,0 Kbit/s");
    // The expected audio bitrate is shown with two decimals, unlike the other bitrates.
    EXPECT_EQ(de.audio.bitrateExpected, "20,05 Kbit/s");
    EXPECT_EQ(de.audio.rateAvg, "22050,0 Samples/s");
    EXPECT_EQ(de.audio.count, "1234567 Samples");
    EXPECT_EQ(de.audio.dropped, "1024 Samples");
    // Limits and viewers are the encoder's part.
    EXPECT_TRUE(de.clientsMax.isEmpty() && de.limitSize.isEmpty() && de.clientAddresses.isEmpty());

    // The same figures with English separators: only the decimal sign changes.
    const EncoderStatistics en = format_engine_statistics(st, QLocale(QLocale::English));
    EXPECT_EQ(en.archiveDuration, "12.345 s");
    EXPECT_EQ(en.video.bitrateAvg, "1234.6 Kbit/s");
    EXPECT_EQ(en.audio.rateNow, "22050.0 Samples/s");
}

// A push line appears only once a push is configured. It reads as state, KBytes, Kbit/s and
// reconnects, joined by " · ".
TEST(EncoderStatisticsTexts, PushFiguresOnlyWhileTheSessionPushes) {
    TempEnv env;
    env.install_shipped("Lang", {"Deutsch.txt", "English.txt"});
    // Resetting and loading again starts from the language whose state words are German, which the
    // checks below rely on.
    languages().reset();
    languages().load_language();
    media::EngineStatistics st;
    EXPECT_TRUE(format_engine_statistics(st, QLocale(QLocale::German)).push.isEmpty());
    st.push.configured = true;
    st.push.state = media::PushState::Live;
    // 2048 KiB plus 100 bytes still shows as 2048 KBytes.
    st.push.bytes = 2048 * 1024 + 100;
    st.push.currentBitrate = 512400;
    st.push.reconnects = 2;
    EXPECT_EQ(format_engine_statistics(st, QLocale(QLocale::German)).push,
              QStringLiteral("LIVE · 2048 KBytes · 512 Kbit/s · 2 Reconnects"));
    st.push.state = media::PushState::Retrying;
    // Without a locale argument, the state word comes from the program's loaded language.
    EXPECT_TRUE(format_engine_statistics(st).push.startsWith(QStringLiteral("NEUER VERSUCH · ")));
    // The state in the program's language.
    languages().switch_language(1);
    EXPECT_TRUE(format_engine_statistics(st).push.startsWith(QStringLiteral("RETRYING · ")));
    // Leaves the language state fresh for the tests that follow.
    languages().reset();
}

// A stream marked variable shows "VBR (variable)" as its expected bitrate even when that figure is
// 0. A present stream with zero figures still shows them, as "0.0 Frames".
TEST(EncoderStatisticsTexts, QualityProfilesAndMissingStreams) {
    media::EngineStatistics st;
    st.video.present = true;
    st.video.variableBitrate = true;
    st.video.expectedBitrate = 0;
    const EncoderStatistics r = format_engine_statistics(st, QLocale(QLocale::English));
    EXPECT_EQ(r.video.bitrateExpected, "VBR (variable)");
    EXPECT_EQ(r.video.count, "0.0 Frames");
    // No audio stream: every audio field stays empty.
    const StreamFigures& a = r.audio;
    for (const QString* f :
         {&a.bitrateAvg, &a.rateAvg, &a.bytes, &a.bitrateNow, &a.rateNow, &a.bytesDropped,
          &a.dropped, &a.bitrateExpected, &a.rateExpected, &a.count})
        EXPECT_TRUE(f->isEmpty());
}

// Runs the mixer tests with the shipped language files loaded and scripted dialogs, so every
// message is recorded instead of shown.
class RecordingMixer : public ::testing::Test {
protected:
    void SetUp() override {
        env_.install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        languages().reset();
        languages().load_language();
        set_dialogs(&dialogs_);
    }
    void TearDown() override {
        // An empty program undoes the program set by a test, so the next test starts without it.
        set_recording_mixer_program(QString());
        set_dialogs(nullptr);
        languages().reset();
    }
    TempEnv env_;
    ScriptedDialogs dialogs_;
};

TEST_F(RecordingMixer, StartsTheSoundSettingsOnTheirInputTab) {
    // A stand-in that writes the arguments it was given, one a line.
    const QString out = env_.root() + "/args.txt";
    const QString script = env_.root() + "/mixer.sh";
    // The script writes each argument it gets on its own line into args.txt, so the test can read
    // back exactly what the mixer was given.
    write_all(script, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n")
                          .arg(out)
                          .toUtf8());
    // Without the owner's execute bit the script could not be started.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    set_recording_mixer_program(script);
    ASSERT_TRUE(open_recording_mixer());
    // open_recording_mixer returns without waiting for the program, so the test polls for the
    // output file for up to 100 × 50 ms = 5 s.
    for (int i = 0; i < 100 && !QFile::exists(out); ++i)
        QThread::msleep(50);
    // The only argument is "--tab=4".
    EXPECT_EQ(read_all(out), QByteArray("--tab=4\n"));
    // A successful start asks nothing.
    EXPECT_TRUE(dialogs_.asked().isEmpty());
}

// A path into a missing folder and a bare name that is not found both give false and exactly one
// message.
TEST_F(RecordingMixer, WithoutTheProgramAMessageSaysSo) {
    for (const QString& missing :
         {env_.root() + "/none/pavucontrol", QStringLiteral("tavi-no-such-mixer-program")}) {
        dialogs_.clearAsked();
        set_recording_mixer_program(missing);
        EXPECT_FALSE(open_recording_mixer());
        ASSERT_EQ(dialogs_.asked().size(), 1);
        EXPECT_EQ(dialogs_.asked()[0].text, languages().text(96));
        // The message names pavucontrol even when the configured program has another name.
        EXPECT_TRUE(dialogs_.asked()[0].text.contains("pavucontrol"));
    }
    // A file that is no program counts as missing too.
    const QString plain = env_.root() + "/plain.txt";
    // The file has no execute bit, so it can't be started.
    write_all(plain, "x");
    set_recording_mixer_program(plain);
    dialogs_.clearAsked();
    EXPECT_FALSE(open_recording_mixer());
    EXPECT_EQ(dialogs_.asked().size(), 1);
}
