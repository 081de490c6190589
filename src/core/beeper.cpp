/*
 * Holds the beeper flag as a function-local static that starts at 0.
 */
#include "core/beeper.h"

int& beeper_flag() {
    static int flag = 0;
    return flag;
}
