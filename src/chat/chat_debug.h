#pragma once

#include "core/logs.h"

// A Debug line of the chat's request path. While the Debug log is off it is not written
// at all: writing it would still let pending events run, once or twice per request, which
// nests the handlers of a busy server deeper for nothing.
inline void chat_debug(const QString& source, const QString& text) {
    if (debug_log().mitloggen()) log_debug(source, text);
}
