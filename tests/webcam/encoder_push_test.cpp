// A webcam's push settings: the stream key kept like the FTP password, what goes into the
// engine before a start, and the engine's push events as log lines and states.

#include "core/kept_secret.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "platform/media/media_engine.h"
#include "platform/media/push_output.h"
#include "support/fake_secret_store.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "webcam/encoder_push.h"

#include <gtest/gtest.h>

namespace {

const QString kSection = QStringLiteral("Encoder_Class WEBCAM 1");
const QString kErrorSource = kSection + QStringLiteral(" / Weiterleitung");

class EncoderPushTest : public ::testing::Test {
protected:
    // The German language file is loaded so the log texts compare as German. The logs are started
    // empty, and secrets go to the fake store. The keyring time limit is cut to 300 ms here and
    // set back to 5000 in TearDown.
    void SetUp() override {
        media_test::ensureApp();
        env_.install_shipped("Lang", {"Deutsch.txt"});
        languages().reset();
        languages().load_language();
        start_logs_for_test();
        set_secret_store(&store_);
        KeptSecret::reset_keyring_silence();
        KeptSecret::set_time_limit_ms(300);
    }
    void TearDown() override {
        languages().reset();
        set_secret_store(nullptr);
        KeptSecret::reset_keyring_silence();
        KeptSecret::set_time_limit_ms(5000);
    }
    // The keyring entry name includes the settings folder, so the same section in another settings
    // folder gets its own key.
    QString keyringKey() const {
        return kSection + QStringLiteral(" Weiterleitung (") + settings_folder() + u')';
    }
    QByteArray settingsFile() const {
        return read_all(env_.settingsDir() + QStringLiteral("/Tavi_Settings.ini"));
    }
    // Every line of the three logs.
    static QStringList allLines() {
        QStringList out;
        for (Log_Class* log : all_logs())
            for (const LogEntry& e : log->entries())
                out << e.source + QStringLiteral(": ") + e.text;
        return out;
    }

    TempEnv env_;
    FakeSecretStore store_;
};

} // namespace

// The block ends the first object before the checks, so they see only what was persisted.
TEST_F(EncoderPushTest, KeyIsKeptInTheKeyringAndSettingsInTheEncoderSection) {
    {
        EncoderPush push;
        push.load(kSection);
        push.setAddress(QStringLiteral(" rtmp://ingest.example.net/live "));
        push.setKey(QStringLiteral("k3y-0815"));
        push.setVideoBitrate(800);
        push.setEnabled(true);
        EXPECT_EQ(push.keyPlace(), KeptSecret::Place::Keyring);
    }
    // The key is in the keyring and absent from the settings file. The address is stored without
    // its surrounding spaces.
    EXPECT_EQ(store_.secrets.value(keyringKey()), QStringLiteral("k3y-0815"));
    EXPECT_FALSE(settingsFile().contains("k3y-0815"));
    EXPECT_EQ(get_setting(kSection, QStringLiteral("mvarPush_Adresse"), QString()),
              QStringLiteral("rtmp://ingest.example.net/live"));
    EXPECT_EQ(get_setting(kSection, QStringLiteral("mvarPush_Aktiv"), QString()), "1");
    EXPECT_EQ(get_setting(kSection, QStringLiteral("mvarPush_Bitrate"), QString()), "800");

    // The next start: everything comes back, the key from the keyring.
    EncoderPush again;
    again.load(kSection);
    media::MediaEngine engine;
    // apply joins address and key with one slash and multiplies the stored bitrate by 1000, so 800
    // becomes 800000.
    again.apply(engine);
    EXPECT_EQ(engine.pushUrl(), QStringLiteral("rtmp://ingest.example.net/live/k3y-0815"));
    EXPECT_EQ(engine.pushVideoBitrate(), 800000);
    // Neither storing nor applying wrote the key into any log line.
    for (const QString& line : allLines())
        EXPECT_FALSE(line.contains(QStringLiteral("k3y-0815"))) << line.toStdString();
}

TEST_F(EncoderPushTest, WithoutAKeyringTheKeyStaysInTheUsersSettingsFile) {
    // A refusing store makes the keyring write fail, so the key falls back to mvarPush_Schluessel
    // in the settings file.
    store_.mode = FakeSecretStore::Mode::Refusing;
    EncoderPush push;
    push.load(kSection);
    push.setAddress(QStringLiteral("rtmp://h/live"));
    push.setKey(QStringLiteral("filekey"));
    EXPECT_EQ(push.keyPlace(), KeptSecret::Place::File);
    EXPECT_EQ(get_setting(kSection, QStringLiteral("mvarPush_Schluessel"), QString()),
              QStringLiteral("filekey"));
    // Exactly one status line reports the fallback, in German.
    const QStringList status = log_lines(status_log(), kSection);
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status[0].startsWith(
        QStringLiteral("Stream-Schlüssel wird in der Einstellungsdatei aufbewahrt")))
        << status[0].toStdString();
    // The keyring's own words for the cause (a library's English) are for the Debug log.
    EXPECT_FALSE(status[0].contains(QStringLiteral("locked"))) << status[0].toStdString();
    // The keyring's own cause, here containing "locked", appears in the debug log only.
    EXPECT_FALSE(log_lines(debug_log(), kSection).filter(QStringLiteral("locked")).isEmpty());
    for (const QString& line : allLines())
        EXPECT_FALSE(line.contains(QStringLiteral("filekey"))) << line.toStdString();
}

TEST_F(EncoderPushTest, ApplyPutsOnlyACompletePushIntoTheEngine) {
    struct Case {
        const char* what;
        bool enabled;
        const char* address;
        const char* key;
        const char* url;    // what the engine gets
        const char* reason; // in the Error line; "" = none
    };
    const Case cases[] = {
        {"off", false, "rtmp://h/live", "k", "", ""},
        {"complete", true, "rtmp://h:1935/live/", "k", "rtmp://h:1935/live/k", ""},
        {"no key", true, "rtmp://h/live", "", "", "kein Stream-Schlüssel"},
        {"no address", true, "", "k", "", "keine Adresse"},
        {"not RTMP", true, "http://h/live", "k", "", "must begin with rtmp://"},
        {"key with a slash", true, "rtmp://h/live", "a/b", "", "enthält /"},
    };
    for (const Case& c : cases) {
        // The logs are restarted for each case, so the error count covers that case alone.
        start_logs_for_test();
        EncoderPush push;
        push.load(kSection);
        push.setAddress(QString::fromUtf8(c.address));
        push.setKey(QString::fromUtf8(c.key));
        push.setEnabled(c.enabled);
        media::MediaEngine engine;
        // The leftover URL must be cleared by apply whenever the push is off or incomplete, which
        // is why those cases expect an empty URL.
        engine.setPushOutput(QStringLiteral("rtmp://left/over/x"));
        push.apply(engine);
        EXPECT_EQ(engine.pushUrl(), QString::fromUtf8(c.url)) << c.what;
        const QStringList errors = log_lines(error_log(), kErrorSource);
        // An empty reason string means no error line is expected.
        EXPECT_EQ(errors.size(), *c.reason ? 1 : 0) << c.what;
        if (*c.reason && !errors.isEmpty()) {
            EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.reason))) << errors[0].toStdString();
        }
        // Here the key may be a common letter such as "k", so only "/" followed by the key is
        // searched for, since that is how a full URL would show it.
        if (*c.key) {
            for (const QString& line : allLines())
                EXPECT_FALSE(line.contains(u'/' + QString::fromUtf8(c.key)))
                    << c.what << ": " << line.toStdString();
        }
    }
}

// Status on each connect and loss, one Error line per row of refused attempts, and the state
// the control window shows.
TEST_F(EncoderPushTest, EventsBecomeLogLinesAndStates) {
    using E = media::PushEvent;
    using S = EncoderPush::State;
    // The steps connect, are refused twice, go live, lose the link, are refused once more and go
    // live again.
    EncoderPush push;
    push.load(kSection);
    int changes = 0;
    // stateChanged is counted on each emission; since every step moves to a different state, the
    // total must equal the number of steps.
    QObject::connect(&push, &EncoderPush::stateChanged, [&] { ++changes; });
    const QString where = QStringLiteral("rtmp://h/live/…");
    struct Step {
        E event;
        int retry;
        S state;
    };
    const Step steps[] = {
        {E::Connecting, 0, S::Connecting},
        {E::Refused, 1, S::Retrying},
        {E::Connecting, 0, S::Connecting},
        {E::Refused, 2, S::Retrying},
        {E::Connecting, 0, S::Connecting},
        {E::Live, 0, S::Live},
        {E::Lost, 1, S::Retrying},
        {E::Connecting, 0, S::Connecting},
        {E::Refused, 2, S::Retrying},
        {E::Connecting, 0, S::Connecting},
        {E::Live, 0, S::Live},
    };
    for (const Step& s : steps) {
        // The third argument is the retry delay in seconds. It appears as "Neuer Versuch in N s."
        // in the lines for refusals and losses.
        push.onEvent(int(s.event), where + QStringLiteral(": why"), s.retry);
        EXPECT_EQ(push.state(), s.state) << int(s.event);
    }
    // Refusals go to the Error log and connects and losses to the Status log, while Connecting
    // events write no line.
    EXPECT_EQ(changes, int(std::size(steps)));
    EXPECT_EQ(
        log_lines(error_log(), kErrorSource),
        (QStringList{"Weiterleitung abgewiesen: rtmp://h/live/…: why. Neuer Versuch in 1 s.",
                     "Weiterleitung abgewiesen: rtmp://h/live/…: why. Neuer Versuch in 2 s."}));
    EXPECT_EQ(
        log_lines(status_log(), kSection),
        (QStringList{"Weiterleitung verbunden: rtmp://h/live/…: why",
                     "Weiterleitung unterbrochen: rtmp://h/live/…: why. Neuer Versuch in 1 s.",
                     "Weiterleitung verbunden: rtmp://h/live/…: why"}));
    // onStopped returns to Off from any state, here from Live.
    push.onStopped();
    EXPECT_EQ(push.state(), S::Off);
    EXPECT_EQ(EncoderPush::state_text(S::Retrying), QStringLiteral("NEUER VERSUCH"));
}
