#pragma once

// The beeper flag: 1 plays "beep.wav" when a viewer connects. Read from "Beeper" of
// "Options" at start-up; the statistics window shows and changes it.
int& beeper_flag();
