#include "publish/timeout_class.h"

#include "support/media_support.h"

#include <gtest/gtest.h>

namespace {

using media_test::ensureApp;
using media_test::spin;
using media_test::waitFor;

class TimeoutClassTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }
};

TEST_F(TimeoutClassTest, RunsOutAfterItsPeriodAndStopForgetsIt) {
    Timeout_Class t;
    t.setTimeoutValue(1);
    int id = 0;
    t.StartTimer(id);
    EXPECT_GT(id, 0);
    EXPECT_FALSE(t.Timeout(id));
    EXPECT_TRUE(waitFor([&] { return t.Timeout(id); }, 5000));
    t.StopTimer(id);
    EXPECT_FALSE(t.Timeout(id));
    EXPECT_EQ(t.runningTimers(), 0);
}

TEST_F(TimeoutClassTest, ResetStartsTheCountdownAgain) {
    Timeout_Class t;
    t.setTimeoutValue(1);
    int id = 0;
    t.StartTimer(id);
    // Activity every 400 ms keeps a 1 s limit from running out for 2.4 s.
    for (int i = 0; i < 6; ++i) {
        spin(400);
        t.Reset();
        ASSERT_FALSE(t.Timeout(id)) << "after " << (i + 1) * 400 << " ms";
    }
    EXPECT_TRUE(waitFor([&] { return t.Timeout(id); }, 5000));
}

TEST_F(TimeoutClassTest, IdsAreUniqueAndTheExpiredSetIsShared) {
    Timeout_Class a;
    Timeout_Class b;
    a.setTimeoutValue(1);
    b.setTimeoutValue(1);
    int ida = 7;
    int idb = 7; // the same proposal: the second gets another id
    a.StartTimer(ida);
    b.StartTimer(idb);
    EXPECT_NE(ida, idb);
    ASSERT_TRUE(waitFor([&] { return a.Timeout(ida) && b.Timeout(idb); }, 5000));
    // The expired set belongs to the process: a Reset of either object empties it.
    b.Reset();
    EXPECT_FALSE(a.Timeout(ida));
    EXPECT_FALSE(b.Timeout(idb));
}

TEST_F(TimeoutClassTest, DestructionStopsItsTimers) {
    int id = 0;
    {
        Timeout_Class t;
        t.setTimeoutValue(1);
        t.StartTimer(id);
        ASSERT_TRUE(waitFor([&] { return t.Timeout(id); }, 5000));
    }
    Timeout_Class other;
    EXPECT_FALSE(other.Timeout(id));
}

} // namespace
