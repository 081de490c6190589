#pragma once

class Encoder_Class;
class Tavi_Statstistiken;
class Tavi_Vorschau;
class WindowHost;

// The webcams' preview and statistics windows, registered with the encoders
// (Encoder_Class::windows()): one of each per encoder, made on first use as a child window
// of the host; a window the operator closed is made again the next time. A window goes
// with its encoder. install_encoder_windows installs them.
void install_preview_windows(WindowHost& host);
void uninstall_preview_windows(WindowHost& host);

// The windows an encoder has now, nullptr when it has none.
Tavi_Vorschau* encoder_preview_window(const Encoder_Class& encoder);
Tavi_Statstistiken* encoder_statistics_window(const Encoder_Class& encoder);
