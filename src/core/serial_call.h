#pragma once

#include <utility>

// Keeps a handler from running inside itself.
//
// A handler that lets pending events run (a wait, a refresh of the screen) can be asked
// for again (a resize, a layout request, a timer) before it has finished. Such a request is
// not nested: it is remembered, and the handler runs once more after the current run ends,
// so the last request is always served. A handler that keeps asking for itself is not
// repeated without end: at most kMaxRepeats further runs follow the first.
//
// GUI thread only.
class SerialCall {
public:
    static constexpr int kMaxRepeats = 2;

    template <class F> void run(F&& handler) {
        if (running_) {
            pending_ = true;
            return;
        }
        running_ = true;
        int repeats = 0;
        do {
            pending_ = false;
            handler();
        } while (pending_ && repeats++ < kMaxRepeats);
        pending_ = false;
        running_ = false;
    }

    bool running() const { return running_; }

private:
    bool running_ = false;
    bool pending_ = false;
};
