/*
 * Builds a grey bar label with a bold white caption label inside it, registers both with
 * set_control under the same name with indices 0 and 1, and returns them together so
 * place_chat_title_bar can position them with place_twips.
 */
#include "chat/ui/chat_title_bar.h"

#include "controls/ui/window_parts.h"
#include "core/ui/translate_window.h"

#include <QLabel>

ChatTitleBar make_chat_title_bar(QWidget* window, const QString& caption) {
    auto* bar = new QLabel(window);
    set_control(bar, QStringLiteral("Menuleiste"), 0);
    bar->setAutoFillBackground(true);
    QPalette grey = bar->palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    bar->setPalette(grey);

    auto* text = new QLabel(caption, bar);
    set_control(text, QStringLiteral("Menuleiste"), 1);
    QFont font = text->font();
    font.setBold(true);
    font.setPointSize(12);
    text->setFont(font);
    QPalette white = text->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    text->setPalette(white);
    return ChatTitleBar{bar, text};
}

void place_chat_title_bar(const ChatTitleBar& title, int left, int top, int width, int height) {
    place_twips(title.bar, left, top, width, height);
    // The caption starts 120 in from the bar's left edge and is 240 narrower, leaving 120 free on
    // each side; a width of 240 or less is used whole.
    place_twips(title.caption, 120, 0, width > 240 ? width - 240 : width, height);
}
