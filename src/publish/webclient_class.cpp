#include "publish/webclient_class.h"

#include "core/logs.h"

QString WebClient_Class::section() const {
    return QStringLiteral("WebClient_Class") + WebcamName;
}

void WebClient_Class::Init_WebClient() {
    Trace trace(section(), QStringLiteral("Init_WebClient"));
    log_status(WebcamName, QStringLiteral("Initialisieren WebClient Class ..."));
    clear_statuspanel();
}
