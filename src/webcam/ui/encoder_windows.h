#pragma once

class Encoder_Class;
class Tavi_Main;
class WindowHost;

// The webcams' windows from the window library, registered with the encoders
// (Encoder_Class::windows()). One control window per encoder, made on first use as a
// hidden child window of the host (its load handler runs then); a window the operator
// closed is made again the next time. A window goes with its encoder.

// Registers the windows of host (the main window calls it as it connects to the registry).
void install_encoder_windows(WindowHost& host);
// Unregisters them and discards the windows, when host is the one installed.
void uninstall_encoder_windows(WindowHost& host);

// The control window an encoder has now, nullptr when it has none.
Tavi_Main* encoder_control_window(const Encoder_Class& encoder);
