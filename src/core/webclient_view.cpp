#include "core/webclient_view.h"

namespace {

// Never destroyed: web clients owned by the program's registry unregister while the
// process's statics are torn down, possibly after this list would have gone.
QList<WebClientView*>& views() {
    static auto* list = new QList<WebClientView*>;
    return *list;
}

} // namespace

QList<WebClientView*> webclient_views() {
    return views();
}

WebClientView* find_webclient_view(const QString& webcam) {
    for (WebClientView* v : views())
        if (v->webClientWebcam() == webcam) return v;
    return nullptr;
}

void register_webclient_view(WebClientView* view) {
    if (view && !views().contains(view)) views().append(view);
}

void unregister_webclient_view(WebClientView* view) {
    views().removeAll(view);
}
