/*
 * Runs one heartbeat in a fixed order: the chat pending hook, then the load texts through
 * loadShown, a cleared status panel and a warning at exactly 100 percent, then the encoder and
 * watchdog hooks. Hooks and load sources that are not set are skipped.
 */
#include "core/heartbeat.h"

#include "core/logs.h"

Heartbeat::Heartbeat(std::function<int()> cpu, std::function<int()> memory, QObject* parent)
    : QObject(parent), cpu_(std::move(cpu)), memory_(std::move(memory)) {}

void Heartbeat::tick() {
    if (busy_) return;
    busy_ = true;

    if (hooks_.chat_pending) hooks_.chat_pending();

    const int cpu = cpu_ ? cpu_() : 0;
    // Only the low byte of the memory value is kept, so a source that gives 300 shows 44.
    const int memory = memory_ ? (memory_() & 0xFF) : 0;
    emit loadShown(QStringLiteral("CPU: %1%").arg(cpu), QStringLiteral("Memory: %1%").arg(memory));
    clear_statuspanel();
    if (cpu == 100)
        log_status(QStringLiteral("Performance"), QStringLiteral("Warning: CPU > 100% !"));
    if (memory == 100)
        log_status(QStringLiteral("Performance"), QStringLiteral("Warning: MEM > 100% !"));

    if (hooks_.encoders) hooks_.encoders();
    if (hooks_.chat_watchdog) hooks_.chat_watchdog();

    busy_ = false;
}
