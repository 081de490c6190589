#include "conference/konferenz_class.h"

#include "core/logs.h"

QString Konferenz_Class::section() const {
    return QStringLiteral("Konferenz_Class ") + WebcamName;
}

void Konferenz_Class::Init_Konferenz() {
    Trace trace(section(), QStringLiteral("Init_Konferenz"));
    log_status(WebcamName, QStringLiteral("Initialisieren Konferenz Class ..."));
    clear_statuspanel();
}
