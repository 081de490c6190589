// The encoder's pictures in windows (Make_Preview, Close_Preview) on a real engine with the
// shipped sample video as source.

#include "encoder_fixture.h"
#include "platform/media/media_engine.h"

#include <QDir>
#include <QFile>

namespace {

const QString kNotYet =
    QStringLiteral("Diese Vorschau wird erst aktiv, wenn der Encoder gestartet wurde.");

// A window the encoder draws into.
class FakeTarget : public PreviewTarget {
public:
    void set_preview_feed(Feed f) override { feed = std::move(f); }
    bool preview_shown() const override { return shown; }
    void set_preview_status(const QString& text) override { statuses << text; }
    media::Picture picture() const { return feed ? feed(160, 120) : media::Picture{}; }

    Feed feed;
    bool shown = true;
    QStringList statuses;
};

bool shows_picture(const PreviewTarget::Feed& feed) {
    return media_test::waitFor([&] { return feed && !feed(160, 120).isNull(); }, 8000);
}

} // namespace

// The webcam's preview window as the encoders' window side answers for it.
class OwnPreview final : public EncoderWindowQueries {
public:
    explicit OwnPreview(FakeTarget& target) : target_(target) {}
    PreviewTarget* previewTarget(const Encoder_Class&) const override { return &target_; }

private:
    FakeTarget& target_;
};

class EncoderPreview : public EncoderFixture {
protected:
    void SetUp() override {
        EncoderFixture::SetUp();
        QDir().mkpath(program("Files")); // the working folder of the recordings
        Encoder_Class::setWindowQueries(&answers_);
    }
    void TearDown() override {
        Encoder_Class::setWindowQueries(nullptr);
        EncoderFixture::TearDown();
    }
    FakeTarget own_; // the webcam's preview window
    OwnPreview answers_{own_};
};

TEST_F(EncoderPreview, LivePictureBeforeTheStartEncodedPictureWhileRunning) {
    Encoder_Class& e = makeStreaming();
    e.Make_Preview();
    // Stopped: the sources are prepared for the live picture.
    EXPECT_EQ(own_.statuses, QStringList({languages().text(57), kNotYet, "OK."}));
    EXPECT_TRUE(e.engine().isPrepared());
    EXPECT_TRUE(has_line(status_log(), "WEBCAM 1", "Initialisieren Preview ..."));
    ASSERT_TRUE(shows_picture(own_.feed));
    const media::Picture live = own_.picture();
    EXPECT_LE(live.width, 160);
    EXPECT_LE(live.height, 120);
    const PreviewTarget::Feed liveFeed = own_.feed;

    // Running: the encoded picture; the live feed handed out before shows nothing now.
    e.starte_Encoder();
    ASSERT_TRUE(waitForState(e, "RUNNING"));
    own_.statuses.clear();
    e.Make_Preview();
    EXPECT_EQ(own_.statuses, QStringList({languages().text(57), "OK."}));
    ASSERT_TRUE(shows_picture(own_.feed));
    EXPECT_TRUE(liveFeed(160, 120).isNull());

    // Closing ends every feed; the running engine keeps its sources.
    e.Close_Preview();
    EXPECT_TRUE(own_.picture().isNull());
    EXPECT_TRUE(e.IsRunning());
    EXPECT_TRUE(has_line(status_log(), "WEBCAM 1", "Beendet Preview ..."));
    e.stoppe_Encoder();
    ASSERT_TRUE(waitForState(e, "STOPPED"));
}

TEST_F(EncoderPreview, ClosingAStoppedPreviewReleasesTheSources) {
    Encoder_Class& e = makeStreaming();
    e.Make_Preview();
    ASSERT_TRUE(e.engine().isPrepared());
    e.Close_Preview();
    EXPECT_FALSE(e.engine().isPrepared());
    EXPECT_TRUE(own_.picture().isNull());
}

TEST_F(EncoderPreview, AHiddenPreviewWindowIsLeftAloneAnotherWindowIsServed) {
    Encoder_Class& e = makeStreaming();
    own_.shown = false;
    e.Make_Preview();
    EXPECT_TRUE(own_.statuses.isEmpty());
    EXPECT_FALSE(own_.feed);
    EXPECT_FALSE(e.engine().isPrepared());
    EXPECT_FALSE(has_line(status_log(), "WEBCAM 1", "Initialisieren Preview ..."));

    // Another window (snapshot, web client …) gets the picture; the preview window's status
    // is not touched for it.
    FakeTarget other;
    e.Make_Preview(&other);
    EXPECT_TRUE(shows_picture(other.feed));
    EXPECT_TRUE(other.statuses.isEmpty());
    EXPECT_TRUE(own_.statuses.isEmpty());
    e.Close_Preview();
    EXPECT_TRUE(other.picture().isNull());
}

TEST_F(EncoderPreview, WithoutAVideoSourceTheWindowSaysSo) {
    storeFor("mvarEncode_Video", "0");
    storeFor("mvarEncode_Audio", "0");
    Encoder_Class& e = make();
    ASSERT_FALSE(e.engine().hasVideoSource());
    e.Make_Preview();
    EXPECT_EQ(own_.statuses,
              QStringList({languages().text(57), "Keine Videoquelle konfiguriert."}));
    EXPECT_FALSE(own_.feed);
}

TEST_F(EncoderPreview, ASourceRejectingTheOptimisationIsPreviewedWithTheStandardOne) {
    // Inverse telecine needs about 30 frames/s; the sample has 15.
    storeFor("mvarOptimization", "3");
    Encoder_Class& e = makeStreaming();
    e.Make_Preview();
    EXPECT_TRUE(
        has_line(status_log(), "WEBCAM 1", "Video Optimierung wird auf Standard zurückgesetzt."));
    EXPECT_EQ(e.Optimization(), 1);
    EXPECT_EQ(storedFor("mvarOptimization"), "3");                       // in memory only
    EXPECT_EQ(e.engine().videoInput(), program("Templates/Sample.wmv")); // the file stays
    EXPECT_EQ(own_.statuses.last(), "OK.");
    EXPECT_TRUE(shows_picture(own_.feed));
    EXPECT_TRUE(log_lines(error_log(), "Encoder_Class WEBCAM 1 / Make_Preview").isEmpty());
}

TEST_F(EncoderPreview, ASourceThatCannotBeOpenedIsAnErrorLine) {
    Encoder_Class& e = makeStreaming();
    // The file goes after the encoder took it: opening it fails.
    ASSERT_TRUE(QFile::rename(program("Templates/Sample.wmv"), program("Templates/gone.wmv")));
    e.Make_Preview();
    EXPECT_EQ(log_lines(error_log(), "Encoder_Class WEBCAM 1 / Make_Preview").size(), 1);
    EXPECT_FALSE(
        has_line(status_log(), "WEBCAM 1", "Video Optimierung wird auf Standard zurückgesetzt."));
    EXPECT_FALSE(own_.feed);
}
