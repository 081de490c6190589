#pragma once

#include <QString>

// The desktop's sound settings on the recording devices (the "Einstellungen" button of the
// audio source): pavucontrol on its input devices' tab, started on its own. When it is not
// installed, or does not start, a message (text T96) says so. False then.
bool open_recording_mixer();

// The program started (tests); empty restores "pavucontrol".
void set_recording_mixer_program(const QString& program);
