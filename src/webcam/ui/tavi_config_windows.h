#pragma once

class Encoder_Class;
class Tavi_Config;
class WindowHost;

// The configuration windows of the encoders (Encoder_Class::windows(): show_config,
// close_config). One per encoder, made on first use as a child window of the host, loaded
// and shown by Show_Konfiguration; closed (and discarded) when its encoder starts. Called
// by install_encoder_windows and uninstall_encoder_windows.
void install_config_windows(WindowHost& host);
void uninstall_config_windows(WindowHost& host);

// The configuration window an encoder has now, nullptr when it has none.
Tavi_Config* encoder_config_window(const Encoder_Class& encoder);
