#include "core/encoder_view.h"

namespace {

// Never destroyed: the registry's encoders leave the list in their destructors, which run
// at the program's end after the statics made later (such as a list of our own) are gone.
QList<EncoderView*>& views() {
    static auto* list = new QList<EncoderView*>;
    return *list;
}

} // namespace

QList<EncoderView*> encoder_views() {
    return views();
}

EncoderView* find_encoder_view(const QString& webcam) {
    for (EncoderView* v : views())
        if (v->webcamName() == webcam) return v;
    return nullptr;
}

void register_encoder_view(EncoderView* view) {
    if (view && !views().contains(view)) views().append(view);
}

void unregister_encoder_view(EncoderView* view) {
    views().removeAll(view);
}
