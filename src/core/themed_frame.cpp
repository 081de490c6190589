/*
 * Holds one process-wide themed-frame allowance and always reports themed controls as available.
 */
#include "core/themed_frame.h"

ThemedFrame& themed_frame() {
    static ThemedFrame frame;
    return frame;
}

bool is_themed_system() {
    return true;
}

bool init_themed_controls() {
    return true;
}
