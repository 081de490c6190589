#include "core/ui/widget_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>

namespace {

QWidget* parentWindow() {
    QWidget* w = QApplication::activeWindow();
    return w && w->isVisible() ? w : nullptr;
}

QString plain(const QString& text) {
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The accents of capital letters (Ä, Ö, Ü) and some marks reach above the font's ascent,
// and descenders may reach below its descent: a label one line high cuts them ("KÜCHE"
// reads "KUCHE"). The box's text gets the room its letters need.
void make_room_for_the_letters(QMessageBox& box, const QString& text) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return;
    const QFontMetrics fm = label->fontMetrics();
    int above = 0;
    int below = 0;
    for (const QString& line : text.split(u'\n')) {
        if (line.isEmpty()) continue;
        const QRect ink = fm.tightBoundingRect(line);
        above = std::max(above, -ink.top() - fm.ascent());
        below = std::max(below, ink.bottom() + 1 - fm.descent());
    }
    if (above > 0 || below > 0) label->setContentsMargins(0, above, 0, below);
}

} // namespace

MsgAnswer WidgetDialogs::message(const QString& text, const QString& title, MsgIcon icon,
                                 MsgButtons buttons) {
    QMessageBox box(parentWindow());
    box.setWindowTitle(title);
    box.setText(plain(text));
    make_room_for_the_letters(box, plain(text));
    switch (icon) {
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::None:
        break;
    }
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    default:
        return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
    }
}

std::optional<QString> WidgetDialogs::input(const QString& prompt, const QString& title,
                                            const QString& def, bool hidden) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parentWindow(), title, plain(prompt),
                              hidden ? QLineEdit::Password : QLineEdit::Normal, def, &ok);
    if (!ok) return std::nullopt;
    return answer;
}

std::optional<QString> WidgetDialogs::folder(const QString& title, const QString& start) {
    const QString chosen = QFileDialog::getExistingDirectory(parentWindow(), title, start);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

std::optional<QString> WidgetDialogs::open_file(const QString& title, const QString& path,
                                                const QString& filter) {
    // Like the classic file-open box: an existing file or a new name (a log file that
    // does not exist yet is created by its first line).
    QFileDialog dialog(parentWindow(), title, path, filter);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.selectFile(path);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

bool headless_platform() {
    return QGuiApplication::platformName() == u"offscreen";
}
