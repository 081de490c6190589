#pragma once

class Controller_Class;
class cOutBar;

// The "&Webcam" menu's "&Hinzufügen" and "&Entfernen": they change only the stored
// webcam list; the webcam appears or disappears at the next program start. At most four
// webcams.
void Show_AddWebcam(Controller_Class& registry);
void Show_RemoveWebcam(Controller_Class& registry, const cOutBar& outbar);
