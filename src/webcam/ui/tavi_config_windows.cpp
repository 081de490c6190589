/*
 * Keeps one configuration window per encoder in a function-local static OwnedWindows registry and
 * connects the encoders' window signals to it. showConfig obtains the encoder's window, tags it
 * with the webcam name, initialises it and shows it focused; closeConfig closes it.
 */
#include "webcam/ui/tavi_config_windows.h"

#include "core/ui/owned_windows.h"
#include "webcam/encoder_class.h"
#include "webcam/ui/tavi_config.h"

namespace {

// A closed configuration window only hides; the next use makes a new one.
OwnedWindows<Encoder_Class, Tavi_Config>& config_windows() {
    static OwnedWindows<Encoder_Class, Tavi_Config> windows;
    return windows;
}

} // namespace

void install_config_windows(WindowHost& host, QObject& context) {
    config_windows().install(host);
    const EncoderWindowSignals* news = &Encoder_Class::windowSignals();
    QObject::connect(news, &EncoderWindowSignals::showConfig, &context, [](Encoder_Class* e) {
        Tavi_Config* window = config_windows().obtain(*e);
        // obtain can give no window, and then the request is dropped.
        if (!window) return;
        window->setTag(e->WebcamName);
        window->init();
        show_child_window_focused(window);
    });
    QObject::connect(news, &EncoderWindowSignals::closeConfig, &context,
                     [](Encoder_Class* e) { config_windows().close(*e); });
}

void uninstall_config_windows(WindowHost& host) {
    config_windows().uninstall(host);
}

Tavi_Config* encoder_config_window(const Encoder_Class& encoder) {
    return config_windows().current(encoder);
}
