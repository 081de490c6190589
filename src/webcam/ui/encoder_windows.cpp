#include "webcam/ui/encoder_windows.h"

#include "core/preview_target.h"
#include "core/ui/child_window.h"
#include "core/ui/window_host.h"
#include "webcam/encoder_class.h"
#include "webcam/ui/opti_config.h"
#include "webcam/ui/preview_windows.h"
#include "webcam/ui/tavi_config_windows.h"
#include "webcam/ui/tavi_main.h"

#include <QEventLoop>
#include <QHash>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

WindowHost* g_host = nullptr;

QHash<const Encoder_Class*, QPointer<Tavi_Main>>& control_windows() {
    static QHash<const Encoder_Class*, QPointer<Tavi_Main>> windows;
    return windows;
}

// The window with its frame in the window area.
QWidget* outer(Tavi_Main* window) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) return frame;
    return window;
}

// The encoder's control window, made (hidden, loaded) when it has none.
Tavi_Main* control_window(Encoder_Class& encoder) {
    if (Tavi_Main* window = control_windows().value(&encoder); window && !window->discarded())
        return window;
    if (!g_host) return nullptr;
    auto* window = new Tavi_Main(encoder, g_host->hostWidget());
    g_host->addChildWindow(window);
    control_windows().insert(&encoder, window);
    QObject::connect(&encoder, &QObject::destroyed, window, [window, key = &encoder] {
        control_windows().remove(key);
        outer(window)->deleteLater();
    });
    window->Form_Load(g_host); // lets events run, which may ask for the window already
    return window;
}

} // namespace

void install_encoder_windows(WindowHost& host) {
    g_host = &host;
    Encoder_Class::Windows& w = Encoder_Class::windows();
    w.control_laden = [](Encoder_Class& encoder) {
        if (Tavi_Main* window = control_window(encoder)) window->laden();
    };
    w.control_has_webcam = [](Encoder_Class& encoder) {
        const Tavi_Main* window = control_windows().value(&encoder);
        return window && !window->discarded() && !window->tag().isEmpty();
    };
    w.show_control = [](Encoder_Class& encoder, bool hidden) {
        Tavi_Main* window = control_window(encoder);
        if (!window) return;
        window->setTag(encoder.WebcamName);
        window->init();
        if (hidden) return;
        show_child_window(window);
        if (window->isVisible() && window->isEnabled()) window->setFocus();
    };
    w.control_file_name = [](Encoder_Class& encoder, const QString& file) {
        if (Tavi_Main* window = control_window(encoder)) window->setLocalFilename(file);
    };
    install_config_windows(host);
    install_preview_windows(host);
    // The configuration and driver windows reach the optimisation window and the previews.
    EncoderDialogOpeners& d = encoder_dialog_openers();
    d.optimisation = [](Encoder_Class& encoder, const QString& captionPrefix) {
        if (!g_host) return;
        QPointer<Opti_Config> window = open_opti_window(*g_host, encoder);
        if (!window) return;
        window->setWindowTitle(captionPrefix + window->windowTitle());
        // Returns when the window is closed (it is discarded then).
        QEventLoop loop;
        QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
        if (window) loop.exec();
    };
    d.make_preview = [](Encoder_Class& encoder, QWidget* picture) {
        encoder.Make_Preview(dynamic_cast<PreviewTarget*>(picture));
    };
    d.close_preview = [](Encoder_Class& encoder) { encoder.Close_Preview(); };
}

void uninstall_encoder_windows(WindowHost& host) {
    if (g_host != &host) return;
    uninstall_config_windows(host);
    uninstall_preview_windows(host);
    encoder_dialog_openers() = {};
    Encoder_Class::Windows& w = Encoder_Class::windows();
    w.control_laden = nullptr;
    w.control_has_webcam = nullptr;
    w.show_control = nullptr;
    w.control_file_name = nullptr;
    for (const QPointer<Tavi_Main>& window : std::as_const(control_windows()))
        if (window) delete outer(window);
    control_windows().clear();
    g_host = nullptr;
}

Tavi_Main* encoder_control_window(const Encoder_Class& encoder) {
    return control_windows().value(&encoder);
}

EncoderDialogOpeners& encoder_dialog_openers() {
    static EncoderDialogOpeners openers;
    return openers;
}
