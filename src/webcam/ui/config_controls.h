#pragma once

#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/window_parts.h"
#include "core/ui/translate_window.h"

#include <QGroupBox>
#include <QPushButton>
#include <QString>

// The small builders the configuration window's pages share: a control named for the
// language file, a button, a frame, a locked caption field and a tip box.
namespace config_controls {

template <typename T> T* named(T* control, const QString& name, int index = -1) {
    set_control(control, name, index);
    return control;
}

inline QPushButton* button(QWidget* parent, const QString& name, const QString& text,
                           int index = -1) {
    return named(new QPushButton(text, parent), name, index);
}

inline QGroupBox* group(QWidget* parent, const QString& name, const QString& title) {
    return named(new QGroupBox(title, parent), name);
}

inline mycaptions* field(QWidget* parent, const QString& name, int index, const QString& caption,
                         int percent = 45) {
    auto* f = named(new mycaptions(parent), name, index);
    f->setCaption(caption);
    f->setText(QString());
    f->setLocked(true);
    f->setProzent_Text(percent);
    f->setMinimumHeight(f->fontMetrics().height() + 8);
    f->setMinimumWidth(160);
    return f;
}

inline Tip* tip(QWidget* parent, int index, const QString& text, bool warning = false) {
    Tip* t = make_tip(parent, QStringLiteral("Tipp"), index, text);
    if (warning) t->setFillColor(QColor(0xFF, 0xC0, 0xC0));
    t->setMinimumHeight(3 * t->fontMetrics().height() + 12);
    return t;
}

} // namespace config_controls
