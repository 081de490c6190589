/*
 * Forwards busy-pointer requests to one installed handler; replacing or clearing the handler takes
 * effect on the next call.
 */
#include "core/busy_pointer.h"

namespace {
std::function<void(bool)>& handler() {
    static std::function<void(bool)> installed;
    return installed;
}
} // namespace

void set_busy_pointer(bool busy) {
    if (handler()) handler()(busy);
}

void set_busy_pointer_handler(std::function<void(bool busy)> h) {
    handler() = std::move(h);
}
