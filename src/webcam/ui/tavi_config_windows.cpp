#include "webcam/ui/tavi_config_windows.h"

#include "core/ui/child_window.h"
#include "core/ui/window_host.h"
#include "webcam/encoder_class.h"
#include "webcam/ui/tavi_config.h"

#include <QHash>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

WindowHost* g_host = nullptr;

QHash<const Encoder_Class*, QPointer<Tavi_Config>>& config_windows() {
    static QHash<const Encoder_Class*, QPointer<Tavi_Config>> windows;
    return windows;
}

QWidget* outer(Tavi_Config* window) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) return frame;
    return window;
}

// The encoder's window; a discarded one goes and a new one is made.
Tavi_Config* config_window(Encoder_Class& encoder) {
    if (Tavi_Config* window = config_windows().value(&encoder)) {
        if (!window->discarded()) return window;
        outer(window)->deleteLater();
        config_windows().remove(&encoder);
    }
    if (!g_host) return nullptr;
    auto* window = new Tavi_Config(encoder, g_host->hostWidget());
    g_host->addChildWindow(window);
    config_windows().insert(&encoder, window);
    QObject::connect(&encoder, &QObject::destroyed, window, [window, key = &encoder] {
        config_windows().remove(key);
        outer(window)->deleteLater();
    });
    window->Form_Load(g_host);
    return window;
}

} // namespace

void install_config_windows(WindowHost& host) {
    g_host = &host;
    Encoder_Class::Windows& w = Encoder_Class::windows();
    w.show_config = [](Encoder_Class& encoder) {
        Tavi_Config* window = config_window(encoder);
        if (!window) return;
        window->setTag(encoder.WebcamName);
        window->init();
        show_child_window(window);
        if (window->isVisible()) window->setFocus();
    };
    w.close_config = [](Encoder_Class& encoder) {
        Tavi_Config* window = config_windows().value(&encoder);
        if (window && !window->discarded()) window->close();
    };
}

void uninstall_config_windows(WindowHost& host) {
    if (g_host != &host) return;
    Encoder_Class::Windows& w = Encoder_Class::windows();
    w.show_config = nullptr;
    w.close_config = nullptr;
    for (const QPointer<Tavi_Config>& window : std::as_const(config_windows()))
        if (window) delete outer(window);
    config_windows().clear();
    g_host = nullptr;
}

Tavi_Config* encoder_config_window(const Encoder_Class& encoder) {
    return config_windows().value(&encoder);
}
