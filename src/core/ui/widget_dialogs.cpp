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

// The accents of capital letters (Ä, Ö, Ü) reach above the font's ascent, and a label
// draws plain text clipped to the box of its lines: the box cut their dots ("KÜCHE" read
// "KUCHE"). The text goes in as rich text in a table without borders whose margins leave
// that room above (and below, for letters that reach past the descent); a document's
// first block keeps no margin of its own, a table does. Spaces and line breaks stay.
void set_box_text(QMessageBox& box, const QString& text) {
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QFontMetrics fm = label ? label->fontMetrics() : box.fontMetrics();
    const QRect ink = fm.tightBoundingRect(QStringLiteral("ÄÖÜÅÉÊÎÔÛÇ gjpqy"));
    const int above = std::max(0, -ink.top() - fm.ascent());
    const int below = std::max(0, ink.bottom() + 1 - fm.descent());
    QString html = text.toHtmlEscaped();
    html.replace(u'\n', QStringLiteral("<br>"));
    box.setTextFormat(Qt::RichText);
    const QString table = QStringLiteral(
        "<table cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:%1px; margin-bottom:%2px\">"
        "<tr><td style=\"white-space:pre-wrap\">%3</td></tr></table>");
    box.setText(table.arg(above).arg(below).arg(html));
}

} // namespace

MsgAnswer WidgetDialogs::message(const QString& text, const QString& title, MsgIcon icon,
                                 MsgButtons buttons) {
    QMessageBox box(parentWindow());
    box.setWindowTitle(title);
    set_box_text(box, plain(text));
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
