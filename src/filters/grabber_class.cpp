#include "filters/grabber_class.h"

#include "core/logs.h"

QString Grabber_Class::section() const {
    return QStringLiteral("Grabber_Class ") + WebcamName;
}

void Grabber_Class::Init_Grabber() {
    Trace trace(section(), QStringLiteral("Init_Grabber"));
    log_status(WebcamName, QStringLiteral("Initialisieren Grabber Class ..."));
    clear_statuspanel();
}
