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

void install_config_windows(WindowHost& host) {
    config_windows().install(host);
    Encoder_Class::Windows& w = Encoder_Class::windows();
    w.show_config = [](Encoder_Class& encoder) {
        Tavi_Config* window = config_windows().obtain(encoder);
        if (!window) return;
        window->setTag(encoder.WebcamName);
        window->init();
        show_child_window_focused(window);
    };
    w.close_config = [](Encoder_Class& encoder) { config_windows().close(encoder); };
}

void uninstall_config_windows(WindowHost& host) {
    if (config_windows().host() != &host) return;
    Encoder_Class::Windows& w = Encoder_Class::windows();
    w.show_config = nullptr;
    w.close_config = nullptr;
    config_windows().uninstall(host);
}

Tavi_Config* encoder_config_window(const Encoder_Class& encoder) {
    return config_windows().current(encoder);
}
