#pragma once

class Encoder_Class;
class QObject;
class Tavi_Statstistiken;
class Tavi_Vorschau;
class WindowHost;

// The webcams' preview and statistics windows, connected to the encoders' window signals
// (Encoder_Class::windowSignals(): showPreview, previewLaden, showStatistics) with context
// (the connections go with it): one of each per encoder, made on first use as a child
// window of the host; a window the operator closed is made again the next time. A window
// goes with its encoder. install_encoder_windows installs them and answers the encoders'
// questions about the preview.
void install_preview_windows(WindowHost& host, QObject& context);
void uninstall_preview_windows(WindowHost& host);

// The windows an encoder has now, nullptr when it has none.
Tavi_Vorschau* encoder_preview_window(const Encoder_Class& encoder);
Tavi_Statstistiken* encoder_statistics_window(const Encoder_Class& encoder);
