#pragma once

#include "core/ui/child_window.h"
#include "core/ui/window_host.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <utility>

// The windows of one kind that belong to owners (a webcam's encoder, its web client): at
// most one per owner, made on first use as a hidden child window of the installed host and
// loaded then (Form_Load); shown and hidden in the host's window area. A window the
// operator closed (discarded() is true) is replaced by a new one on the next use; a window
// goes with its owner, and every window goes when its host is uninstalled. Without a host
// no window is made.
//
// Owner is a QObject; Window is a QWidget made as Window(Owner&, QWidget* parent), with
// bool discarded() const and void Form_Load(const WindowHost*). GUI thread only.
template <typename Owner, typename Window> class OwnedWindows {
public:
    OwnedWindows() = default;
    OwnedWindows(const OwnedWindows&) = delete;
    OwnedWindows& operator=(const OwnedWindows&) = delete;
    // Windows still there at the end belong to their host's window area (no deletion
    // after the application is gone).
    ~OwnedWindows() = default;

    // Windows are made in host's window area from now on.
    void install(WindowHost& host) { host_ = &host; }
    // When host is the one installed: discards every window and makes none until the next
    // install (another host's call does nothing).
    void uninstall(WindowHost& host) {
        if (host_ != &host) return;
        discardAll();
        host_ = nullptr;
    }
    WindowHost* host() const { return host_; }

    // The owner's window as it is now, a discarded one not gone yet included; nullptr when
    // it has none.
    Window* current(const Owner& owner) const { return windows_.value(&owner); }
    // The owner's window unless the operator closed it; nullptr otherwise.
    Window* existing(const Owner& owner) const {
        Window* window = current(owner);
        return window && !window->discarded() ? window : nullptr;
    }

    // The owner's window, made (hidden, loaded) when it has none or a discarded one;
    // nullptr when no host is installed. The window is known before its load handler runs,
    // so a load that lets events run finds it already.
    Window* obtain(Owner& owner) {
        if (Window* window = existing(owner)) return window;
        if (Window* gone = current(owner)) {
            child_window_frame(gone)->deleteLater();
            windows_.remove(&owner);
        }
        if (!host_) return nullptr;
        auto* window = new Window(owner, host_->hostWidget());
        host_->addChildWindow(window);
        windows_.insert(&owner, window);
        QObject::connect(&owner, &QObject::destroyed, window, [this, window, key = &owner] {
            if (windows_.value(key) == window) windows_.remove(key);
            child_window_frame(window)->deleteLater();
        });
        window->Form_Load(host_);
        return window;
    }

    // Closes the owner's window (its close handler decides whether it hides or goes).
    void close(const Owner& owner) {
        if (Window* window = existing(owner)) window->close();
    }

private:
    void discardAll() {
        const auto windows = std::exchange(windows_, {});
        for (const QPointer<Window>& window : windows)
            if (window) delete child_window_frame(window);
    }

    WindowHost* host_ = nullptr;
    QHash<const Owner*, QPointer<Window>> windows_;
};
