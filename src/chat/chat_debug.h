#pragma once

#include "core/logs.h"

// A Debug line of the chat's request path. While the Debug log is off the line is not even
// put together: a busy server makes several per request.
inline void chat_debug(const QString& source, const QString& text) {
    if (debug_log().mitloggen()) log_debug(source, text);
}
