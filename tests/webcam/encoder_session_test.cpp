// The encoder's session on a real engine: start and stop with the sample video, recording
// onto an existing file, names that are no ".wmv", engine errors, surveillance rotation,
// the partners' parts of a start and stop, and the viewers a player makes.

#include "core/encoder_partners.h"
#include "encoder_fixture.h"
#include "network/netzwerk.h"
#include "platform/media/media_engine.h"
#include "webcam/recordings.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpServer>

using media_test::decode;
using media_test::waitFor;

namespace {

class EncoderSession : public EncoderFixture {
protected:
    // The online probe reads online_, so each test can switch between offline and online; TearDown
    // removes the probe again.
    void SetUp() override {
        EncoderFixture::SetUp();
        QDir().mkpath(program("Files"));
        netzwerk().set_online_probe([this] { return online_; });
        netzwerk().set_auto_IPcheck(false); // no address lookups in these tests
    }
    void TearDown() override {
        netzwerk().set_online_probe({});
        EncoderFixture::TearDown();
    }
    // The local stream is pulled over HTTP on the encoder's pull port.
    QString url(const Encoder_Class& e) const {
        return QStringLiteral("http://127.0.0.1:%1/").arg(e.Pull_Port());
    }
    bool online_ = false;
};

// Records what the encoder asks of its web page and filters.
struct FakePartners : EncoderFilters, EncoderWebPage {
    QStringList calls;
    bool generate = true, upload = true, offline = true, uploadWorks = true;
    int quality = 35;
    int snapshot_quality() const override { return quality; }
    void TOsave() override { calls << "TOsave"; }
    void IGsave() override { calls << "IGsave"; }
    void MDsave() override { calls << "MDsave"; }
    bool FilterCheckStart(media::MediaEngine&) override {
        calls << "FilterCheckStart";
        return true;
    }
    bool auto_generate() const override { return generate; }
    bool auto_upload() const override { return upload; }
    bool auto_offline() const override { return offline; }
    void init_Urls() override { calls << "init_Urls"; }
    void save_Zieldatei() override { calls << "save_Zieldatei"; }
    bool upload_page(bool withOfflineVideo) override {
        calls << (withOfflineVideo ? "upload offline" : "upload");
        return uploadWorks;
    }
};

} // namespace

TEST_F(EncoderSession, StartStreamsStopStopsAndViewersAreListed) {
    Encoder_Class& e = makeStreaming();
    e.starte_Encoder();
    ASSERT_TRUE(waitForState(e, "RUNNING")) << e.GetStates().EncoderState.toStdString();
    EXPECT_EQ(e.GetStates().EncoderColor, state_colour::kGood);
    EXPECT_TRUE(e.IsRunning());
    // Without a session no file is recorded, so the file state stays "NONE".
    EXPECT_EQ(e.GetStates().DateiState, "NONE"); // no recording
    EXPECT_TRUE(has_line(status_log(), "WEBCAM 1", "Encoder started."));
    EXPECT_TRUE(has_line(debug_log(), "Encoder_Class WEBCAM 1", "Ende starte_Encoder "));

    // A player decodes the stream and is listed once, with its time.
    const media_test::Decoded d = decode(url(e), 1.5);
    EXPECT_GE(d.videoFrames, 5) << d.errors.toStdString();
    // The decoder's connection makes the viewer entry, which must appear once, with the kind
    // "player".
    ASSERT_TRUE(waitFor([&] { return e.viewers().ClientNames().contains("127.0.0.1"); }, 5000));
    EXPECT_EQ(e.viewers().ClientNames().count("127.0.0.1"), 1);
    EXPECT_EQ(e.viewers().ClientKinds().value(e.viewers().ClientNames().indexOf("127.0.0.1")),
              "player");
    // When the decoder hangs up, the active count drops to zero, though its entry remains listed.
    ASSERT_TRUE(waitFor([&] { return e.viewers().active() == 0; }, 5000)); // it left

    e.stoppe_Encoder();
    ASSERT_TRUE(waitForState(e, "STOPPED"));
    EXPECT_EQ(e.GetStates().EncoderColor, state_colour::kNone);
    EXPECT_FALSE(e.IsRunning());
    // Stopping an encoder that does not run is a failure of the call, logged.
    e.stoppe_Encoder();
    EXPECT_EQ(log_lines(error_log(), "Encoder_Class WEBCAM 1 / stoppe_Encoder").size(), 1);
}

// The stored limits are multiplied by 1000 on their way to the engine, so 86400 becomes 86 400 000
// and 1 000 000 becomes 10⁹.
TEST_F(EncoderSession, RecordingLimitsAndAnExistingFile) {
    storeFor("mvarFileDuration", "86400");
    storeFor("mvarFileSize", "1000000");
    Encoder_Class& e = makeStreaming();
    const QString file = program("Files/WEBCAM 1/Aufnahme.wmv");
    write_all(file, "old contents");
    e.setSession(true);
    e.setAudioVideoFilename(file);

    // "No": the stream starts without recording and the old file stays.
    dialogs_.addAnswer("no");
    e.starte_Encoder();
    ASSERT_TRUE(waitForState(e, "RUNNING"));
    ASSERT_FALSE(dialogs_.asked().isEmpty());
    EXPECT_TRUE(dialogs_.asked().last().text.startsWith(file));
    EXPECT_EQ(dialogs_.asked().last().icon, MsgIcon::Question);
    // Refusing marks the file state red as "FILE EXISTS", keeps the session switched on, turns
    // archiving off and leaves the file untouched.
    EXPECT_EQ(e.GetStates().DateiState, "FILE EXISTS");
    EXPECT_EQ(e.GetStates().DateiColor, state_colour::kBad);
    EXPECT_TRUE(e.Session()); // recording stays switched on
    EXPECT_FALSE(e.engine().autoArchive());
    EXPECT_EQ(read_all(file), "old contents");
    // The limits reach the engine × 1000: milliseconds and KBytes × 1000.
    EXPECT_EQ(e.engine().archiveDurationLimit(), 86400LL * 1000);
    EXPECT_EQ(e.engine().archiveSizeLimit(), 1000000LL * 1000);
    EXPECT_EQ(e.engine().archiveFileName(), file);
    e.stoppe_Encoder();
    ASSERT_TRUE(waitForState(e, "STOPPED"));

    // "Yes": the file is replaced by the recording.
    dialogs_.addAnswer("yes");
    e.starte_Encoder();
    ASSERT_TRUE(waitForState(e, "RUNNING"));
    EXPECT_TRUE(has_line(status_log(), "Encoder_Class WEBCAM 1", file + " wird gespeichert."));
    ASSERT_TRUE(waitFor([&] { return e.GetStates().DateiState == "RUNNING"; }, 5000));
    // Spinning 1.5 s lets the recording collect frames before the stop.
    media_test::spin(1500);
    e.stoppe_Encoder();
    ASSERT_TRUE(waitFor([&] { return e.GetStates().DateiState == "STOPPED"; }, 5000));
    EXPECT_NE(read_all(file), "old contents");
    EXPECT_GE(decode(file, 1).videoFrames, 5);
    EXPECT_TRUE(has_line(debug_log(), "Encoder_Class WEBCAM 1", file + " wird überschrieben."));
}

// A non‑WMV name writes an Error line but is still handed to the engine as the archive name.
TEST_F(EncoderSession, ANameThatIsNoWmvIsReportedAndUsedAndAnEmptyNameIsGenerated) {
    Encoder_Class& e = makeStreaming();
    e.setSession(true);
    const QString avi = program("Files/WEBCAM 1/clip.avi");
    e.setAudioVideoFilename(avi);
    e.starte_Encoder();
    ASSERT_TRUE(waitForState(e, "RUNNING"));
    EXPECT_TRUE(has_line(error_log(), "Encoder_Class WEBCAM 1 / starte_Encoder",
                         "Die angegebene Datei ist keine WMV Datei."));
    EXPECT_EQ(e.engine().archiveFileName(), avi);
    e.stoppe_Encoder();
    ASSERT_TRUE(waitForState(e, "STOPPED"));

    // Recording with an empty name: a time-stamped name in the recordings folder, in
    // memory only.
    Encoder_Class& f = makeStreaming("GARTEN", 2);
    f.setSession(true);
    f.starte_Encoder();
    ASSERT_TRUE(waitForState(f, "RUNNING"));
    const QFileInfo made(f.AudioVideoFilename());
    EXPECT_EQ(made.absolutePath(), program("Files/GARTEN"));
    EXPECT_TRUE(is_program_recording(made.fileName())) << made.fileName().toStdString();
    EXPECT_EQ(storedFor("mvarAudioVideoFilename", "GARTEN"), "<none>");
    f.stoppe_Encoder();
}

// Listening on port 0 takes a free port, which the encoder is then told to use, so its start must
// fail.
TEST_F(EncoderSession, AnEngineErrorShowsItsStateAndTheCause) {
    // The port is taken: the engine's own cause, not in the encoder's table.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
    storeFor("mvarPull_Port", QString::number(squatter.serverPort()));
    storeFor("mvarEncode_Datei", "1");
    storeFor("mvarDateiDriver", program("Templates/Sample.wmv"));
    Encoder_Class& e = make();
    e.starte_Encoder();
    // The engine reports the failure asynchronously, so the test waits for the OnError line.
    ASSERT_TRUE(waitFor(
        [&] {
            return !log_lines(error_log(), "Encoder_Class WEBCAM 1 / Encoder_OnError").isEmpty();
        },
        5000));
    EXPECT_FALSE(e.IsRunning());
    EXPECT_EQ(e.GetStates().EncoderColor, state_colour::kBad);
    const QStringList errors = log_lines(error_log(), "Encoder_Class WEBCAM 1 / Encoder_OnError");
    // The line opens with language text 61 and keeps the code that encoder_error names "ERROR"
    // without a message.
    EXPECT_TRUE(errors.first().startsWith(languages().text(61))) << errors.first().toStdString();
    EXPECT_TRUE(errors.first().contains("C00DF001")); // the cause is not lost
    // The start itself failed: its own Error line, "ERROR" in red.
    EXPECT_FALSE(log_lines(error_log(), "Encoder_Class WEBCAM 1 / starte_Encoder ").isEmpty());
    // A short spin lets the state text settle on "ERROR".
    media_test::spin(300);
    EXPECT_EQ(e.GetStates().EncoderState, "ERROR");
}

// The partners are set before the start, so the start and stop call into them.
TEST_F(EncoderSession, StartAndStopAskTheWebPageAndTheFilters) {
    Encoder_Class& e = makeStreaming();
    FakePartners partners;
    e.setPartners(&partners, &partners);

    online_ = false; // offline: no upload is tried
    e.starte_Encoder();
    ASSERT_TRUE(waitForState(e, "RUNNING"));
    // An offline start saves, checks the filters and rebuilds the page, but skips the upload. The
    // browsers' picture quality is taken from snapshot_quality.
    EXPECT_EQ(partners.calls, (QStringList{"TOsave", "IGsave", "MDsave", "FilterCheckStart",
                                           "init_Urls", "save_Zieldatei"}));
    EXPECT_TRUE(has_line(debug_log(), "Encoder_Class WEBCAM 1", "Filter successed"));
    EXPECT_EQ(e.engine().pictureQuality(), 35) << "the browsers' pictures at the snapshot quality";
    EXPECT_TRUE(has_line(status_log(), "Encoder_Class WEBCAM 1",
                         "automatischer FTP-Upload der Webcamsite übersprungen, da OFFLINE !"));

    // Online with a failing upload, the stop rebuilds the page and uploads with the offline video,
    // because offline is true. The failure is logged as a status line.
    online_ = true;
    partners.calls.clear();
    partners.uploadWorks = false;
    e.stoppe_Encoder();
    EXPECT_EQ(partners.calls, (QStringList{"init_Urls", "save_Zieldatei", "upload offline"}));
    EXPECT_TRUE(has_line(status_log(), "Encoder_Class WEBCAM 1",
                         "automatischer FTP-Upload der Webcamsite nicht erfolgreich !"));

    partners.calls.clear();
    partners.uploadWorks = true;
    // With auto‑generate off, the start still uploads but does not rebuild the URLs.
    partners.generate = false;
    e.starte_Encoder();
    ASSERT_TRUE(waitForState(e, "RUNNING"));
    EXPECT_TRUE(partners.calls.contains("upload"));
    EXPECT_FALSE(partners.calls.contains("init_Urls"));
    EXPECT_TRUE(has_line(status_log(), "Encoder_Class WEBCAM 1",
                         "automatischer FTP-Upload der Webcamsite erfolgreich."));
    e.stoppe_Encoder();
}

// With a three‑second file duration, surveillance restarts the recording about every three
// seconds, keeping the newest two. Setting mvarAutowach switches the session on at initialisation.
TEST_F(EncoderSession, SurveillanceRotationKeepsTheNewestRecordingsOnly) {
    storeFor("mvarFileDuration", "3");
    storeFor("mvarAutowach", "1");
    storeFor("mvarAutowachtage", "2");
    Encoder_Class& e = makeStreaming();
    ASSERT_TRUE(e.Session());
    // Files of the operator beside the recordings.
    const QString folder = e.AudioVideoPfad();
    const QStringList foreign = {"Tavi_Urlaub.wmv", "tavi-notes.WMV", "Ferien.wmv"};
    for (const QString& f : foreign)
        write_all(folder + "/" + f, "mine");

    e.starte_Encoder();
    ASSERT_TRUE(waitForState(e, "RUNNING"));
    EXPECT_TRUE(has_line(debug_log(), "Encoder_Class WEBCAM 1",
                         "Start starte_Encoder (Sicherheitsüberwachung)"));
    // About 3 s a recording: three rotations within a generous bound.
    EXPECT_TRUE(media_test::waitFor(
        [] {
            // Each rotation writes a "REStarte Encoder" status line, and three must appear within
            // 30 s.
            return log_lines(status_log(), "Encoder_Class WEBCAM 1").count("REStarte Encoder") >= 3;
        },
        30000));
    // The recording after the last rotation holds some pictures too.
    EXPECT_TRUE(media_test::waitFor(
        [&] { return e.engine().statistics().archiveDurationMs >= 1500; }, 10000));
    EXPECT_TRUE(e.IsRunning());
    e.stoppe_Encoder();
    ASSERT_TRUE(waitForState(e, "STOPPED"));

    QStringList recordings;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (is_program_recording(name)) recordings << name;
    // The two kept at the last rotation and the one recorded after it.
    EXPECT_GE(recordings.size(), 2);
    EXPECT_LE(recordings.size(), 3);
    for (const QString& r : recordings)
        EXPECT_GE(decode(folder + "/" + r, 1).videoFrames, 3) << r.toStdString();
    for (const QString& f : foreign)
        EXPECT_EQ(read_all(folder + "/" + f), "mine") << f.toStdString();
    EXPECT_FALSE(
        log_lines(status_log(), "Encoder_Class WEBCAM 1").filter("wird gelöscht.").isEmpty());
}

// Three encoders stream the sample, each on its own free port. The fourth points at a missing
// file, so its start fails with its own Error line.
TEST_F(EncoderSession, FourEncodersRunSideBySideAndOneFailingDisturbsNoOther) {
    QList<Encoder_Class*> cams;
    for (int slot = 1; slot <= 3; ++slot)
        cams << &makeStreaming(QStringLiteral("CAM %1").arg(slot), slot);
    storeFor("mvarEncode_Datei", "1", "BROKEN");
    storeFor("mvarDateiDriver", program("Templates/missing.wmv"), "BROKEN");
    Encoder_Class& broken = make("BROKEN", 4);
    for (Encoder_Class* e : cams)
        e->starte_Encoder();
    broken.starte_Encoder();
    for (Encoder_Class* e : cams)
        ASSERT_TRUE(waitForState(*e, "RUNNING")) << e->WebcamName.toStdString();
    EXPECT_FALSE(broken.IsRunning());
    EXPECT_FALSE(log_lines(error_log(), "Encoder_Class BROKEN / starte_Encoder ").isEmpty());
    for (Encoder_Class* e : cams)
        EXPECT_GE(decode(url(*e), 1).videoFrames, 5) << e->WebcamName.toStdString();
    // Stopping the middle encoder must leave the first and third running, and the third still
    // streaming.
    cams[1]->stoppe_Encoder();
    EXPECT_TRUE(cams[0]->IsRunning());
    EXPECT_TRUE(cams[2]->IsRunning());
    EXPECT_GE(decode(url(*cams[2]), 1).videoFrames, 5);
}
