#pragma once

#include <functional>

// The administration check for a protection number (0 start, 1 exit, 13 restore from the
// tray, ...). Until the administration object installs its own check, everything passes.
bool verifiziere_authentification(int protection);
void set_authorization_check(std::function<bool(int protection)> check);
