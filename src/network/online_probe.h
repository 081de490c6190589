#pragma once

#include <QString>

// Whether the system reports a connection to the Internet.
//
// Asks the platform's network information (the backend that offers reachability); when no
// such backend loads, or it does not know yet, a default route in the kernel's routing
// table counts as online. GUI thread only.
bool system_reports_online();

// True when the text of /proc/net/route holds a default route that is up.
bool has_default_route(const QString& routeTable);
