/*
 * Measures system-wide CPU and memory load from /proc: the text parsers turn /proc/stat and
 * /proc/meminfo into numbers, and the two public calls read the files and apply them. CPU load is
 * the difference of two cumulative samples, so cpu_usage keeps the last sample between calls, and
 * its first call takes its own second sample 100 ms after the first. Every failure yields 0 rather
 * than an error.
 */
#include "platform/system_load.h"

#include <QFile>
#include <QStringList>
#include <QThread>

#include <cmath>

namespace {

QString read_proc(const char* path) {
    QFile f(QString::fromLatin1(path));
    // /proc files report size 0: read until the end rather than by size.
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLatin1(f.readAll());
}

std::optional<CpuTimes> read_cpu_times() {
    return cpu_times_from_stat(read_proc("/proc/stat"));
}

// The sample cpu_usage read last; empty until the first successful read.
std::optional<CpuTimes> g_previous;

} // namespace

std::optional<CpuTimes> cpu_times_from_stat(const QString& stat) {
    for (const QString& line : stat.split(u'\n')) {
        if (!line.startsWith(QStringLiteral("cpu "))) continue;
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        // cpu user nice system idle iowait irq softirq steal [guest guest_nice]; guest time
        // is already part of user and nice.
        if (fields.size() < 5) return std::nullopt;
        quint64 values[8] = {};
        // Only the first eight counters are summed, leaving the guest columns out; a shorter line
        // leaves the rest 0, so a five-field line sums just user, nice, system and idle.
        for (int i = 0; i < 8 && i + 1 < fields.size(); ++i) {
            bool ok = false;
            values[i] = fields[i + 1].toULongLong(&ok);
            if (!ok) return std::nullopt;
        }
        CpuTimes t;
        for (quint64 v : values)
            t.total += v;
        // Idle and iowait count as not busy: total 1000 with idle 700 and iowait 50 gives busy
        // 250.
        const quint64 idle = values[3] + values[4];
        t.busy = t.total - idle;
        return t;
    }
    return std::nullopt;
}

int cpu_load_between(const CpuTimes& before, const CpuTimes& after) {
    // Counters that went backwards, or no time passed, give 0 instead of a negative value or a
    // division by zero; busy +30 over total +200 gives 15.
    if (after.total <= before.total || after.busy < before.busy) return 0;
    const double busy = static_cast<double>(after.busy - before.busy);
    const double total = static_cast<double>(after.total - before.total);
    return static_cast<int>(std::lround(std::min(100.0, 100.0 * busy / total)));
}

std::optional<int> memory_load_from_meminfo(const QString& meminfo) {
    qint64 total = -1;
    qint64 available = -1;
    for (const QString& line : meminfo.split(u'\n')) {
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 2) continue;
        if (fields[0] == u"MemTotal:")
            total = fields[1].toLongLong();
        else if (fields[0] == u"MemAvailable:")
            available = fields[1].toLongLong();
    }
    if (total <= 0 || available < 0 || available > total) return std::nullopt;
    return static_cast<int>(std::lround(100.0 * double(total - available) / double(total)));
}

qint16 cpu_usage() {
    if (!g_previous) {
        g_previous = read_cpu_times();
        if (!g_previous) return 0;
        QThread::msleep(100);
    }
    const std::optional<CpuTimes> now = read_cpu_times();
    if (!now) return 0;
    const int load = cpu_load_between(*g_previous, *now);
    g_previous = now;
    return static_cast<qint16>(load);
}

quint8 memory_usage() {
    return static_cast<quint8>(memory_load_from_meminfo(read_proc("/proc/meminfo")).value_or(0));
}
