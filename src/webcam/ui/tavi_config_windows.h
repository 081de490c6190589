#pragma once

class Encoder_Class;
class QObject;
class Tavi_Config;
class WindowHost;

// The configuration windows of the encoders, connected to the encoders' window signals
// (Encoder_Class::windowSignals(): showConfig, closeConfig) with context (the connections
// go with it). One per encoder, made on first use as a child window of the host, loaded
// and shown by Show_Konfiguration; closed (and discarded) when its encoder starts. Called
// by install_encoder_windows and uninstall_encoder_windows.
void install_config_windows(WindowHost& host, QObject& context);
void uninstall_config_windows(WindowHost& host);

// The configuration window an encoder has now, nullptr when it has none.
Tavi_Config* encoder_config_window(const Encoder_Class& encoder);
