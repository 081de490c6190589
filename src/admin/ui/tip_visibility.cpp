/*
 * Switches tooltips in a window on or off, by default following the general settings' Tooltips
 * flag.
 */
#include "admin/ui/tip_visibility.h"

#include "admin/allgemeines_class.h"
#include "controls/ui/tip_box.h"

void apply_tooltips(QWidget* window, bool on) {
    apply_tips_setting(window, on);
}

void apply_tooltips(QWidget* window) {
    apply_tooltips(window, allgemeines().Tooltips());
}
