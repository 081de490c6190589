/*
 * Applies the tips setting to one window, with either a given value or tip_boxes_shown().
 */
#include "controls/ui/tip_visibility.h"

#include "controls/ui/tip_box.h"
#include "core/tip_boxes.h"

void apply_tooltips(QWidget* window, bool on) {
    apply_tips_setting(window, on);
}

void apply_tooltips(QWidget* window) {
    apply_tooltips(window, tip_boxes_shown());
}
