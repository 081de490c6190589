/*
 * Checks the parsing of text in the layout of /proc/stat and /proc/meminfo into CPU times and a
 * memory load, and that the live readings stay within 0 to 100 percent.
 */
#include "platform/system_load.h"

#include <gtest/gtest.h>

TEST(SystemLoad, CpuLoadFromTwoStatSamples) {
    const auto before = cpu_times_from_stat(
        "cpu  100 0 100 700 100 0 0 0 0 0\ncpu0 50 0 50 350 50 0 0 0 0 0\nintr 1 2\n");
    const auto after = cpu_times_from_stat("cpu  250 0 150 850 150 0 0 0 0 0\n");
    ASSERT_TRUE(before && after);
    // The first "cpu" line sums to 100+0+100+700+100 = 1000, and only its "cpu" line counts, not
    // "cpu0" or "intr".
    EXPECT_EQ(before->total, 1000u);
    // Busy is the first three fields, 100+0+100, while idle 700 and iowait 100 are left out.
    EXPECT_EQ(before->busy, 200u);
    // 200 busy jiffies of 400 elapsed: iowait counts as idle.
    EXPECT_EQ(cpu_load_between(*before, *after), 50);
    // The same sample twice means no time has passed, and that gives a load of 0.
    EXPECT_EQ(cpu_load_between(*after, *after), 0);
    // Text without a "cpu" line, or no text at all, gives no times.
    EXPECT_FALSE(cpu_times_from_stat("intr 1 2\n"));
    EXPECT_FALSE(cpu_times_from_stat(""));
}

TEST(SystemLoad, MemoryLoadFromMeminfo) {
    // 250 kB available of 1000 kB gives 75 percent in use; MemFree is not used, or the result
    // would be 99.
    EXPECT_EQ(memory_load_from_meminfo("MemTotal:  1000 kB\nMemFree: 10 kB\n"
                                       "MemAvailable:  250 kB\n"),
              75);
    // Without MemAvailable there is no load to give, even when MemTotal is there.
    EXPECT_FALSE(memory_load_from_meminfo("MemTotal: 1000 kB\n"));
    EXPECT_FALSE(memory_load_from_meminfo(""));
}

TEST(SystemLoad, LiveValuesArePercentages) {
    // Several readings in a row, since each may depend on the reading before it.
    for (int i = 0; i < 3; ++i) {
        const int cpu = cpu_usage();
        EXPECT_GE(cpu, 0);
        EXPECT_LE(cpu, 100);
    }
    const int mem = memory_usage();
    EXPECT_GT(mem, 0);
    EXPECT_LE(mem, 100);
}
