#pragma once

#include "core/state_record.h"

#include <QString>
#include <QtGlobal>

// How the encoder shows the engine's events: the texts and colours of the run states and
// source states, and the state name and message of an error code. Pure functions.

struct RunStateText {
    QString text;
    StateColour colour;
};

// 1 "STARTING" yellow, 2 "RUNNING" green, 3 "PAUSED" white, 4 "STOPPING" yellow,
// 5 "STOPPED" white, 6 "END_PREPROCESS" green, 7 "PAUSING" yellow, else "undefined" red.
RunStateText run_state_text(int state);
// 1 "SOURCE_START" green, 2 "SOURCE_STOP" white, 3 "PREPARE" yellow, 4 "UNPREPARE" yellow,
// else "-" red.
RunStateText source_state_text(int state);

// The engine's error table (media_codes.h) as the encoder shows it: a fixed code by its
// name and message; the engine's own causes and unknown codes as "ERROR" without one.
struct EncoderError {
    QString name;    // "VIDEODEVICE_BUSY", …; "ERROR" for a code not fixed
    QString message; // the table's message; empty for a code not fixed
};
EncoderError encoder_error(quint32 code);
