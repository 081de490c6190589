// The audio level meter against a real sound server of its own (a private PulseAudio with a
// null sink whose monitor is the default source) and without any sound server.

#include "platform/media/audio_level.h"
#include "support/media_support.h"
#include "support/test_peers.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using media::AudioLevelMeter;
using Kind = AudioLevelMeter::LineKind;
using namespace media_test;

namespace {

// Collects each line the meter reports, in order, as (kind, text) pairs, so a test can compare the
// texts as one list and check the kinds on their own.
struct Lines {
    QList<std::pair<Kind, QString>> all;
    AudioLevelMeter::Report report() {
        // The returned callback captures this, so the Lines object must outlive every call the
        // meter makes through it.
        return [this](Kind k, const QString& t) { all.append({k, t}); };
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& l : all)
            out << l.second;
        return out;
    }
};

// PULSE_SERVER set for the lifetime of the object.
class PulseServerVariable {
public:
    // The previous value is read before it is overwritten; an unset variable and an empty one both
    // read back as an empty array here.
    explicit PulseServerVariable(const QByteArray& value) : old_(qgetenv("PULSE_SERVER")) {
        qputenv("PULSE_SERVER", value);
    }
    ~PulseServerVariable() {
        // Because empty counts as unset, a variable that was set to an empty string is removed
        // rather than restored.
        if (old_.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", old_);
    }

private:
    QByteArray old_;
};

// Returns a silent frame of the given format and channel count; a test then changes single samples
// and checks how the peak follows.
AVFrame* make_frame(AVSampleFormat format, int channels, int samples) {
    AVFrame* f = av_frame_alloc();
    f->format = format;
    f->nb_samples = samples;
    f->sample_rate = 44100;
    av_channel_layout_default(&f->ch_layout, channels);
    av_frame_get_buffer(f, 0);
    av_samples_set_silence(f->extended_data, 0, samples, channels, format);
    return f;
}

} // namespace

TEST(AudioLevelMeter, PeakOfAFrameInAnySampleFormat) {
    AVFrame* s16 = make_frame(AV_SAMPLE_FMT_S16, 2, 64);
    EXPECT_EQ(AudioLevelMeter::framePeak(s16), 0);
    reinterpret_cast<int16_t*>(s16->data[0])[77] = -16384; // second channel, sample 38
    // The peak is a magnitude, so the negative sample of -16384 reads as 16384.
    EXPECT_EQ(AudioLevelMeter::framePeak(s16), 16384);
    av_frame_free(&s16);

    AVFrame* fltp = make_frame(AV_SAMPLE_FMT_FLTP, 2, 64);
    reinterpret_cast<float*>(fltp->data[1])[10] = 0.5f; // only in the second plane
    // A float of 0.5 gives 16384, so full scale 1.0 stands for 32768; the value sits in plane 1
    // only, so both planes of a planar frame must be scanned.
    EXPECT_EQ(AudioLevelMeter::framePeak(fltp), 16384);
    reinterpret_cast<float*>(fltp->data[0])[3] = -1.5f; // clipped
    // A magnitude of 1.5 lies past full scale, and the result is capped at kMaximum rather than
    // growing beyond it.
    EXPECT_EQ(AudioLevelMeter::framePeak(fltp), AudioLevelMeter::kMaximum);
    av_frame_free(&fltp);

    AVFrame* u8 = make_frame(AV_SAMPLE_FMT_U8, 1, 16);
    EXPECT_EQ(AudioLevelMeter::framePeak(u8), 0); // silence is 128
    u8->data[0][5] = 0;
    // Unsigned 8-bit samples are measured from 128, so 0 is the farthest value below it and reads
    // as the maximum.
    EXPECT_EQ(AudioLevelMeter::framePeak(u8), AudioLevelMeter::kMaximum);
    av_frame_free(&u8);
}

TEST(AudioLevelMeter, WithoutASoundServerTheLevelIsZero) {
    ensureApp();
    QTemporaryDir dir;
    // The socket path points into an empty temporary folder, so nothing answers there and the
    // meter's init has to fail.
    PulseServerVariable server("unix:" + dir.path().toUtf8() + "/no-server");
    AudioLevelMeter meter;
    Lines lines;
    // A failed init returns 0, and all three lines are Debug, while a successful init reports its
    // middle line as Status.
    EXPECT_EQ(meter.init_audiolevel(lines.report()), 0);
    EXPECT_EQ(lines.texts(), QStringList({"init_audiolevel Start", "Couldn't init wavein meter",
                                          "init_audiolevel Ende"}));
    for (const auto& l : lines.all)
        EXPECT_EQ(l.first, Kind::Debug);
    EXPECT_FALSE(meter.isRunning());
    EXPECT_EQ(meter.get_audiolevel(), 0);
}

// A private sound server: a null sink "fake" whose monitor is the default source.
class AudioLevelServer : public ::testing::Test {
protected:
    // Starts one PulseAudio daemon for the whole suite; when a tool is missing or a step fails it
    // records skipReason and returns, and each test then stops in SetUp.
    static void SetUpTestSuite() {
        ensureApp();
        const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
        if (pulseaudio.isEmpty() || pactl.isEmpty()) {
            skipReason = "pulseaudio or pactl not installed";
            return;
        }
        dir = new QTemporaryDir;
        const QString socket = dir->path() + QStringLiteral("/native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME, XDG_RUNTIME_DIR and the Pulse paths all point into the temporary folder, and an
        // inherited PULSE_SERVER is removed, so the daemon runs apart from any other sound setup.
        env.insert(QStringLiteral("HOME"), dir->path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir->path());
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir->path() + QStringLiteral("/run"));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), dir->path() + QStringLiteral("/state"));
        env.remove(QStringLiteral("PULSE_SERVER"));
        server = new QProcess;
        server->setProcessEnvironment(env);
        server->setProcessChannelMode(QProcess::MergedChannels);
        // -n skips the default configuration, so only the two -L modules exist: a socket at a
        // known path with anonymous access and the null sink named fake; --exit-idle-time=-1 keeps
        // the daemon up while no client is connected.
        server->start(pulseaudio,
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                       "module-native-protocol-unix socket=" + socket + " auth-anonymous=1", "-L",
                       "module-null-sink sink_name=fake"});
        // waitFor ends as soon as the socket appears or the daemon exits, so the last check tells
        // the two apart: a daemon that died leaves no socket, and its merged output becomes the
        // skip reason.
        if (!server->waitForStarted(10000) ||
            !waitFor(
                [&] {
                    return QFileInfo::exists(socket) || server->state() == QProcess::NotRunning;
                },
                15000) ||
            !QFileInfo::exists(socket)) {
            skipReason = "the sound server did not start: " + server->readAll().toStdString();
            return;
        }
        // PULSE_SERVER is set only once the socket exists, before pactl runs, and stays set until
        // TearDownTestSuite deletes this object.
        serverVariable = new PulseServerVariable("unix:" + socket.toUtf8());
        // With fake.monitor as the default source, the meter hears whatever is played into the
        // sink.
        const RunResult r = run(pactl, {"set-default-source", "fake.monitor"}, 15000);
        if (r.exitCode != 0) skipReason = "pactl failed: " + r.err.toStdString();
    }
    static void TearDownTestSuite() {
        // PULSE_SERVER is restored first; the daemon gets 5 s to end after terminate and is killed
        // if it has not.
        delete serverVariable;
        serverVariable = nullptr;
        if (server) {
            server->terminate();
            if (!server->waitForFinished(5000)) server->kill();
            server->waitForFinished(5000);
            delete server;
            server = nullptr;
        }
        delete dir;
        dir = nullptr;
    }
    void SetUp() override {
        if (!skipReason.empty()) TAVI_PEER_MISSING(skipReason);
    }

    // These statics are shared by every test of the suite and live from SetUpTestSuite to
    // TearDownTestSuite.
    static inline QTemporaryDir* dir = nullptr;
    static inline QProcess* server = nullptr;
    static inline PulseServerVariable* serverVariable = nullptr;
    static inline std::string skipReason;
};

TEST_F(AudioLevelServer, FollowsTheSoundOfTheDefaultSource) {
    AudioLevelMeter meter;
    Lines lines;
    // A successful init returns kMaximum.
    ASSERT_EQ(meter.init_audiolevel(lines.report()), AudioLevelMeter::kMaximum);
    EXPECT_EQ(lines.texts(), QStringList({"init_audiolevel Start", "Audio Previewinit ok",
                                          "init_audiolevel Ende"}));
    EXPECT_EQ(lines.all[1].first, Kind::Status);
    EXPECT_TRUE(meter.isRunning());
    // Lets the meter read some silence from the monitor before the first level is checked.
    spin(300);
    EXPECT_EQ(meter.get_audiolevel(), 0); // nothing plays

    // A tone at half the full scale played into the sink is heard on its monitor.
    QProcess tone;
    tone.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // ffmpeg plays a 440 Hz sine of amplitude 0.5 into the sink in real time (-re) for up to 60 s;
    // half of full scale reads near 0.5 × 32768 = 16384, hence the window from 15000 to 17500.
    tone.start(QStringLiteral("ffmpeg"),
               {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                "aevalsrc=0.5*sin(2*PI*440*t):s=44100", "-t", "60", "-f", "pulse", "-device",
                "fake", "tavi_level_test"});
    ASSERT_TRUE(tone.waitForStarted(10000));
    EXPECT_TRUE(waitFor([&] { return meter.get_audiolevel() > 15000; }, 20000))
        << "level " << meter.get_audiolevel();
    EXPECT_LT(meter.get_audiolevel(), 17500);
    tone.kill();
    tone.waitForFinished(5000);

    // Silence again: the peak of the latest 100 ms falls back.
    EXPECT_TRUE(waitFor([&] { return meter.get_audiolevel() < 300; }, 10000))
        << "level " << meter.get_audiolevel();
    // close is called explicitly so that isRunning can be checked after it.
    meter.close();
    EXPECT_FALSE(meter.isRunning());
}

TEST_F(AudioLevelServer, ASourceTheServerDoesNotHaveHasNoMeter) {
    AudioLevelMeter meter;
    // The source is set before init_audiolevel; a name the server lacks gives the "get" message,
    // not the "init" message seen when there is no server at all.
    meter.setSource(QStringLiteral("tavi_no_such_source"));
    Lines lines;
    EXPECT_EQ(meter.init_audiolevel(lines.report()), 0);
    EXPECT_EQ(lines.texts(), QStringList({"init_audiolevel Start", "Couldn't get wavein meter",
                                          "init_audiolevel Ende"}));
    EXPECT_EQ(meter.get_audiolevel(), 0);
}
