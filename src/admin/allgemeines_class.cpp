/*
 * Keeps the three general options as stored settings, loads them in init_Allgemeines, and turns
 * the desktop autostart entry on or off through write_autostart_entry and remove_autostart_entry.
 * Check_autostart walks the controller's encoders and passes each one flagged for automatic start
 * to the replaceable encoder_autostart hook, showing a busy pointer only while it does so.
 * allgemeines() builds the one object on first use and registers its tooltip option as the source
 * the tip boxes consult.
 */
#include "admin/allgemeines_class.h"

#include "admin/autostart_entry.h"
#include "core/busy_pointer.h"
#include "core/logs.h"
#include "core/setting.h"
#include "core/tip_boxes.h"
#include "webcam/controller_class.h"
#include "webcam/encoder_class.h"

namespace {
const QString kSection = QStringLiteral("Allgemeines Class");
const Setting<bool> kTooltips{kSection, "mvarTooltips", true};
const Setting<bool> kAutostart{kSection, "mvarautostart", false};
const Setting<bool> kAutostartMin{kSection, "mvarautostart_min", false};
} // namespace

Allgemeines_Class::Allgemeines_Class()
    : tooltips_(kTooltips, true), autostart_(kAutostart), autostartMin_(kAutostartMin) {}

void Allgemeines_Class::init_Allgemeines() {
    Trace trace(kSection, QStringLiteral("init_Allgemeines Class"));
    log_status(kSection, QStringLiteral("Initialisieren Allgemeines Class ..."));
    tooltips_.load();
    autostart_.load();
    autostartMin_.load();
    clear_statuspanel();
}

void Allgemeines_Class::setTooltips(bool on) {
    tooltips_.set(on);
}

void Allgemeines_Class::setAutostart(bool on) {
    autostart_.set(on);
}

void Allgemeines_Class::setAutostart_min(bool on) {
    autostartMin_.set(on);
}

void Allgemeines_Class::write_autostart(bool on, bool minimised) {
    Trace trace(kSection, QStringLiteral("write_autostart"));
    // An empty string from either call means success; any other text is the reason and goes to
    // trace.fail, which ends the method without the status line.
    const QString problem = on ? write_autostart_entry(minimised) : remove_autostart_entry();
    if (!problem.isEmpty()) {
        clear_statuspanel();
        trace.fail(problem);
        return;
    }
    log_status(kSection, on ? QStringLiteral("Autostart als Programm eingeschalten...")
                            : QStringLiteral("Autostart als Programm ausgeschalten..."));
    clear_statuspanel();
}

void Allgemeines_Class::Check_autostart() {
    Check_autostart(controller().Encoder_Collection());
}

void Allgemeines_Class::Check_autostart(const QList<Encoder_Class*>& encoders) {
    Trace trace(kSection, QStringLiteral("Check_autostart"));
    bool busy = false;
    for (Encoder_Class* encoder : encoders) {
        // Null entries and encoders without the automatic-start flag are skipped.
        if (!encoder || !encoder->Autostart()) continue;
        // Only the first flagged encoder switches the busy pointer on, and the assignment inside
        // the call records that it must be switched off at the end; a list with no flagged encoder
        // leaves the pointer untouched.
        if (!busy) set_busy_pointer(busy = true);
        log_status(kSection, QStringLiteral("Autostart Encoder ") + encoder->WebcamName);
        // An empty hook starts nothing, but the status line for the encoder is still written.
        if (encoder_autostart) encoder_autostart(encoder);
    }
    clear_statuspanel();
    if (busy) set_busy_pointer(false);
}

void Allgemeines_Class::start_encoder_hidden(Encoder_Class* encoder) {
    encoder->Show_Encoder(true);
    encoder->starte_Encoder();
}

Allgemeines_Class& allgemeines() {
    // The lambda runs only on the first call, so the tip boxes source is registered once and
    // always refers to the same static object.
    static Allgemeines_Class& instance = []() -> Allgemeines_Class& {
        static Allgemeines_Class the;
        set_tip_boxes_source([] { return the.Tooltips(); });
        return the;
    }();
    return instance;
}
