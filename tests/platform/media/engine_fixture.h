/*
 * Gives the engine tests shared pieces: EventLog records each signal of a MediaEngine into lists
 * in the order they arrive, shippedProfile loads a named profile from the profile folder, and
 * EngineTest makes sure the application exists before each test. A log has to be attached before
 * the engine starts, since signals sent earlier are not recorded. The two profile names are the
 * ones the tests pass to shippedProfile.
 */
#pragma once

// Shared by the engine tests: an engine with a recorder of its events.

#include "platform/media/media_engine.h"
#include "platform/media/profile_collection.h"
#include "support/media_support.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace media_test {

struct EventLog {
    QList<int> runStates;
    QList<QPair<int, int>> sourceStates; // (type, state)
    QList<int> archiveStates;
    QList<quint32> errors;
    QStringList errorTexts;
    QStringList connects, disconnects;
    QStringList notices;
    QList<QPair<int, QString>> configChanges;

    // Each lambda captures this, so the log must stay alive as long as the engine can emit.
    void attach(media::MediaEngine& e) {
        QObject::connect(&e, &media::MediaEngine::runStateChanged,
                         [this](int s) { runStates << s; });
        QObject::connect(
            &e, &media::MediaEngine::sourceStateChanged,
            [this](int s, int type, int, const QString&) { sourceStates << qMakePair(type, s); });
        QObject::connect(&e, &media::MediaEngine::archiveStateChanged, [this](int type, int s) {
            // An archive event of any other type fails the running test but is still recorded.
            EXPECT_EQ(type, 1);
            archiveStates << s;
        });
        QObject::connect(&e, &media::MediaEngine::errorOccurred,
                         [this](quint32 c, const QString& t) {
                             errors << c;
                             errorTexts << t;
                         });
        QObject::connect(&e, &media::MediaEngine::clientConnected, [this](int p, const QString& a) {
            // A connect with a first argument other than 1 fails the test but its address is still
            // recorded.
            EXPECT_EQ(p, 1);
            connects << a;
        });
        QObject::connect(&e, &media::MediaEngine::clientDisconnected,
                         [this](int, const QString& a) { disconnects << a; });
        QObject::connect(&e, &media::MediaEngine::notice,
                         [this](const QString& t) { notices << t; });
        QObject::connect(&e, &media::MediaEngine::configChanged,
                         [this](int c, const QString& t) { configChanges << qMakePair(c, t); });
    }
};

// The folder is read afresh on each call; a name that is not found fails the current test without
// stopping it and yields a default-constructed profile.
inline media::MediaProfile shippedProfile(const QString& name, bool withAudio) {
    media::ProfileCollection c;
    c.setDirectory(profileDir(withAudio));
    c.refresh();
    const int i = c.indexOf(name);
    EXPECT_GE(i, 0) << name.toStdString();
    return i >= 0 ? c.item(i) : media::MediaProfile{};
}

inline const QString kIsdn64 = QStringLiteral("Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)");
inline const QString kDsl256 = QStringLiteral("Tavi-wmv8 Liveübertragung - (DSL 256 Kbit)");

inline QString streamUrl(int port) {
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }
};

} // namespace media_test
