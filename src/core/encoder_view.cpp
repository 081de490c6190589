#include "core/encoder_view.h"

namespace {

QList<EncoderView*>& views() {
    // Never destroyed: encoders owned by longer-lived statics (the webcam registry)
    // unregister while the program's statics are torn down.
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
