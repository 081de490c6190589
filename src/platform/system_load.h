#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// System-wide CPU and memory load for the status bar, read from /proc.
// Thread contract: GUI thread (cpu_usage keeps the previous sample between calls).

// CPU load in percent since the previous call; the first call measures over ~100 ms.
// 0 when /proc/stat cannot be read.
qint16 cpu_usage();
// Memory in use in percent: (MemTotal - MemAvailable) / MemTotal. 0 on failure.
quint8 memory_usage();

// The parsing behind the two, for tests.
struct CpuTimes {
    quint64 busy = 0;
    quint64 total = 0;
};
// The first "cpu " line of /proc/stat.
std::optional<CpuTimes> cpu_times_from_stat(const QString& stat);
// Load in percent between two samples (0 when no time has passed).
int cpu_load_between(const CpuTimes& before, const CpuTimes& after);
// Memory load in percent from the text of /proc/meminfo; nullopt when a field is missing.
std::optional<int> memory_load_from_meminfo(const QString& meminfo);
