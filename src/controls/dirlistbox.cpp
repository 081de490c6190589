/*
 * Lets the operator pick a folder and returns its cleaned absolute path, or start unchanged when
 * the dialog is cancelled or the choice is not a directory.
 */
#include "controls/dirlistbox.h"

#include "core/dialogs.h"
#include "core/logs.h"

#include <QDir>
#include <QFileInfo>

QString choose_folder(const QString& start) {
    Trace trace(QStringLiteral("Dirlistbox"), QStringLiteral("choose_folder"));
    const std::optional<QString> chosen =
        dialogs().folder(QStringLiteral("Select Directory"), start);
    if (!chosen || chosen->isEmpty()) return start;
    const QFileInfo info(*chosen);
    if (!info.isDir()) return start;
    return QDir::cleanPath(info.absoluteFilePath());
}
