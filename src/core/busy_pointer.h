#pragma once

#include <functional>

// The main window's mouse pointer: hourglass while an operation runs, normal afterwards.
// The window installs the handler; without one (tests, before the window exists) the
// calls do nothing. GUI thread only.
void set_busy_pointer(bool busy);
void set_busy_pointer_handler(std::function<void(bool busy)> handler);

// Hourglass for the lifetime of the scope.
class BusyPointer {
public:
    BusyPointer() { set_busy_pointer(true); }
    ~BusyPointer() { set_busy_pointer(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};
