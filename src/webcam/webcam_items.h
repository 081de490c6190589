#pragma once

#include "core/languages.h"

#include <QString>

class Controller_Class;

// The windows behind a webcam band's items in the navigation bar, opened through the
// webcam's encoder: Konfiguration, Encoder (shown), Vorschau and Statistik. The items of
// the webcam's other objects (Konferenz, Grabber, WebClient) are opened by the main window,
// which knows their windows; here they open nothing. A webcam the registry does not know
// is an Error line of the registry's lookup.
void open_webcam_item(const Controller_Class& registry, const QString& webcam, LangCaption item);
