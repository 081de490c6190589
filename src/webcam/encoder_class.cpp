#include "webcam/encoder_class.h"

#include "core/logs.h"
#include "core/setting_values.h"
#include "core/settings_store.h"

namespace {
const QString kAutostart = QStringLiteral("mvarAutostart");
}

QString Encoder_Class::section() const {
    return QStringLiteral("Encoder_Class ") + WebcamName;
}

void Encoder_Class::Init_Encoder() {
    Trace trace(section(), QStringLiteral("Init_Encoder"));
    log_status(WebcamName, QStringLiteral("Initialisieren Encoder: ") + WebcamName);
    autostart_ = read_flag(get_setting(section(), kAutostart, QStringLiteral("0")));
    clear_statuspanel();
}

void Encoder_Class::setAutostart(bool on) {
    save_setting(section(), kAutostart, flag_text(on));
    autostart_ = on;
}
