/*
 * Keeps one installable check in a function-local static; until a check is installed,
 * verifiziere_authentification lets every protection number pass.
 */
#include "core/authorization.h"

namespace {
std::function<bool(int)>& check() {
    static std::function<bool(int)> installed;
    return installed;
}
} // namespace

bool verifiziere_authentification(int protection) {
    return check() ? check()(protection) : true;
}

void set_authorization_check(std::function<bool(int protection)> c) {
    check() = std::move(c);
}
