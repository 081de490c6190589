/*
 * Wires the encoders to their windows. Installing registers the control windows with the host,
 * connects the encoders' window signals through a context object, and answers the encoders'
 * queries through one static WindowAnswers. It also fills the dialog openers that the
 * configuration and driver windows call. Uninstalling takes all of this down, the control windows
 * last, and does nothing when a different host is asked. All state lives in function-local
 * statics, each made at first use.
 */
#include "webcam/ui/encoder_windows.h"

#include "core/event_wait.h"
#include "core/preview_target.h"
#include "core/ui/owned_windows.h"
#include "webcam/encoder_class.h"
#include "webcam/ui/opti_config.h"
#include "webcam/ui/preview_windows.h"
#include "webcam/ui/tavi_config_windows.h"
#include "webcam/ui/tavi_main.h"
#include "webcam/ui/tavi_vorschau.h"

#include <QPointer>

namespace {

// A window the operator closed is made again the next time.
OwnedWindows<Encoder_Class, Tavi_Main>& control_windows() {
    static OwnedWindows<Encoder_Class, Tavi_Main> windows;
    return windows;
}

// The context of the connections to the encoders' signals: made at install, a child of
// the host's widget, deleted (the connections with it) at uninstall.
QPointer<QObject>& connections() {
    // A QPointer, so once the host widget has deleted its child this reads null and a later delete
    // does nothing.
    static QPointer<QObject> context;
    return context;
}

// What the encoders ask their control and preview windows.
class WindowAnswers final : public EncoderWindowQueries {
public:
    bool controlHasWebcam(const Encoder_Class& encoder) const override {
        const Tavi_Main* window = control_windows().existing(encoder);
        // The tag gets the webcam's name only through showControl, so a window that has not been
        // shown there counts as having no webcam.
        return window && !window->tag().isEmpty();
    }
    void controlFileName(Encoder_Class& encoder, const QString& file) override {
        // Unlike existing above, obtain is used here to get a window to write into; when it yields
        // none, the file name is dropped.
        if (Tavi_Main* window = control_windows().obtain(encoder)) window->setLocalFilename(file);
    }
    bool previewVisible(const Encoder_Class& encoder) const override {
        const Tavi_Vorschau* window = encoder_preview_window(encoder);
        return window && window->preview_shown();
    }
    PreviewTarget* previewTarget(const Encoder_Class& encoder) const override {
        return encoder_preview_window(encoder);
    }
};

WindowAnswers& window_answers() {
    static WindowAnswers answers;
    return answers;
}

} // namespace

void install_encoder_windows(WindowHost& host) {
    control_windows().install(host);
    // Deleting the earlier context first drops the connections of a previous install, so no signal
    // ends up connected twice.
    delete connections();
    // As a child of the host widget, the context and its connections also end when that widget is
    // destroyed.
    QObject* context = connections() = new QObject(host.hostWidget());
    const EncoderWindowSignals* news = &Encoder_Class::windowSignals();
    QObject::connect(news, &EncoderWindowSignals::controlLaden, context, [](Encoder_Class* e) {
        if (Tavi_Main* window = control_windows().obtain(*e)) window->laden();
    });
    QObject::connect(news, &EncoderWindowSignals::showControl, context,
                     [](Encoder_Class* encoder, bool hidden) {
                         Tavi_Main* window = control_windows().obtain(*encoder);
                         if (!window) return;
                         // From here on controlHasWebcam is true for this encoder, as long as the
                         // name is not empty.
                         window->setTag(encoder->WebcamName);
                         window->init();
                         // With hidden set, the window is initialised but stays out of sight.
                         if (!hidden) show_child_window_focused(window);
                     });
    Encoder_Class::setWindowQueries(&window_answers());
    // The configuration and preview windows get the same context object to connect through.
    install_config_windows(host, *context);
    install_preview_windows(host, *context);
    // The configuration and driver windows reach the optimisation window and the previews.
    EncoderDialogOpeners& d = encoder_dialog_openers();
    d.optimisation = [](Encoder_Class& encoder, const QString& captionPrefix) {
        // The host is read at call time, since the opener outlives this function; without a host
        // nothing opens.
        WindowHost* host = control_windows().host();
        if (!host) return;
        // A QPointer, so it reads null once the window deletes itself after closing.
        QPointer<Opti_Config> window = open_opti_window(*host, encoder);
        if (!window) return;
        window->setWindowTitle(captionPrefix + window->windowTitle());
        // Returns when the window is closed (it is discarded then).
        EventWait::until(QStringLiteral("Optimierungsfenster"), [&window] { return !window; });
    };
    d.make_preview = [](Encoder_Class& encoder, QWidget* picture) {
        // dynamic_cast yields nullptr for a widget that is not a PreviewTarget, and for a nullptr
        // picture, which sends the picture to the preview window.
        encoder.Make_Preview(dynamic_cast<PreviewTarget*>(picture));
    };
    d.close_preview = [](Encoder_Class& encoder) { encoder.Close_Preview(); };
}

void uninstall_encoder_windows(WindowHost& host) {
    if (control_windows().host() != &host) return;
    uninstall_config_windows(host);
    uninstall_preview_windows(host);
    // Emptied entries mean that later calls from configuration windows find nothing registered.
    encoder_dialog_openers() = {};
    Encoder_Class::setWindowQueries(nullptr);
    // The connections go before the control windows are discarded, so no signal reaches a window
    // that is being removed.
    delete connections();
    control_windows().uninstall(host);
}

Tavi_Main* encoder_control_window(const Encoder_Class& encoder) {
    // current never makes a window, unlike obtain.
    return control_windows().current(encoder);
}

EncoderDialogOpeners& encoder_dialog_openers() {
    static EncoderDialogOpeners openers;
    return openers;
}
