/*
 * Checks EventWait, which lets the Qt event loop run until a condition holds or a time limit
 * passes, and its rule for calls that handlers make inside an outer call. Handlers are posted as
 * queued calls, so they run only while some wait lets events run. The fixture makes one
 * QCoreApplication for the suite, checks after each test that no wait is left open, and reads
 * EventWait's lines from the debug log.
 */
#include "core/event_wait.h"
#include "support/log_lines.h"
#include "support/temp_env.h"

#include <QCoreApplication>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

class EventWaitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "event_wait_test";
        static char* argv[] = {name, nullptr};
        // The application is created only if none exists yet, so later suites in the same binary
        // reuse it.
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    void SetUp() override { start_logs_for_test(); }
    void TearDown() override { EXPECT_TRUE(EventWait::running().isEmpty()); }

    // Runs f from the event loop, as a handler does.
    static void post(std::function<void()> f) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
    }
    static QStringList trace() { return log_lines(debug_log(), EventWait::kSource); }

    TempEnv env_;
};

TEST_F(EventWaitTest, AWaitEndsWhenAnEventMakesItsConditionTrue) {
    bool arrived = false;
    QStringList seenInside;
    post([&] {
        seenInside = EventWait::running();
        arrived = true;
    });
    // until can only return true if it ran the posted handler, since nothing else sets arrived.
    EXPECT_TRUE(EventWait::until("Antwort", [&] { return arrived; }));
    EXPECT_EQ(seenInside, QStringList{"Antwort"}); // the handler ran inside the wait
    EXPECT_TRUE(trace().isEmpty());                // an outermost wait is the normal case: no line
}

TEST_F(EventWaitTest, AWaitWhoseConditionNeverComesTrueEndsAtItsLimit) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    // The condition never holds, so until returns false once the 200 ms limit passes, while the 5
    // ms timer keeps firing meanwhile.
    EXPECT_FALSE(EventWait::until(
        "Stille", [] { return false; }, 200));
    EXPECT_GT(ticks, 0); // events ran meanwhile
    EventWait::for_ms("Pause", 50);
    EXPECT_TRUE(EventWait::running().isEmpty());
}

// The re-entry rule, case by case: whether a call made by a handler inside an outer call
// lets events run.
TEST_F(EventWaitTest, ANestedCallFollowsTheReentryRule) {
    enum Kind { Pass, Wait };
    struct Case {
        const char* what;
        Kind outer;
        const char* outerName;
        Kind inner;
        const char* innerName;
        bool innerRunsEvents;
    };
    // Read across the table: a pass runs no events inside a call of its own name, a wait nested in
    // a wait of the same name does, and a call under a different name does.
    const Case cases[] = {
        {"a pass inside its own pass", Pass, "Bild", Pass, "Bild", false},
        {"a pass inside another pass", Pass, "Bild", Pass, "Liste", true},
        {"a pass inside a wait of its name", Wait, "FTP", Pass, "FTP", false},
        {"a wait inside its own wait (FTP nests its calls)", Wait, "FTP", Wait, "FTP", true},
        {"a wait inside a pass", Pass, "Bild", Wait, "Antwort", true},
    };
    for (const Case& c : cases) {
        bool innerDone = false; // the handler's inner call has returned
        bool later = false;     // an event posted just before the inner call
        bool seen = false;      // ... had run when the inner call returned
        post([&] {
            // This event is posted before the inner call, so seen is true only if the inner call
            // itself ran events.
            post([&] { later = true; });
            if (c.inner == Wait)
                EventWait::until(
                    c.innerName, [&] { return later; }, 2000);
            else
                EventWait::pass(c.innerName);
            seen = later;
            innerDone = true;
        });
        if (c.outer == Wait)
            EventWait::until(c.outerName, [&] { return innerDone; });
        else
            EventWait::pass(c.outerName);
        // Drains what is left, such as the later event a refused inner call did not run, so the
        // next case starts empty.
        EventWait::until(
            "Ende", [&] { return innerDone && later; }, 5000);
        ASSERT_TRUE(innerDone) << c.what;
        EXPECT_EQ(seen, c.innerRunsEvents) << c.what;
    }
    const QStringList lines = trace();
    EXPECT_TRUE(lines.contains("Warten auf Bild nicht begonnen: läuft schon"))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Warten auf FTP nicht begonnen: läuft schon"));
    EXPECT_TRUE(lines.contains("Start Warten auf FTP in FTP"));
    EXPECT_TRUE(lines.contains("Start Warten auf Antwort in Bild"));
    EXPECT_TRUE(lines.contains("Ende Warten auf Antwort"));
    EXPECT_FALSE(lines.contains("Start Warten auf FTP in Ende")); // outermost: no line
}

TEST_F(EventWaitTest, WaitsDoNotPileUpBeyondTheMostThatMayBeOpen) {
    int deepest = 0;
    bool refusedReturned = false;
    bool later = false; // an event posted at the deepest level
    std::function<void(int)> enter = [&](int level) {
        deepest = std::max(deepest, int(EventWait::running().size()));
        // At level n there are n waits open (Stufe 0 to Stufe n-1), so here exactly kMaxDepth are
        // open and the next call is refused.
        if (level == EventWait::kMaxDepth) {
            // One more would be too many: it returns at once without running the event.
            post([&later] { later = true; });
            // The call is refused at once: it returns false without waiting out the 5000 ms and
            // without running the posted event.
            EXPECT_FALSE(EventWait::until(
                "zu tief", [&later] { return later; }, 5000));
            EXPECT_FALSE(later);
            EventWait::pass("auch zu tief");
            EXPECT_FALSE(later);
            refusedReturned = true;
            return;
        }
        bool next = false;
        post([&, level] {
            enter(level + 1);
            next = true;
        });
        EventWait::until(QStringLiteral("Stufe %1").arg(level), [&] { return next; });
    };
    enter(0);
    EXPECT_TRUE(refusedReturned);
    // The event posted at the deepest level runs here, after every level has returned.
    EventWait::until(
        "Ende", [&later] { return later; }, 5000);
    EXPECT_EQ(deepest, EventWait::kMaxDepth);
    EXPECT_TRUE(has_line(debug_log(), EventWait::kSource,
                         QStringLiteral("Warten auf zu tief nicht begonnen: %1 Wartestellen offen")
                             .arg(EventWait::kMaxDepth)));
    EXPECT_TRUE(has_line(debug_log(), EventWait::kSource, "Start Warten auf Stufe 1 in Stufe 0"));
}

} // namespace
