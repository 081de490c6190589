#pragma once

#include <QString>

class QLabel;
class QWidget;

// The title bar at the top of the chat windows: a grey bar (Menuleiste 0) with the
// window's caption in white bold 12 pt on it (Menuleiste 1).
struct ChatTitleBar {
    QLabel* bar;
    QLabel* caption;
};
ChatTitleBar make_chat_title_bar(QWidget* window, const QString& caption);
// Lays the bar out in twips; the caption sits inside it with a small margin.
void place_chat_title_bar(const ChatTitleBar& title, int left, int top, int width, int height);
