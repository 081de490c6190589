#include "filters/grabber_class.h"

#include "core/authorization.h"
#include "core/logs.h"
#include "filters/filter_class.h"

#include <QList>

namespace {

// Never destroyed: the registry deletes the objects in the static destruction at the program's
// end, possibly after a static list would be gone.
QList<Grabber_Class*>& instances() {
    static auto* list = new QList<Grabber_Class*>;
    return *list;
}

} // namespace

Grabber_Class::Grabber_Class(QObject* parent) : QObject(parent) {
    instances().append(this);
}

Grabber_Class::~Grabber_Class() {
    instances().removeAll(this);
}

Grabber_Class* Grabber_Class::find(const QString& webcam) {
    for (Grabber_Class* g : std::as_const(instances()))
        if (g->WebcamName == webcam) return g;
    return nullptr;
}

QString Grabber_Class::section() const {
    return QStringLiteral("Grabber_Class ") + WebcamName;
}

Filter_Class* Grabber_Class::filter() const {
    return Filter_Class::find(WebcamName);
}

void Grabber_Class::Init_Grabber() {
    Trace trace(section(), QStringLiteral("Init_Grabber"));
    log_status(WebcamName, QStringLiteral("Initialisieren Grabber Class ..."));
    // The encoder and the filter object are looked up by name whenever they are needed.
    clear_statuspanel();
}

void Grabber_Class::show_Grabber(const std::function<void()>& openWindow) {
    log_status(section(), QStringLiteral("Öffne Grabber ..."));
    if (verifiziere_authentification(6) && openWindow) openWindow();
    clear_statuspanel();
}
