#pragma once

#include <QString>

#include <functional>

class Encoder_Class;
class QWidget;
class Tavi_Main;
class WindowHost;

// The webcams' windows from the window library, connected to the encoders' window signals
// (Encoder_Class::windowSignals()) and answering their questions
// (Encoder_Class::setWindowQueries). One control window per encoder, made on first use as
// a hidden child window of the host (its load handler runs then); a window the operator
// closed is made again the next time. A window goes with its encoder.

// Registers the windows of host (the main window calls it as it connects to the registry).
void install_encoder_windows(WindowHost& host);
// Unregisters them and discards the windows, when host is the one installed.
void uninstall_encoder_windows(WindowHost& host);

// The control window an encoder has now, nullptr when it has none.
Tavi_Main* encoder_control_window(const Encoder_Class& encoder);

// The windows the configuration and driver windows open that live in their own files,
// registered by them (an entry not registered does nothing).
struct EncoderDialogOpeners {
    // The optimisation window for the encoder, modal over the main window, its caption
    // captionPrefix + its own caption; returns when it is closed.
    std::function<void(Encoder_Class&, const QString& captionPrefix)> optimisation;
    // Make_Preview: the webcam's picture into picture, or into the webcam's preview window
    // when picture is nullptr; and Close_Preview.
    std::function<void(Encoder_Class&, QWidget* picture)> make_preview;
    std::function<void(Encoder_Class&)> close_preview;
};
EncoderDialogOpeners& encoder_dialog_openers();
