#pragma once

#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;
class WindowHost;
class Tip;

// Parts the small windows of the program share: placement in twips, default and cancel
// keys, the bold heading, tip boxes, and the load handler of the settings windows
// (administration, general settings).

// The load handler of a settings window: Debug "Start/Ende Form_Load" (source: the
// window's caption), translation, the frame laid out anew for its translated caption, tip
// boxes by the general setting and the place in the main window's area.
void settings_form_load(QWidget* window, const WindowHost* main, int designWidth, int designHeight);

// Sets a control's geometry in twips.
void place_twips(QWidget* w, int left, int top, int width, int height);

// Return and Enter press ok, Escape presses cancel, anywhere in the window (ok and cancel
// may be the same button).
void bind_default_and_cancel(QWidget* window, QPushButton* ok, QPushButton* cancel);

// The buttons "OK" (default), "Abbrechen" (cancel) and "Übernehmen" (disabled) of a
// window that edits settings, named ok, Abbrechen and Uebernehmen, in a row at top with
// the given left edges and width (twips).
struct DialogButtons {
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* apply;
};
DialogButtons make_dialog_buttons(QWidget* window, int top, const int (&lefts)[3], int width);

// What the row of a settings window does with the window's handlers: OK saves and closes,
// Abbrechen closes, Übernehmen saves and loads again (the window shows what was stored)
// under the busy pointer. accept, when given, is asked before OK and Übernehmen save;
// false leaves the window as it is (it has told the operator why).
//
// A window whose saving can stop part-way (a box that holds no number; its Error line says
// why) gives try_save instead of save: false keeps the window open on OK, while Übernehmen
// loads again all the same, so the window shows what was stored.
struct SettingsActions {
    std::function<void()> load;      // laden
    std::function<void()> save = {}; // speichern (or try_save)
    std::function<void()> close;     // hides (unloads) the window
    std::function<bool()> accept = {};
    std::function<bool()> try_save = {}; // speichern, false when it stopped
};
void connect_dialog_buttons(const DialogButtons& buttons, SettingsActions actions);

// The bold, slightly larger font of a window's heading.
void set_heading_font(QLabel* label);
// The bold title label "lblTitel" at the top of the window.
QLabel* make_title_label(QWidget* window, const QString& text);

// An ordinary (light-yellow) tip box, named name + index for translation.
Tip* make_tip(QWidget* parent, const QString& name, int index, const QString& text);
