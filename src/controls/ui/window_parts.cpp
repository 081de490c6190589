/*
 * Builds the shared pieces of small windows and wires them up: placement in twips, default and
 * cancel keys, the OK/Abbrechen/Übernehmen row and its handlers, heading and tip labels, and the
 * common load sequence of settings windows. make_dialog_buttons creates the row, and
 * connect_dialog_buttons later binds it to a window's SettingsActions. Every widget and shortcut
 * made here is parented to the window, so the window owns it.
 */
#include "controls/ui/window_parts.h"

#include "controls/ui/hintergrund.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/tip_visibility.h"
#include "core/busy_pointer.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_host.h"
#include "core/ui/window_placement.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>

#include <memory>

void place_twips(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

void bind_default_and_cancel(QWidget* window, QPushButton* ok, QPushButton* cancel) {
    ok->setDefault(true);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), window);
        // WidgetWithChildrenShortcut makes the key fire while focus is anywhere in the window or
        // its children, not only on the button.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, ok, &QPushButton::click);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, cancel, &QPushButton::click);
}

DialogButtons make_dialog_buttons(QWidget* window, int top, const int (&lefts)[3], int width) {
    auto button = [&](const QString& caption, const QString& name, int left) {
        auto* b = new QPushButton(caption, window);
        set_control(b, name);
        // 375 twips is the fixed height of every button in the row.
        place_twips(b, left, top, width, 375);
        return b;
    };
    const DialogButtons buttons{
        button(QStringLiteral("OK"), QStringLiteral("ok"), lefts[0]),
        button(QStringLiteral("Abbrechen"), QStringLiteral("Abbrechen"), lefts[1]),
        button(QStringLiteral("Übernehmen"), QStringLiteral("Uebernehmen"), lefts[2])};
    buttons.apply->setEnabled(false);
    bind_default_and_cancel(window, buttons.ok, buttons.cancel);
    return buttons;
}

void connect_dialog_buttons(const DialogButtons& buttons, SettingsActions actions) {
    // All three handlers capture one shared copy of the actions, so the copy outlives this call
    // for as long as any connection remains.
    auto a = std::make_shared<const SettingsActions>(std::move(actions));
    auto accepted = [a] { return !a->accept || a->accept(); };
    auto saved = [a] {
        // try_save wins when it is given; a plain save cannot report a stop, so it always counts
        // as saved.
        if (a->try_save) return a->try_save();
        a->save();
        return true;
    };
    QObject::connect(buttons.ok, &QPushButton::clicked, buttons.ok, [a, accepted, saved] {
        // Short-circuit: when accept refuses, nothing is saved, and a failed try_save leaves the
        // window open.
        if (!accepted() || !saved()) return;
        a->close();
    });
    QObject::connect(buttons.cancel, &QPushButton::clicked, buttons.cancel, [a] { a->close(); });
    QObject::connect(buttons.apply, &QPushButton::clicked, buttons.apply, [a, accepted, saved] {
        if (!accepted()) return;
        BusyPointer busy;
        saved(); // what was stored before a stop is shown too
        // load runs while busy is still alive, so the pointer returns to normal only after the
        // window has been reloaded.
        a->load();
    });
}

void set_heading_font(QLabel* label) {
    QFont bold = label->font();
    bold.setBold(true);
    // Scales the label's current size by 1.2, so 9 pt becomes 10.8 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    label->setFont(bold);
}

QLabel* make_title_label(QWidget* window, const QString& text) {
    auto* title = new QLabel(text, window);
    set_control(title, QStringLiteral("lblTitel"));
    set_heading_font(title);
    return title;
}

Tip* make_tip(QWidget* parent, const QString& name, int index, const QString& text) {
    auto* tip = new Tip(parent);
    set_control(tip, name, index);
    tip->setCaption(text);
    return tip;
}

void settings_form_load(QWidget* window, const WindowHost* main, int designWidth,
                        int designHeight) {
    // The caption is read once, before translation, so both log lines carry the same source even
    // if translation changes the title.
    const QString source = window->windowTitle();
    log_debug(source, QStringLiteral("Start Form_Load"));
    // Translation must run before the frame's caption is set again; in the other order the frame
    // would be laid out for the old text.
    translate_window(window);
    if (auto* frame = window->findChild<Hintergrund*>())
        frame->setCaption(frame->Caption()); // lays the frame out for the new caption
    apply_tooltips(window);
    if (main) place_in_main_window(window, *main, designWidth, designHeight, 100);
    log_debug(source, QStringLiteral("Ende Form_Load"));
}
