#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The one place where a handler lets pending events run before it returns: a wait for a
// peer, a process, a window or some time, or one pass during a long step so that the screen
// shows its progress. Everything else returns to the main loop instead.
//
// What runs meanwhile: every pending event of the GUI thread (timers, sockets, processes,
// queued engine signals, repaints and the operator's input), so any handler may run inside
// a wait. A caller waits only at a point where that is harmless; a handler of a network
// peer never waits.
//
// Re-entry rule: waits nest, each named by its purpose ("FTP WEBCAM 1", "Mailprogramm").
// - A pass for a purpose that is running already further up the stack (the handler entered
//   again from inside its own pass) does not run events again and returns at once; the
//   outer pass goes on with the events.
// - No wait or pass starts while kMaxDepth of them are on the stack: it returns at once
//   (until() with its condition's value), so handlers that keep entering waits cannot pile
//   up without end.
// A wait that does not start runs no event and leaves its condition as it is.
//
// Debug trace (source "Warten"): every wait that starts inside another one ("Start Warten
// auf X in Y", "Ende Warten auf X") and every one that does not start ("… nicht begonnen:
// …"). The outermost wait and ordinary passes write nothing: they are the normal case and
// run far too often for the log.
//
// Without a QCoreApplication no event runs: until() gives its condition at once, for_ms()
// returns at once. GUI thread only.
class EventWait {
public:
    static constexpr int kMaxDepth = 8;
    static const QString kSource; // "Warten"

    // Lets events run until done() holds (checked whenever the pending events have run and
    // at least every 50 ms) or limitMs has passed (negative: no limit, done() must come
    // true by the events). Gives done() at the end.
    static bool until(const QString& purpose, const std::function<bool()>& done, int limitMs = -1);
    // Lets events run for ms milliseconds (one pass when ms is not above 0).
    static void for_ms(const QString& purpose, int ms);
    // One pass over the pending events, e.g. to repaint during a long step.
    static void pass(const QString& purpose);

    // The purposes of the waits and passes running now, the outermost first.
    static QStringList running();
};
