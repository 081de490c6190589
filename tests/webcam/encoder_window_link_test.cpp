// What an encoder tells its windows (Encoder_Class::windowSignals) and what it asks them
// (EncoderWindowQueries): the control window hears of a state change once it has its
// webcam (the encoder and file states make it), a start closes the configuration window,
// and a shown preview loads again after a start and a stop.

#include "encoder_fixture.h"
#include "webcam/controller_class.h"

#include <QDir>

namespace {

// The window side as a test sees it: its answers, and what it was told in order.
class FakeWindows final : public EncoderWindowQueries {
public:
    FakeWindows() {
        const EncoderWindowSignals* news = &Encoder_Class::windowSignals();
        auto note = [this](const char* what) {
            return [this, what](Encoder_Class* e) { told << e->WebcamName + ": " + what; };
        };
        QObject::connect(news, &EncoderWindowSignals::controlLaden, &context_,
                         note("controlLaden"));
        QObject::connect(news, &EncoderWindowSignals::closeConfig, &context_, note("closeConfig"));
        QObject::connect(news, &EncoderWindowSignals::previewLaden, &context_,
                         note("previewLaden"));
        QObject::connect(&controller(), &Controller_Class::setProgress, &context_,
                         [this](int bar, int value) {
                             told << QStringLiteral("progress %1 = %2").arg(bar).arg(value);
                         });
    }

    bool controlHasWebcam(const Encoder_Class&) const override { return controlHasWebcam_; }
    bool previewVisible(const Encoder_Class&) const override { return previewVisible_; }

    bool controlHasWebcam_ = false;
    bool previewVisible_ = false;
    QStringList told;

private:
    QObject context_; // the connections go with the fake
};

class EncoderWindowLink : public EncoderFixture {
protected:
    void TearDown() override {
        Encoder_Class::setWindowQueries(nullptr);
        EncoderFixture::TearDown();
    }
};

} // namespace

TEST_F(EncoderWindowLink, AStateReachesTheControlWindowOnceItHasItsWebcam) {
    using Setter = void (Encoder_Class::*)(const QString&, StateColour);
    struct Case {
        const char* state;
        Setter set;
        bool makesTheWindow; // told also while the window has no webcam yet
    };
    const Case cases[] = {{"Encoder", &Encoder_Class::set_EncoderState, true},
                          {"Audio", &Encoder_Class::set_AudioState, false},
                          {"Video", &Encoder_Class::set_VideoState, false},
                          {"Profil", &Encoder_Class::set_ProfilState, false},
                          {"Datei", &Encoder_Class::set_DateiState, true}};
    Encoder_Class& e = make();
    FakeWindows windows;
    for (const bool installed : {false, true}) {
        // Not installed: the answers without windows ("no webcam in a control window").
        windows.controlHasWebcam_ = true;
        Encoder_Class::setWindowQueries(installed ? &windows : nullptr);
        for (const Case& c : cases) {
            windows.told.clear();
            (e.*c.set)(QStringLiteral("READY"), state_colour::kGood);
            const bool told = installed || c.makesTheWindow;
            EXPECT_EQ(windows.told, told ? QStringList{"WEBCAM 1: controlLaden"} : QStringList{})
                << c.state << (installed ? " with the window's answers" : " without");
        }
    }
}

TEST_F(EncoderWindowLink, StartClosesTheConfigurationAndAShownPreviewLoadsAgain) {
    QDir().mkpath(program("Files"));
    Encoder_Class& e = makeStreaming("HOF", 3);
    FakeWindows windows;
    Encoder_Class::setWindowQueries(&windows);

    // The preview is not shown at the start, and shown at the stop.
    e.starte_Encoder();
    ASSERT_TRUE(waitForState(e, "RUNNING")) << e.GetStates().EncoderState.toStdString();
    EXPECT_EQ(windows.told.value(0), "HOF: closeConfig");
    EXPECT_FALSE(windows.told.contains("HOF: previewLaden"));
    windows.told.clear();
    windows.previewVisible_ = true;
    e.stoppe_Encoder();
    ASSERT_TRUE(waitForState(e, "STOPPED"));
    const QStringList afterStop =
        windows.told.mid(windows.told.indexOf(QStringLiteral("progress 3 = 0")));
    EXPECT_EQ(afterStop.mid(0, 2), QStringList({"progress 3 = 0", "HOF: previewLaden"}));
    EXPECT_FALSE(windows.told.contains("HOF: closeConfig"));
}
