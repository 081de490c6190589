#pragma once

#include "core/setting.h"

// The beeper flag: 1 plays "beep.wav" when a viewer connects. Read from kBeeperOption at
// start-up (by the strict rule, read_int16_strict); the statistics window shows and
// changes it.
int& beeper_flag();
inline const Setting<qint16> kBeeperOption{kOptions, "Beeper", 1};
