#pragma once

#include <QObject>
#include <QtGlobal>

#include <map>
#include <memory>

class QTimer;

// The inactivity limit of the FTP client's waits.
//
// StartTimer arms a repeating timer of TimeoutValue seconds; each time it runs out its id
// goes into one process-wide set of expired ids (shared by every Timeout_Class), where
// Timeout(id) finds it. Reset starts every timer of this object's countdown again and
// empties the whole expired set: the client calls it whenever data moves, so the limit
// is TimeoutValue seconds without activity, not a limit on a whole operation.
// Destruction stops this object's timers. GUI thread only.
class Timeout_Class : public QObject {
    Q_OBJECT
public:
    explicit Timeout_Class(QObject* parent = nullptr);
    ~Timeout_Class() override;

    qint16 TimeoutValue() const { return timeoutValue_; }
    void setTimeoutValue(qint16 seconds) { timeoutValue_ = seconds; }

    // Arms a timer; id comes in as a proposal and goes out as the id the timer got.
    void StartTimer(int& id);
    // Stops the timer and forgets its id in both sets.
    void StopTimer(int id);
    // Every timer of this object counts down from the full period again; the process-wide
    // expired set is emptied.
    void Reset();
    // Whether the timer has run out (since the last Reset).
    bool Timeout(int id) const;

    // Timers of this object that run.
    int runningTimers() const { return int(timers_.size()); }

private:
    int periodMs() const;

    qint16 timeoutValue_ = 0;
    std::map<int, std::unique_ptr<QTimer>> timers_;
};
