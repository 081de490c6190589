#pragma once

#include <QString>
#include <QtGlobal>

// The system check's test whether a port is reachable under an address: a listening
// socket on the port (all interfaces), a second socket connecting to host:port and sending
// text, which the listening side must receive unchanged.
//
// Waits (pending events run) up to connectTries × tryMs for the connection and up to
// receiveTries × receiveTryMs for the text. "" when it arrived; else the reason, in the
// current language.
struct LoopbackTiming {
    int connectTries = 50;
    int connectTryMs = 100;
    int receiveTries = 50;
    int receiveTryMs = 200;
};
QString loopback_test(const QString& host, quint16 port, const QString& text,
                      const LoopbackTiming& timing = {});
