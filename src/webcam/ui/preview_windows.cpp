/*
 * Keeps two function-local registries keyed by encoder, one for preview windows and one for
 * statistics windows, and connects the encoders' shared window signals to them. The show handlers
 * use obtain to get a window to show, while previewLaden and the two lookup functions use
 * existing, so they act only on a window already present. uninstall acts only for the host whose
 * registry is installed.
 */
#include "webcam/ui/preview_windows.h"

#include "core/ui/owned_windows.h"
#include "webcam/encoder_class.h"
#include "webcam/ui/tavi_statistiken.h"
#include "webcam/ui/tavi_vorschau.h"

namespace {

OwnedWindows<Encoder_Class, Tavi_Vorschau>& preview_windows() {
    // Function-local static, built on the first call and kept for the rest of the program, so the
    // lambdas below can reach it at any time.
    static OwnedWindows<Encoder_Class, Tavi_Vorschau> windows;
    return windows;
}

OwnedWindows<Encoder_Class, Tavi_Statstistiken>& statistics_windows() {
    static OwnedWindows<Encoder_Class, Tavi_Statstistiken> windows;
    return windows;
}

} // namespace

void install_preview_windows(WindowHost& host, QObject& context) {
    preview_windows().install(host);
    statistics_windows().install(host);
    const EncoderWindowSignals* news = &Encoder_Class::windowSignals();
    QObject::connect(news, &EncoderWindowSignals::showPreview, &context, [](Encoder_Class* e) {
        Tavi_Vorschau* window = preview_windows().obtain(*e);
        // obtain can return null, and then nothing is shown.
        if (!window) return;
        // Shown first: the picture is drawn only into a window on the screen.
        show_child_window(window);
        // init runs after show_child_window, so the window is on screen when it starts drawing.
        window->init();
        if (window->isVisible() && window->isEnabled()) window->setFocus();
    });
    QObject::connect(news, &EncoderWindowSignals::previewLaden, &context, [](Encoder_Class* e) {
        // previewLaden reloads only a preview that already exists and never creates one.
        if (Tavi_Vorschau* window = preview_windows().existing(*e)) window->laden();
    });
    QObject::connect(news, &EncoderWindowSignals::showStatistics, &context, [](Encoder_Class* e) {
        Tavi_Statstistiken* window = statistics_windows().obtain(*e);
        if (!window) return;
        // Statistics are initialised before the window is shown, the reverse of the preview order.
        window->init();
        show_child_window_focused(window);
    });
}

void uninstall_preview_windows(WindowHost& host) {
    // A different host leaves both registries installed, because the preview registry's host is
    // checked for both.
    if (preview_windows().host() != &host) return;
    preview_windows().uninstall(host);
    statistics_windows().uninstall(host);
}

Tavi_Vorschau* encoder_preview_window(const Encoder_Class& encoder) {
    return preview_windows().existing(encoder);
}

Tavi_Statstistiken* encoder_statistics_window(const Encoder_Class& encoder) {
    return statistics_windows().existing(encoder);
}
