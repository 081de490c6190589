// The encoder's stored settings: defaults, encodings, loading, the setters' side effects,
// and the profiles the settings select.

#include "encoder_fixture.h"
#include "platform/media/media_engine.h"
#include "webcam/encoder_sources.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Creates the program's Files folder before every test, so the default recordings folders below it
// can be made while an encoder loads; a folder whose parent is missing cannot be made, which the
// load and setter tests rely on.
class EncoderSettings : public EncoderFixture {
protected:
    void SetUp() override {
        EncoderFixture::SetUp();
        QDir().mkpath(program("Files")); // start-up makes it
    }
};

} // namespace

// With nothing stored, every setting takes its default; in the slots seen here the port is 8080
// plus the slot (1 → 8081, 2 → 8082, 3 → 8083) and the recordings folder is Files/ plus the webcam
// name.
TEST_F(EncoderSettings, AFreshInstallWithTwoWebcams) {
    Encoder_Class& one = make("WEBCAM 1", 1);
    Encoder_Class& two = make("WEBCAM 2", 2);
    EXPECT_EQ(one.Pull_Port(), 8081);
    EXPECT_EQ(two.Pull_Port(), 8082);
    EXPECT_EQ(one.AudioVideoPfad(), program("Files/WEBCAM 1"));
    EXPECT_EQ(two.AudioVideoPfad(), program("Files/WEBCAM 2"));
    EXPECT_TRUE(QFileInfo(program("Files/WEBCAM 1")).isDir()); // created on load
    EXPECT_TRUE(QFileInfo(program("Files/WEBCAM 2")).isDir());
    EXPECT_TRUE(one.Encode_Video());
    EXPECT_FALSE(one.Encode_Audio());
    EXPECT_FALSE(one.Encode_Datei());
    EXPECT_FALSE(one.Encode_Datei_Schleife());
    EXPECT_EQ(one.VideoDriver(), "Default_Video_Device");
    EXPECT_EQ(one.AudioDriver(), "Default_Audio_Device");
    EXPECT_EQ(one.DateiDriver(), program("Templates/Sample.wmv"));
    EXPECT_EQ(one.Profile(), "Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)");
    EXPECT_EQ(one.Desc_Title(), "Encoder_Class WEBCAM 1");
    EXPECT_FALSE(one.Desc_Author().isEmpty());
    // The TV settings default to -1, not to the 0 that a non-numeric stored channel yields in the
    // table test.
    EXPECT_EQ(one.TVInput(), -1);
    EXPECT_EQ(one.TVKanal(), -1);
    EXPECT_EQ(one.Optimization(), 1);
    EXPECT_EQ(one.ProfilDirIndex(), 1);
    EXPECT_EQ(one.FileDuration(), 60);
    EXPECT_EQ(one.FileSize(), 4096);
    EXPECT_EQ(one.Autowachtage(), 0);
    EXPECT_FALSE(one.Autostart());
    EXPECT_FALSE(one.Autowach());
    EXPECT_FALSE(one.Session());
    EXPECT_TRUE(one.AudioVideoFilename().isEmpty());
    // Loading reads; it writes nothing.
    EXPECT_EQ(storedFor("mvarPull_Port"), "<none>");
    // The states of a loaded encoder: sources and profile applied.
    const EncoderStates s = one.GetStates();
    // The encoder and file states keep "-" because nothing was started and recording is off; video
    // and audio states follow Encode_Video being on and Encode_Audio being off.
    EXPECT_EQ(s.EncoderState, "-");
    EXPECT_EQ(s.VideoState, "OK");
    EXPECT_EQ(s.AudioState, "NONE");
    EXPECT_EQ(s.ProfilState, "OK");
    EXPECT_EQ(s.DateiState, "-");
    EXPECT_EQ(one.engine().broadcastPort(), 8081);
    EXPECT_EQ(one.engine().videoInput(), "Device://Default_Video_Device");
    EXPECT_FALSE(one.engine().hasAudioSource());
}

// Defaults are read when an encoder is made, so each case stores and reloads the language first
// and then makes a new encoder in a new slot.
TEST_F(EncoderSettings, TheDescriptionDefaultsSpeakTheProgramsLanguage) {
    const struct {
        const char* language;
        const char* copyright;
        const char* description;
    } cases[] = {
        {"Deutsch", "Copyright (c) beim Betreiber der Kamera",
         "Tavi – Webcam-Übertragung für Linux"},
        {"English", "Copyright (c) the camera's operator", "Tavi – webcam broadcasting for Linux"},
        // A language file without these texts: the German ones.
        {"Leer", "Copyright (c) beim Betreiber der Kamera", "Tavi – Webcam-Übertragung für Linux"},
    };
    write_all(program("Lang/Leer.txt"), "[Text]\nT0=Tavi\n");
    int slot = 0;
    for (const auto& c : cases) {
        save_setting("Languages", "Sprache", c.language);
        languages().load_language();
        ++slot;
        // Names CAM 1 to CAM 3 with matching slots keep each case's stored settings apart.
        const Encoder_Class& e = make(QStringLiteral("CAM %1").arg(slot), slot);
        EXPECT_EQ(e.Desc_Copyright(), QString::fromUtf8(c.copyright)) << c.language;
        EXPECT_EQ(e.Desc_Description(), QString::fromUtf8(c.description)) << c.language;
        // The rating is checked here too: none of the three default texts may carry a link or an
        // example address.
        for (const QString& text : {e.Desc_Copyright(), e.Desc_Description(), e.Desc_Rating()})
            EXPECT_FALSE(text.contains("http") || text.contains("example")) << c.language;
    }
    // A stored description stays as it is, in any language.
    storeFor("mvarDesc_Copyright", "(c) Hof Meier", "CAM 9");
    EXPECT_EQ(make("CAM 9", 9).Desc_Copyright(), "(c) Hof Meier");
}

// Each case stores one raw text for a new webcam, loads it, and compares the getter's value as
// QString::number prints it; booleans print as 1 or 0.
TEST_F(EncoderSettings, StoredTextsReadByTheirRules) {
    struct Case {
        const char* key;
        const char* text;
        std::function<QString(const Encoder_Class&)> value;
        const char* expected;
    };
    // Wraps a member getter in a function from encoder to text, so flags and numbers of any type
    // fit one table.
    auto flag = [](bool (Encoder_Class::*get)() const) {
        return [get](const Encoder_Class& e) { return QString::number((e.*get)()); };
    };
    auto number = [](auto(Encoder_Class::*get)() const) {
        return [get](const Encoder_Class& e) { return QString::number((e.*get)()); };
    };
    // Rules seen here: a flag is true only for "1", with surrounding blanks allowed, so "-1" and
    // "True" read as false; numbers round ("2.6" → 3), "&H" reads hex ("&H100" → 256), and "abc"
    // gives 0 for the channel, unlike the stopped load in the next test.
    const Case cases[] = {
        {"mvarAutostart", "1", flag(&Encoder_Class::Autostart), "1"},
        {"mvarAutostart", "-1", flag(&Encoder_Class::Autostart), "0"},
        {"mvarAutostart", "True", flag(&Encoder_Class::Autostart), "0"},
        {"mvarEncode_Video", "0", flag(&Encoder_Class::Encode_Video), "0"},
        {"mvarEncode_Audio", " 1 ", flag(&Encoder_Class::Encode_Audio), "1"},
        {"mvarTVInput", "2.6", number(&Encoder_Class::TVInput), "3"},
        {"mvarTVKanal", "abc", number(&Encoder_Class::TVKanal), "0"}, // numeric value
        {"mvarOptimization", "&H100", number(&Encoder_Class::Optimization), "256"},
        {"mvarPull_Port", "8090", number(&Encoder_Class::Pull_Port), "8090"},
        {"mvarFileDuration", "86400", number(&Encoder_Class::FileDuration), "86400"},
        {"mvarFileSize", "1000000", number(&Encoder_Class::FileSize), "1000000"},
        {"mvarAutowachtage", "7", number(&Encoder_Class::Autowachtage), "7"},
        {"mvarProfilDirIndex", "2", number(&Encoder_Class::ProfilDirIndex), "2"},
    };
    int slot = 0;
    for (const Case& c : cases) {
        // Slot and name advance together, so no case reads the settings another case stored.
        const QString name = QStringLiteral("CAM %1").arg(++slot);
        storeFor(c.key, c.text, name);
        const Encoder_Class& e = make(name, slot);
        EXPECT_EQ(c.value(e), c.expected) << c.key << " = '" << c.text << "'";
    }
    // Surveillance mode on at load turns recording on (without a state display).
    storeFor("mvarAutowach", "1", "HOF");
    // Autowach stored as "1" turns Session on while loading, yet the file state keeps "-", unlike
    // setSession(true), which shows READY.
    const Encoder_Class& hof = make("HOF", 20);
    EXPECT_TRUE(hof.Session());
    EXPECT_EQ(hof.GetStates().DateiState, "-");
}

TEST_F(EncoderSettings, AWholeNumberThatCannotBeConvertedStopsTheLoadingThere) {
    // Settings are read in order, and a failed conversion stops at that key: Profile, read
    // earlier, is taken; Pull_Port itself and everything after it stay 0 or empty; and the
    // end-of-loading debug line never appears.
    storeFor("mvarPull_Port", "80x");
    Encoder_Class& e = make();
    EXPECT_TRUE(has_line(error_log(), "Encoder_Class WEBCAM 1 / Init_Encoder",
                         "Type mismatch (mvarPull_Port = \"80x\")"));
    // Read before the failing key: taken; after it: still empty.
    EXPECT_EQ(e.Profile(), "Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)");
    EXPECT_EQ(e.Pull_Port(), 0);
    EXPECT_TRUE(e.AudioVideoPfad().isEmpty());
    EXPECT_EQ(e.FileDuration(), 0);
    EXPECT_FALSE(has_line(debug_log(), "Encoder_Class WEBCAM 1", "Ende Init_Encoder"));

    // A recordings folder whose parent is missing fails the same way.
    storeFor("mvarAudioVideoPfad", program("no/such/folder"), "GARTEN");
    // The port was read (8082) but FileDuration stays 0, so the folder is read after the port and
    // before the duration, and failing to create it stops the load.
    Encoder_Class& g = make("GARTEN", 2);
    EXPECT_EQ(g.Pull_Port(), 8082);
    EXPECT_EQ(g.FileDuration(), 0);
    EXPECT_FALSE(log_lines(error_log(), "Encoder_Class GARTEN / Init_Encoder").isEmpty());
}

TEST_F(EncoderSettings, SettersStoreAndHaveTheirSideEffects) {
    Encoder_Class& e = make();
    // Surveillance on turns recording on; off leaves it on.
    e.setAutowach(true);
    EXPECT_EQ(storedFor("mvarAutowach"), "1");
    EXPECT_TRUE(e.Session());
    EXPECT_EQ(e.GetStates().DateiState, "-"); // no state display
    e.setAutowach(false);
    EXPECT_TRUE(e.Session());
    // Recording shows its file state; it is not stored.
    e.setSession(false);
    EXPECT_EQ(e.GetStates().DateiState, "NONE");
    e.setSession(true);
    EXPECT_EQ(e.GetStates().DateiState, "READY");
    EXPECT_EQ(e.GetStates().DateiColor, state_colour::kNone);
    EXPECT_EQ(storedFor("mvarSession"), "<none>");

    // The recordings folder is created; one that cannot be keeps the old value in memory.
    e.setAudioVideoPfad(program("Files/Neu"));
    EXPECT_TRUE(QFileInfo(program("Files/Neu")).isDir());
    EXPECT_EQ(e.AudioVideoPfad(), program("Files/Neu"));
    e.setAudioVideoPfad(program("missing/deeper"));
    EXPECT_EQ(e.AudioVideoPfad(), program("Files/Neu"));
    EXPECT_EQ(storedFor("mvarAudioVideoPfad"), program("missing/deeper")); // stored first
    EXPECT_FALSE(log_lines(error_log(), "Encoder_Class WEBCAM 1 / AudioVideoPfad").isEmpty());

    // A missing media file: nothing while the file source is off ...
    const int errorsBefore = int(error_log().entries().size());
    e.setDateiDriver(program("nothing.wmv"));
    EXPECT_EQ(int(error_log().entries().size()), errorsBefore);
    EXPECT_EQ(e.DateiDriver(), program("Templates/Sample.wmv"));
    // ... with it on: the Error line, and the file source goes off.
    e.setEncode_Datei(true);
    e.setDateiDriver(program("nothing.wmv"));
    EXPECT_TRUE(has_line(error_log(), "Encoder_Class WEBCAM 1",
                         "Datei '" + program("nothing.wmv") + "' existiert nicht !"));
    EXPECT_FALSE(e.Encode_Datei());
    EXPECT_EQ(storedFor("mvarEncode_Datei"), "0");
    EXPECT_EQ(e.DateiDriver(), program("Templates/Sample.wmv"));
    e.setDateiDriver(program("Templates/offline.wmv"));
    EXPECT_EQ(storedFor("mvarDateiDriver"), program("Templates/offline.wmv"));

    // The next recording's name is written but never read back.
    e.setAudioVideoFilename(program("Files/Tavi_20240101120000.wmv"));
    EXPECT_EQ(storedFor("mvarAudioVideoFilename"), program("Files/Tavi_20240101120000.wmv"));
    EXPECT_TRUE(make("WEBCAM 1", 1).AudioVideoFilename().isEmpty());

    // Large values are stored as plain decimal text, the same texts the table test reads back.
    e.setFileDuration(86400);
    e.setFileSize(1000000);
    EXPECT_EQ(storedFor("mvarFileDuration"), "86400");
    EXPECT_EQ(storedFor("mvarFileSize"), "1000000");
}

// The sources choose the profile folder: video only reads Profile/VideoOnly, while sound or a file
// source reads Profile. Get_Profiles takes a family index (0 → Tavi-mpeg, 1 → Tavi-wmv7) and
// returns name and description pairs.
TEST_F(EncoderSettings, ProfilesFollowTheSources) {
    // Video only: the profiles of "Profile/VideoOnly", none with sound.
    Encoder_Class& e = make();
    EXPECT_EQ(e.sources().profiles().directory(), program("Profile/VideoOnly"));
    const auto wmv7 = e.sources().Get_Profiles(1);
    ASSERT_FALSE(wmv7.isEmpty());
    for (const auto& [name, description] : wmv7) {
        EXPECT_TRUE(name.startsWith("Tavi-wmv7")) << name.toStdString();
        EXPECT_FALSE(description.isEmpty());
    }
    for (const auto& [name, description] : e.sources().Get_Profiles(0))
        EXPECT_TRUE(name.startsWith("Tavi-mpeg"));
    EXPECT_TRUE(e.sources().Get_Profiles(3).isEmpty()); // no WMV9 family ships

    // The profile's figures as the windows show them.
    const ProfileInfo info =
        e.sources().get_profil_values("Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)");
    EXPECT_EQ(info.VideoWidth, "160");
    EXPECT_EQ(info.VideoHeight, "120");
    EXPECT_EQ(info.VideoBitrate, "60 Kbit/s");
    EXPECT_EQ(info.VideoFPS, "10 frames/s");
    EXPECT_EQ(info.VideoBuffer, "5 s");
    EXPECT_EQ(info.KeyFrame, "8 s");
    EXPECT_EQ(info.VideoQuality, "-");
    EXPECT_EQ(info.BitrateMode, "CBR (Bitrate based)");
    EXPECT_FALSE(info.VideoCodec.isEmpty());
    EXPECT_TRUE(info.AudioCodec.isEmpty()); // no audio source
    EXPECT_TRUE(e.sources().get_profil_values("No such profile").VideoWidth.isEmpty());
    // The capture size follows the applied profile.
    EXPECT_EQ(e.engine().captureWidth(), 160);

    // With sound: "Profile/", only the ones with sound.
    storeFor("mvarEncode_Audio", "1", "GARTEN");
    Encoder_Class& audio = make("GARTEN", 2);
    EXPECT_EQ(audio.sources().profiles().directory(), program("Profile"));
    const auto withSound = audio.sources().Get_Profiles(1);
    ASSERT_FALSE(withSound.isEmpty());
    // Each row is looked up by name in the profile list to check that its profile has audio.
    for (const auto& row : withSound)
        EXPECT_TRUE(audio.sources().profiles().item(audio.sources().profiles().indexOf(row.first)).hasAudio());
    EXPECT_EQ(audio.GetStates().ProfilState, "OK");

    // A profile that exists only with sound is not applied while sound is off, and one
    // without sound not while it is on.
    QByteArray withAudio = read_all(program("Profile/tavi_wmv7_isdn64.prx"));
    withAudio.replace("Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)", "Nur mit Ton");
    write_all(program("Profile/nur_mit_ton.prx"), withAudio);
    QByteArray without = read_all(program("Profile/VideoOnly/tavi_wmv7_isdn64.prx"));
    without.replace("Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)", "Nur Bild");
    write_all(program("Profile/nur_bild.prx"), without);
    storeFor("mvarProfile", "Nur mit Ton", "HOF");
    Encoder_Class& hof = make("HOF", 3);
    EXPECT_EQ(hof.GetStates().ProfilState, "INIT");
    EXPECT_FALSE(hof.engine().hasProfile());
    EXPECT_EQ(hof.engine().broadcastPort(), 8083); // the port is set all the same
    storeFor("mvarProfile", "Nur Bild", "SCHEUNE");
    storeFor("mvarEncode_Audio", "1", "SCHEUNE");
    EXPECT_EQ(make("SCHEUNE", 5).GetStates().ProfilState, "INIT");
    storeFor("mvarProfile", "Nur mit Ton", "STALL");
    storeFor("mvarEncode_Audio", "1", "STALL");
    EXPECT_EQ(make("STALL", 6).GetStates().ProfilState, "OK");

    // The file source replaces both device sources and reads profiles with sound.
    storeFor("mvarEncode_Datei", "1", "TOR");
    storeFor("mvarEncode_Datei_Schleife", "1", "TOR");
    Encoder_Class& file = make("TOR", 4);
    EXPECT_EQ(file.engine().videoInput(), program("Templates/Sample.wmv"));
    EXPECT_EQ(file.engine().audioInput(), program("Templates/Sample.wmv"));
    EXPECT_TRUE(file.engine().videoRepeat());
    EXPECT_EQ(file.GetStates().AudioState, "OK");
    EXPECT_EQ(file.sources().profiles().directory(), program("Profile"));
}

TEST_F(EncoderSettings, SourceInputsAndDeviceLists) {
    storeFor("mvarVideoDriver", "ScreenCapture");
    Encoder_Class& screen = make();
    EXPECT_EQ(screen.engine().videoInput(), "ScreenCap://ScreenCapture1");
    storeFor("mvarVideoDriver", "None", "NOVIDEO");
    Encoder_Class& none = make("NOVIDEO", 2);
    EXPECT_FALSE(none.engine().hasVideoSource());
    EXPECT_EQ(none.GetStates().VideoState, "NONE");
    // "none" is a device name, not "None": the comparison is exact.
    storeFor("mvarVideoDriver", "none", "LOWER");
    EXPECT_EQ(make("LOWER", 3).engine().videoInput(), "Device://none");

    // The video list starts with "None", ends with "ScreenCapture", has no duplicates and at most
    // 101 entries; the audio list starts with "None" and has no screen capture.
    QStringList video = screen.sources().Get_Videodrivers();
    ASSERT_GE(video.size(), 2);
    EXPECT_EQ(video.first(), "None");
    EXPECT_EQ(video.last(), "ScreenCapture");
    EXPECT_LE(video.size(), 101);
    EXPECT_EQ(video.removeDuplicates(), 0);
    const QStringList audio = screen.sources().Get_Audiodrivers();
    EXPECT_EQ(audio.first(), "None");
    EXPECT_FALSE(audio.contains("ScreenCapture"));
}

TEST_F(EncoderSettings, AnEditedProfileIsSavedOverItsFile) {
    Encoder_Class& e = make();
    const QString name = "Tavi-wmv7 Liveübertragung - (DSL 256 Kbit)";
    // Takes the name, width, height, bitrate, then frame rate, buffer and key-frame interval in
    // thousandths, sharpness and quality: 200000 → "200 Kbit/s", 12000 → "12 frames/s", 5000 → "5
    // s". Quality 0 keeps the profile bitrate-based, and the change is written into the profile's
    // own file.
    ASSERT_TRUE(e.sources().change_Profil(name, 176, 144, 200000, 12000, 4000, 5000, 60, 0));
    const QString file = program("Profile/VideoOnly/tavi_wmv7_dsl256.prx");
    EXPECT_TRUE(read_all(file).contains("width=\"176\""));
    const ProfileInfo cbr = e.sources().get_profil_values(name);
    EXPECT_EQ(cbr.VideoWidth, "176");
    EXPECT_EQ(cbr.VideoBitrate, "200 Kbit/s");
    EXPECT_EQ(cbr.VideoFPS, "12 frames/s");
    EXPECT_EQ(cbr.KeyFrame, "5 s");
    EXPECT_EQ(cbr.VideoSharpness, "60 %");

    // A quality of 80 switches to quality-based VBR, and the bitrate then shows "VBR (variable)";
    // the folder still holds 17 profile files, so no file was added.
    ASSERT_TRUE(e.sources().change_Profil(name, 176, 144, 200000, 12000, 4000, 5000, 60, 80));
    const ProfileInfo vbr = e.sources().get_profil_values(name);
    EXPECT_EQ(vbr.BitrateMode, "VBR (Quality based)");
    EXPECT_EQ(vbr.VideoQuality, "80 %");
    EXPECT_EQ(vbr.VideoBitrate, "VBR (variable)");
    EXPECT_EQ(QDir(program("Profile/VideoOnly")).entryList({"*.prx"}).size(), 17);

    // An unknown profile name returns false.
    EXPECT_FALSE(e.sources().change_Profil("No such profile", 1, 1, 1, 1, 1, 1, 1, 0));
}
