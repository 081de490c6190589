#include "publish/timeout_class.h"

#include <QTimer>

#include <set>

namespace {

// The expired timer ids of all timeout objects.
std::set<int>& expired_timers() {
    static std::set<int> set;
    return set;
}

// Ids are unique in the process, so the shared expired set never mixes two timers.
int& last_timer_id() {
    static int id = 0;
    return id;
}

bool id_in_use(int id) {
    return id <= 0 || expired_timers().count(id) != 0;
}

} // namespace

Timeout_Class::Timeout_Class(QObject* parent) : QObject(parent) {}

Timeout_Class::~Timeout_Class() {
    for (const auto& entry : timers_)
        expired_timers().erase(entry.first);
}

int Timeout_Class::periodMs() const {
    // A limit of 0 s (or less) would expire at once: one second at least.
    return qMax(1, int(timeoutValue_)) * 1000;
}

void Timeout_Class::StartTimer(int& id) {
    // The proposal is taken when it is free, else the next free number after the last one.
    int assigned = id > last_timer_id() ? id : last_timer_id() + 1;
    while (id_in_use(assigned) || timers_.count(assigned) != 0)
        ++assigned;
    last_timer_id() = assigned;

    auto timer = std::make_unique<QTimer>();
    connect(timer.get(), &QTimer::timeout, this, [assigned] { expired_timers().insert(assigned); });
    timer->start(periodMs());
    timers_[assigned] = std::move(timer);
    id = assigned;
}

void Timeout_Class::StopTimer(int id) {
    timers_.erase(id);
    expired_timers().erase(id);
}

void Timeout_Class::Reset() {
    const int period = periodMs();
    for (auto& entry : timers_)
        entry.second->start(period);
    expired_timers().clear();
}

bool Timeout_Class::Timeout(int id) const {
    return expired_timers().count(id) != 0;
}
