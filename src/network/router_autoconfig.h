#pragma once

#include <QString>

#include <functional>

// The router check's "Auto-Config": every stopped webcam is switched to its Internet
// address, which is taken from the first IP echo page.
//
// While the first webcam's encoder runs it only warns (T20). Otherwise, after the question
// T83 is answered Yes and the password check of the network settings (9) passes: the
// network window closes, the address is taken from the echo page from now on (list 2), the
// current Internet address is asked from that page, and every webcam whose encoder does
// not run and whose web client settings may be changed (password check 15) gets the
// Internet address on its page (its web client window closes first). An information box
// ends it: T85 when a webcam was switched, else T84.
//
// caption is the window's caption, the source of its log lines. GUI thread only; the
// echo page is asked while events run.
void router_autoconfig(const QString& caption, const std::function<void()>& closeNetworkWindow);
