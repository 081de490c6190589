#pragma once

#include "core/dialogs.h"

class QWidget;

// Message and input boxes as Qt dialogs over the main window.
class WidgetDialogs : public Dialogs {
public:
    MsgAnswer message(const QString& text, const QString& title, MsgIcon icon,
                      MsgButtons buttons) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& def,
                                 bool hidden) override;
    std::optional<QString> folder(const QString& title, const QString& start) override;
    std::optional<QString> open_file(const QString& title, const QString& path,
                                     const QString& filter) override;
};

// True when nobody can see a window (the "offscreen" platform): boxes are then answered
// by ScriptedDialogs from TAVI_DIALOG_ANSWERS and printed on standard error.
bool headless_platform();
