/*
 * Answers the tip-box setting from an installed callback, and shows tip boxes while none is
 * installed.
 */
#include "core/tip_boxes.h"

namespace {

std::function<bool()>& source() {
    static std::function<bool()> s;
    return s;
}

} // namespace

bool tip_boxes_shown() {
    return source() ? source()() : true;
}

void set_tip_boxes_source(std::function<bool()> s) {
    source() = std::move(s);
}
