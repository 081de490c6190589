/*
 * Implements the nested event waits on one shared stack of purposes. Each until() or pass() places
 * an Entry on the stack for its whole run. The Entry applies the depth and re-entry rules and pops
 * itself when it is destroyed, which relies on waits ending in the reverse order of starting.
 * until() runs a local event loop that a dispatcher signal, a 50 ms tick or a precise limit timer
 * can end.
 */
#include "core/event_wait.h"

#include "core/logs.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

const QString EventWait::kSource = QStringLiteral("Warten");

namespace {

constexpr int kTickMs = 50;

QStringList& stack() {
    static QStringList purposes;
    return purposes;
}

enum class Kind { Wait, Pass };

// One wait or pass on the stack for as long as it runs; started() says whether the
// re-entry rule let it begin.
class Entry {
public:
    Entry(const QString& purpose, Kind kind) : purpose_(purpose) {
        QStringList& s = stack();
        QString refusal;
        // With kMaxDepth 8, the ninth nested wait or pass is refused; a refused entry is not
        // pushed, and its destructor does nothing.
        if (s.size() >= EventWait::kMaxDepth)
            refusal = QStringLiteral("%1 Wartestellen offen").arg(s.size());
        else if (kind == Kind::Pass && s.contains(purpose))
            refusal = QStringLiteral("läuft schon");
        if (!refusal.isEmpty()) {
            log_debug(EventWait::kSource, QStringLiteral("Warten auf ") + purpose +
                                              QStringLiteral(" nicht begonnen: ") + refusal);
            return;
        }
        // traced_ is kept so that the destructor writes an end line only for entries whose start
        // line was written.
        traced_ = kind == Kind::Wait && !s.isEmpty();
        if (traced_)
            log_debug(EventWait::kSource, QStringLiteral("Start Warten auf ") + purpose +
                                              QStringLiteral(" in ") + s.last());
        s.append(purpose);
        started_ = true;
    }
    ~Entry() {
        if (!started_) return;
        stack().removeLast();
        if (traced_) log_debug(EventWait::kSource, QStringLiteral("Ende Warten auf ") + purpose_);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    bool started() const { return started_; }

private:
    QString purpose_;
    bool started_ = false;
    bool traced_ = false;
};

} // namespace

bool EventWait::until(const QString& purpose, const std::function<bool()>& done, int limitMs) {
    // Returns without touching the stack when the condition already holds, the limit is 0 or there
    // is no application object.
    if (done() || limitMs == 0 || !QCoreApplication::instance()) return done();
    const Entry entry(purpose, Kind::Wait);
    if (!entry.started()) return done();

    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    const auto check = [&] {
        if (done() || (limitMs > 0 && clock.elapsed() >= limitMs)) loop.quit();
    };
    // The dispatcher announces that the pending events have run before it sleeps; the
    // tick and the limit wake a wait on which nothing else happens.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, check);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, check);
    tick.start(kTickMs);
    // A coarse timer may fire a little early: the wait lasts its whole limit.
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    // For example, with limitMs 1000 the timer may fire at 998 ms elapsed; it then leaves 2 ms and
    // is started again for them instead of ending early.
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        const qint64 left = limitMs - clock.elapsed();
        if (left > 0)
            limit.start(int(left));
        else
            loop.quit();
    });
    // A negative limit starts no limit timer, so only done() can end the loop.
    if (limitMs > 0) limit.start(limitMs);
    loop.exec();
    // The condition is read once more after the loop, so a wait ended by its limit still reports
    // true if done() became true in the meantime.
    return done();
}

void EventWait::for_ms(const QString& purpose, int ms) {
    if (ms <= 0)
        pass(purpose);
    else
        until(
            purpose, [] { return false; }, ms);
}

void EventWait::pass(const QString& purpose) {
    if (!QCoreApplication::instance()) return;
    const Entry entry(purpose, Kind::Pass);
    // processEvents() runs the events pending now once and returns; a refused pass runs none.
    if (entry.started()) QCoreApplication::processEvents();
}

QStringList EventWait::running() {
    return stack();
}
