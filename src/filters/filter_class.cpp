#include "filters/filter_class.h"

#include "core/logs.h"

QString Filter_Class::section() const {
    return QStringLiteral("Init_FilterClass ") + WebcamName;
}

void Filter_Class::Init_FilterClass() {
    // The first line carries the section without its blank, the last one with it.
    log_debug(QStringLiteral("Init_FilterClass") + WebcamName,
              QStringLiteral("Start Init_FilterClass"));
    log_status(WebcamName, QStringLiteral("Initialisieren Filter Class ..."));
    clear_statuspanel();
    log_debug(section(), QStringLiteral("Ende Init_FilterClass"));
}
