#pragma once

#include <QObject>

#include <functional>

// The once-a-second heartbeat of the main window: CPU and memory load in the status bar,
// the message panel cleared, load warnings, and the per-second work of the subsystems
// (chat server counter, running encoders and their snapshots, chat watchdog), which
// register themselves in the hooks below as they come up.
//
// A busy flag makes a tick that arrives while the previous one still runs (an encoder's
// work or a snapshot upload may let events run) return at once. GUI thread only.
class Heartbeat : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> chat_pending;  // lower the chat server's pending counter
        std::function<void()> encoders;      // progress and snapshots of running encoders
        std::function<void()> chat_watchdog; // reset the chat server when it is down
    };

    // cpu and memory: the load sources in percent.
    Heartbeat(std::function<int()> cpu, std::function<int()> memory, QObject* parent = nullptr);

    Hooks& hooks() { return hooks_; }
    void tick();
    bool busy() const { return busy_; }

signals:
    // The texts of the last two status bar panels.
    void loadShown(const QString& cpuText, const QString& memoryText);

private:
    std::function<int()> cpu_;
    std::function<int()> memory_;
    Hooks hooks_;
    bool busy_ = false;
};
