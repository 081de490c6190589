/*
 * Keeps one process-wide list of filter factories by name, guarded by a mutex. Entries stay in
 * registration order, and each name appears at most once.
 */
#include "platform/media/frame_filter.h"

#include <QList>
#include <QMutex>
#include <QPair>

namespace media {

namespace {

struct Registry {
    QMutex mutex;
    QList<QPair<QString, FrameFilterFactory>> entries;
};

Registry& registry() {
    // A function-local static, so it is constructed on first use, even from another translation
    // unit's static initialiser.
    static Registry r;
    return r;
}

} // namespace

bool FrameFilterRegistry::add(const QString& name, FrameFilterFactory factory) {
    // Empty names, empty factories and names already registered are rejected.
    if (name.isEmpty() || !factory) return false;
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    for (const auto& e : r.entries)
        if (e.first == name) return false;
    r.entries.append({name, std::move(factory)});
    return true;
}

void FrameFilterRegistry::remove(const QString& name) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.entries.removeIf([&](const auto& e) { return e.first == name; });
}

std::unique_ptr<FrameFilter> FrameFilterRegistry::create(const QString& name) {
    FrameFilterFactory factory;
    {
        Registry& r = registry();
        QMutexLocker lock(&r.mutex);
        for (const auto& e : r.entries)
            if (e.first == name) factory = e.second;
    }
    return factory ? factory() : nullptr;
}

QStringList FrameFilterRegistry::names() {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    QStringList out;
    for (const auto& e : r.entries)
        out.append(e.first);
    return out;
}

} // namespace media
