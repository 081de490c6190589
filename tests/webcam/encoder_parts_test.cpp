// The encoder's pure parts: the viewer list, recording names and their rotation, the texts
// of the engine's states and errors, TV channel ranges, profile families and optimisation
// names.

#include "platform/media/media_codes.h"
#include "support/temp_env.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_errors.h"
#include "webcam/encoder_sources.h"
#include "webcam/recordings.h"
#include "webcam/viewer_list.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The list starts with one empty entry. A connect appends only an address that is not listed yet.
// A disconnect blanks that entry's slot in all three lists instead of removing it, so the other
// viewers keep their indices.
TEST(ViewerList, AnAddressOnceEmptiedSlotsStayAndTheListStartsAnewAtItsLimit) {
    ViewerList v;
    EXPECT_EQ(v.ClientNames(), QStringList{QString()}); // one empty entry after a start
    v.connected("10.0.0.1", "12:00:00", "player");
    v.connected("10.0.0.2", "12:00:01", "browser");
    v.connected("10.0.0.1", "12:00:05", "Windows Media"); // already listed: its first entry stays
    EXPECT_EQ(v.ClientNames(), (QStringList{"", "10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(v.ClientTimes(), (QStringList{"", "12:00:00", "12:00:01"}));
    EXPECT_EQ(v.ClientKinds(), (QStringList{"", "player", "browser"}));
    v.disconnected("10.0.0.1");
    EXPECT_EQ(v.ClientNames(), (QStringList{"", "", "10.0.0.2"})); // the slot stays, empty
    EXPECT_EQ(v.ClientTimes(), (QStringList{"", "", "12:00:01"}));
    EXPECT_EQ(v.ClientKinds(), (QStringList{"", "", "browser"}));
    EXPECT_EQ(v.active(), 1);
    v.connected("10.0.0.1", "12:01:00"); // back again: a new entry
    EXPECT_EQ(v.ClientNames().size(), 4);

    // The 30 000th entry is the last; the next viewer starts the lists anew.
    ViewerList full;
    // Counting from 1 adds kMaxEntries − 1 viewers. With the empty start entry, that fills the
    // lists to exactly kMaxEntries.
    for (int i = 1; i < ViewerList::kMaxEntries; ++i)
        full.connected(QStringLiteral("v%1").arg(i), "t");
    EXPECT_EQ(full.ClientNames().size(), ViewerList::kMaxEntries);
    // One more connect at full size clears all three lists and keeps only the newcomer, without
    // the leading empty entry that a fresh list has.
    full.connected("late", "13:00:00");
    EXPECT_EQ(full.ClientNames(), QStringList{"late"});
    EXPECT_EQ(full.ClientTimes(), QStringList{"13:00:00"});
    // reset goes back to the start state of a single empty entry, not to an empty list.
    full.reset();
    EXPECT_EQ(full.ClientNames(), QStringList{QString()});
}

// The name is Tavi_ plus the 14 digits year, month, day, hour, minute, second, plus .wmv, so
// 2008‑12‑31 23:59:59 gives 20081231235959. The cases accept any letter case, but reject 13 or 15
// digits, a missing underscore, anything after .wmv, another extension and a directory part.
TEST(Recordings, NamesAndWhichFilesAreTheProgramsOwn) {
    const QDateTime when(QDate(2008, 12, 31), QTime(23, 59, 59));
    EXPECT_EQ(recording_file_name(when), "Tavi_20081231235959.wmv");
    struct Case {
        const char* name;
        bool ours;
    };
    const Case cases[] = {
        {"Tavi_20081231235959.wmv", true},  {"TAVI_20081231235959.WMV", true},
        {"tavi_20081231235959.Wmv", true},  {"Tavi_Urlaub.wmv", false},
        {"Tavi_2008123123595.wmv", false},  {"Tavi_200812312359590.wmv", false},
        {"Tavi20081231235959.wmv", false},  {"Tavi_20081231235959.wmv.bak", false},
        {"Tavi_20081231235959.avi", false}, {"x/Tavi_20081231235959.wmv", false}};
    for (const Case& c : cases)
        EXPECT_EQ(is_program_recording(c.name), c.ours) << c.name;
}

// Each case builds a fresh folder with ten recordings, one second apart, and five foreign files.
// keep 0 removes all ten; 2 and 7 keep that many of the newest; 20 keeps all ten.
TEST(Recordings, RotationKeepsTheNewestOfTheProgramsRecordingsOnly) {
    struct Case {
        int keep;
        QStringList left; // of the program's ten
    };
    const Case cases[] = {
        {0, {}},
        {2, {"Tavi_20240101000009.wmv", "tavi_20240101000010.WMV"}},
        {7,
         {"Tavi_20240101000004.wmv", "Tavi_20240101000005.wmv", "Tavi_20240101000006.wmv",
          "Tavi_20240101000007.wmv", "Tavi_20240101000008.wmv", "Tavi_20240101000009.wmv",
          "tavi_20240101000010.WMV"}},
        {20, {}}, // more than there are: nothing deleted (checked below)
    };
    // Each foreign name misses the pattern in one way: no timestamp, a hyphen instead of the
    // underscore, a word instead of digits, no prefix, or a wrong extension.
    const QStringList foreign = {"Tavi_Urlaub.wmv", "TAVI-Hochzeit.WMV", "tavi_notes.wmv",
                                 "Ferien.wmv", "Tavi_20240101000011.avi"};
    for (const Case& c : cases) {
        TempEnv env;
        const QString folder = env.root() + "/Files";
        QDir().mkpath(folder);
        QStringList ours;
        for (int i = 1; i <= 9; ++i)
            ours << QStringLiteral("Tavi_2024010100%1.wmv").arg(i, 4, 10, QChar('0'));
        ours << "tavi_20240101000010.WMV"; // the newest, in other letters
        for (const QString& f : ours + foreign)
            write_all(folder + "/" + f, "x");
        QStringList announced;
        const QStringList deleted =
            prune_recordings(folder, c.keep, [&](const QString& n) { announced << n; });
        EXPECT_EQ(deleted, announced);
        // With at least as many to keep as there are recordings, nothing is deleted and all ten
        // are expected to remain.
        const QStringList expectedLeft = c.keep >= 10 ? ours : c.left;
        QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
        // The foreign files must survive every case. They are then dropped from the listing, so
        // the comparison below sees only the program's recordings.
        for (const QString& f : foreign) {
            EXPECT_TRUE(left.contains(f)) << f.toStdString() << " keep " << c.keep;
            left.removeAll(f);
        }
        QStringList expected = expectedLeft;
        expected.sort();
        left.sort();
        EXPECT_EQ(left, expected) << "keep " << c.keep;
        EXPECT_EQ(deleted.size(), ours.size() - expectedLeft.size());
        if (!deleted.isEmpty()) {
            // ours is oldest first. With keep 2, the index is 10 − 2 − 1 = 7, which is Tavi_…08,
            // the newest file not kept. So deletion runs from newest to oldest. With keep 20,
            // nothing is deleted and this index is never formed.
            EXPECT_EQ(deleted.first(), ours[ours.size() - c.keep - 1]); // newest deleted first
        }
    }
}

// Run states 1 to 7 map to the texts in this order. 2 is good, 1 is a transition and 5 has no
// colour. Values outside 1 to 7 fall back: 0 reads "undefined" and 8 is coloured bad.
TEST(EncoderTexts, RunAndSourceStatesAndErrorCodes) {
    const QStringList runs = {"STARTING", "RUNNING",        "PAUSED", "STOPPING",
                              "STOPPED",  "END_PREPROCESS", "PAUSING"};
    for (int s = 1; s <= 7; ++s)
        EXPECT_EQ(run_state_text(s).text, runs[s - 1]);
    EXPECT_EQ(run_state_text(2).colour, state_colour::kGood);
    EXPECT_EQ(run_state_text(1).colour, state_colour::kTransition);
    EXPECT_EQ(run_state_text(5).colour, state_colour::kNone);
    EXPECT_EQ(run_state_text(0).text, "undefined");
    EXPECT_EQ(run_state_text(8).colour, state_colour::kBad);

    // Source states 1, 3 and 4 have texts and 2 has no colour. An unknown value such as 9 reads
    // "-" and is coloured bad.
    EXPECT_EQ(source_state_text(1).text, "SOURCE_START");
    EXPECT_EQ(source_state_text(2).colour, state_colour::kNone);
    EXPECT_EQ(source_state_text(3).text, "PREPARE");
    EXPECT_EQ(source_state_text(4).text, "UNPREPARE");
    EXPECT_EQ(source_state_text(9).text, "-");
    EXPECT_EQ(source_state_text(9).colour, state_colour::kBad);

    // A code in the table yields its name and its English message. A code outside the table yields
    // the name "ERROR" and an empty message.
    EXPECT_EQ(encoder_error(0xC00D1B64).name, "VIDEODEVICE_BUSY");
    EXPECT_EQ(encoder_error(0xC00D1B64).message,
              "The video capture device is in use and cannot be opened.");
    EXPECT_EQ(encoder_error(0xC00D1B88).name, "UNEXPECTED_DISPLAY_SETTINGS");
    EXPECT_EQ(encoder_error(0xC00DF001).name, "ERROR"); // the engine's own: not in the table
    EXPECT_TRUE(encoder_error(0xC00DF001).message.isEmpty());
}

// One error table: the encoder shows the engine's fixed codes by the engine's name and
// description, and the engine's own causes and unknown codes as "ERROR" without a message.
TEST(EncoderTexts, ErrorsComeFromTheEnginesTable) {
    // fixed states whether media::isFixedError accepts the code. For fixed codes, encoder_error
    // must echo the engine's own name and description.
    struct Case {
        quint32 code;
        bool fixed;
    };
    // The cases cover a table entry that has no named constant, named constants on both sides of
    // the split, a number that is no code, and zero.
    const Case cases[] = {
        {0xC00D1B58, true}, // BAD_MARKIN: in the table without a constant
        {media::error::VideoDeviceBusy, true},
        {media::error::CodecUnavailable, true},
        {media::error::PortInUse, false},
        {media::error::InvalidProfile, false},
        {0xC00D1B60, false}, // no such code
        {0, false},
    };
    for (const Case& c : cases) {
        const EncoderError e = encoder_error(c.code);
        // The case list is checked against the engine first, so a wrong fixed flag fails here
        // rather than showing up as a mismatched text.
        EXPECT_EQ(media::isFixedError(c.code), c.fixed) << std::hex << c.code;
        if (c.fixed) {
            EXPECT_EQ(e.name, media::errorName(c.code)) << std::hex << c.code;
            EXPECT_EQ(e.message, media::errorDescription(c.code)) << std::hex << c.code;
            EXPECT_NE(e.name, "ERROR");
        } else {
            EXPECT_EQ(e.name, "ERROR") << std::hex << c.code;
            EXPECT_TRUE(e.message.isEmpty()) << std::hex << c.code;
        }
    }
}

TEST(EncoderTexts, TvChannelRangesProfileFamiliesAndOptimisationNames) {
    // Input 0 allows channels 1 to 125; input 1 allows only 0 to 0.
    const QList<media::TvInput> inputs = {{"Tuner", 1, 125, true}, {"Composite", 0, 0, false}};
    struct Case {
        int input, channel;
        bool fits;
    };
    // Both ends of 1 to 125 fit, while 0 and 126 do not. The 0 to 0 input takes only channel 0.
    // Input indices 2 and −1 lie outside the list and never fit.
    const Case cases[] = {{0, 0, false}, {0, 1, true},  {0, 125, true}, {0, 126, false},
                          {1, 0, true},  {1, 1, false}, {2, 1, false},  {-1, 5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(EncoderSources::channel_fits(inputs, c.input, c.channel), c.fits)
            << c.input << "/" << c.channel;

    // Families are looked up by index; 4 is past the known ones and gives an empty string.
    EXPECT_EQ(EncoderSources::get_profile_family(0), "Tavi-mpeg");
    EXPECT_EQ(EncoderSources::get_profile_family(1), "Tavi-wmv7");
    EXPECT_EQ(EncoderSources::get_profile_family(3), "Tavi-wmv9");
    EXPECT_EQ(EncoderSources::get_profile_family(4), "");
    // Each listed value has its own name, and a value not among them, such as 0x5, gives "Other".
    EXPECT_EQ(EncoderSources::get_optimization_name(0x3), "INVERSETELECINE");
    EXPECT_EQ(EncoderSources::get_optimization_name(0xB0), "TELECINE_DD_BOTTOM");
    EXPECT_EQ(EncoderSources::get_optimization_name(0x3000), "INTERLACED_BOTTOM_FIRST");
    EXPECT_EQ(EncoderSources::get_optimization_name(0x5), "Other");
}
