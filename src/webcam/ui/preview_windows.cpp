#include "webcam/ui/preview_windows.h"

#include "core/ui/owned_windows.h"
#include "webcam/encoder_class.h"
#include "webcam/ui/tavi_statistiken.h"
#include "webcam/ui/tavi_vorschau.h"

namespace {

OwnedWindows<Encoder_Class, Tavi_Vorschau>& preview_windows() {
    static OwnedWindows<Encoder_Class, Tavi_Vorschau> windows;
    return windows;
}

OwnedWindows<Encoder_Class, Tavi_Statstistiken>& statistics_windows() {
    static OwnedWindows<Encoder_Class, Tavi_Statstistiken> windows;
    return windows;
}

} // namespace

void install_preview_windows(WindowHost& host) {
    preview_windows().install(host);
    statistics_windows().install(host);
    Encoder_Class::Windows& w = Encoder_Class::windows();
    w.show_preview = [](Encoder_Class& encoder) {
        Tavi_Vorschau* window = preview_windows().obtain(encoder);
        if (!window) return;
        // Shown first: the picture is drawn only into a window on the screen.
        show_child_window(window);
        window->init();
        if (window->isVisible() && window->isEnabled()) window->setFocus();
    };
    w.preview_visible = [](Encoder_Class& encoder) {
        const Tavi_Vorschau* window = preview_windows().existing(encoder);
        return window && window->preview_shown();
    };
    w.preview_laden = [](Encoder_Class& encoder) {
        if (Tavi_Vorschau* window = preview_windows().existing(encoder)) window->laden();
    };
    w.preview_target = [](Encoder_Class& encoder) -> PreviewTarget* {
        return preview_windows().existing(encoder);
    };
    w.show_statistics = [](Encoder_Class& encoder) {
        Tavi_Statstistiken* window = statistics_windows().obtain(encoder);
        if (!window) return;
        window->init();
        show_child_window_focused(window);
    };
}

void uninstall_preview_windows(WindowHost& host) {
    if (preview_windows().host() != &host) return;
    Encoder_Class::Windows& w = Encoder_Class::windows();
    w.show_preview = nullptr;
    w.preview_visible = nullptr;
    w.preview_laden = nullptr;
    w.preview_target = nullptr;
    w.show_statistics = nullptr;
    preview_windows().uninstall(host);
    statistics_windows().uninstall(host);
}

Tavi_Vorschau* encoder_preview_window(const Encoder_Class& encoder) {
    return preview_windows().existing(encoder);
}

Tavi_Statstistiken* encoder_statistics_window(const Encoder_Class& encoder) {
    return statistics_windows().existing(encoder);
}
