/*
 * Maps the navigation item to a captureless lambda held as a plain function pointer, then calls it
 * on the encoder the registry finds for the webcam name.
 */
#include "webcam/webcam_items.h"

#include "webcam/controller_class.h"
#include "webcam/encoder_class.h"

void open_webcam_item(const Controller_Class& registry, const QString& webcam, LangCaption item) {
    void (*open)(Encoder_Class&) = nullptr;
    switch (item) {
    case LangCaption::T_Konfiguration:
        open = [](Encoder_Class& e) { e.Show_Konfiguration(); };
        break;
    case LangCaption::T_Encoder:
        open = [](Encoder_Class& e) { e.Show_Encoder(false); };
        break;
    case LangCaption::T_Vorschau:
        open = [](Encoder_Class& e) { e.Show_Vorschau(); };
        break;
    case LangCaption::T_Statistik:
        open = [](Encoder_Class& e) { e.Show_Statistik(); };
        break;
    // Any other item returns before the registry is asked, so it never causes a lookup.
    default:
        return;
    }
    if (Encoder_Class* encoder = registry.Finde_Item(webcam)) open(*encoder);
}
