#include "webcam/ui/preview_windows.h"

#include "core/ui/child_window.h"
#include "core/ui/window_host.h"
#include "webcam/encoder_class.h"
#include "webcam/ui/tavi_statistiken.h"
#include "webcam/ui/tavi_vorschau.h"

#include <QHash>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

WindowHost* g_host = nullptr;

template <typename Window> QHash<const Encoder_Class*, QPointer<Window>>& windows_of() {
    static QHash<const Encoder_Class*, QPointer<Window>> windows;
    return windows;
}

QWidget* outer(QWidget* window) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) return frame;
    return window;
}

// The encoder's window of a kind, nullptr when it has none (or one the operator closed).
template <typename Window> Window* existing(const Encoder_Class& encoder) {
    Window* window = windows_of<Window>().value(&encoder);
    return window && !window->discarded() ? window : nullptr;
}

// The encoder's window of a kind, made (loaded, hidden) when it has none.
template <typename Window> Window* window_for(Encoder_Class& encoder) {
    if (Window* window = existing<Window>(encoder)) return window;
    if (!g_host) return nullptr;
    auto* window = new Window(encoder, g_host->hostWidget());
    g_host->addChildWindow(window);
    windows_of<Window>().insert(&encoder, window);
    QObject::connect(&encoder, &QObject::destroyed, window, [window, key = &encoder] {
        windows_of<Window>().remove(key);
        outer(window)->deleteLater();
    });
    window->Form_Load(g_host);
    return window;
}

template <typename Window> void discard_all() {
    for (const QPointer<Window>& window : std::as_const(windows_of<Window>()))
        if (window) delete outer(window);
    windows_of<Window>().clear();
}

} // namespace

void install_preview_windows(WindowHost& host) {
    g_host = &host;
    Encoder_Class::Windows& w = Encoder_Class::windows();
    w.show_preview = [](Encoder_Class& encoder) {
        Tavi_Vorschau* window = window_for<Tavi_Vorschau>(encoder);
        if (!window) return;
        // Shown first: the picture is drawn only into a window on the screen.
        show_child_window(window);
        window->init();
        if (window->isVisible() && window->isEnabled()) window->setFocus();
    };
    w.preview_visible = [](Encoder_Class& encoder) {
        const Tavi_Vorschau* window = existing<Tavi_Vorschau>(encoder);
        return window && window->preview_shown();
    };
    w.preview_laden = [](Encoder_Class& encoder) {
        if (Tavi_Vorschau* window = existing<Tavi_Vorschau>(encoder)) window->laden();
    };
    w.preview_target = [](Encoder_Class& encoder) -> PreviewTarget* {
        return existing<Tavi_Vorschau>(encoder);
    };
    w.show_statistics = [](Encoder_Class& encoder) {
        Tavi_Statstistiken* window = window_for<Tavi_Statstistiken>(encoder);
        if (!window) return;
        window->init();
        show_child_window(window);
        if (window->isVisible() && window->isEnabled()) window->setFocus();
    };
}

void uninstall_preview_windows(WindowHost& host) {
    if (g_host != &host) return;
    Encoder_Class::Windows& w = Encoder_Class::windows();
    w.show_preview = nullptr;
    w.preview_visible = nullptr;
    w.preview_laden = nullptr;
    w.preview_target = nullptr;
    w.show_statistics = nullptr;
    discard_all<Tavi_Vorschau>();
    discard_all<Tavi_Statstistiken>();
    g_host = nullptr;
}

Tavi_Vorschau* encoder_preview_window(const Encoder_Class& encoder) {
    return existing<Tavi_Vorschau>(encoder);
}

Tavi_Statstistiken* encoder_statistics_window(const Encoder_Class& encoder) {
    return existing<Tavi_Statstistiken>(encoder);
}
