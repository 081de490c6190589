/*
 * Checks Heartbeat, whose CPU and memory readers are injected as lambdas. Each tick reports the
 * load through loadShown, writes a status-log warning per reading of 100 after masking, and calls
 * its hooks in a fixed order. Dialogs go to an empty ScriptedDialogs, so none can block.
 */
#include "core/dialogs.h"
#include "core/heartbeat.h"
#include "core/logs.h"
#include "support/temp_env.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class HeartbeatTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_dialogs(&answers);
        init_logs();
    }
    void TearDown() override { set_dialogs(nullptr); }

    int warnings() const {
        // Counts both warning lines in the whole status log; callers compare the counts before and
        // after a tick.
        return int(read_all(status_log().Filename()).count("Warning: CPU > 100% !") +
                   read_all(status_log().Filename()).count("Warning: MEM > 100% !"));
    }

    TempEnv env;
    ScriptedDialogs answers;
};

} // namespace

TEST_F(HeartbeatTest, LoadPanelsAndWarningsAtExactly100) {
    struct Case {
        int cpu;
        int memory;
        int warnings;
    };
    // The memory reading is cut to its low 8 bits: 356 shows as 100.
    const Case cases[] = {{99, 99, 0}, {100, 50, 1}, {50, 100, 1}, {100, 100, 2}, {12, 356, 1}};
    for (const Case& c : cases) {
        const int before = warnings();
        Heartbeat beat([&] { return c.cpu; }, [&] { return c.memory; });
        QString cpuText, memText;
        QObject::connect(&beat, &Heartbeat::loadShown, [&](const QString& a, const QString& b) {
            cpuText = a;
            memText = b;
        });
        MessagePanel::instance().setText("alt");
        beat.tick();
        EXPECT_EQ(cpuText, QStringLiteral("CPU: %1%").arg(c.cpu));
        EXPECT_EQ(memText, QStringLiteral("Memory: %1%").arg(c.memory & 0xFF));
        EXPECT_EQ(warnings() - before, c.warnings) << c.cpu << "/" << c.memory;
        if (c.warnings == 0) {
            // A tick with no warning clears the text left on the message panel.
            EXPECT_EQ(MessagePanel::instance().text(), "");
        }
    }
}

TEST_F(HeartbeatTest, HooksRunInOrderAndBusyTickReturnsAtOnce) {
    QStringList order;
    Heartbeat* self = nullptr;
    Heartbeat beat(
        [&] {
            order << "cpu";
            return 1;
        },
        [] { return 1; });
    self = &beat;
    beat.hooks().chat_pending = [&] { order << "chat_pending"; };
    beat.hooks().encoders = [&] {
        order << "encoders";
        // The nested tick returns at once because the outer one is still busy, so no hook is
        // recorded twice.
        self->tick(); // a tick arriving while this one runs (a log line lets events run)
        EXPECT_TRUE(self->busy());
    };
    beat.hooks().chat_watchdog = [&] { order << "chat_watchdog"; };
    beat.tick();
    EXPECT_EQ(order, (QStringList{"chat_pending", "cpu", "encoders", "chat_watchdog"}));
    EXPECT_FALSE(beat.busy());
}
