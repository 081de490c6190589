/*
 * Turns the FTP server name, remote folder and remote file name into the page's web address by
 * string work alone. normalize_remote_folder yields the folder that web_path and web_address
 * expect.
 */
#include "publish/web_address.h"

#include <QStringList>

namespace webpage {

namespace {

// Loops because one pass leaves slashes behind: "///" becomes "//" after the first pass and "/"
// after the second.
void collapse_slashes(QString& text) {
    while (text.contains(QLatin1String("//")))
        text.replace(QLatin1String("//"), QLatin1String("/"));
}

} // namespace

RemoteFolder normalize_remote_folder(const QString& folder) {
    static const QStringList kRoot = {QString(), QStringLiteral("."), QStringLiteral("/"),
                                      QStringLiteral("./"), QStringLiteral("/.")};
    if (kRoot.contains(folder)) return {QStringLiteral("/"), false};
    // Only the drive letters C and D are recognised as a local path; such input is dropped as a
    // whole.
    if (folder.contains(QLatin1String("C:\\"), Qt::CaseInsensitive) ||
        folder.contains(QLatin1String("D:\\"), Qt::CaseInsensitive))
        return {QStringLiteral("/"), true};
    QString f = folder;
    if (f.endsWith(u'/')) f.chop(1);
    if (!f.startsWith(u'/')) f.prepend(u'/');
    f.replace(u'\\', u'/');
    collapse_slashes(f);
    return {f, false};
}

QString web_path(const QString& normalizedFolder, const QString& server) {
    QString path;
    for (const QString& part : normalizedFolder.split(u'/')) {
        if (part.isEmpty())
            path += u'/';
        else if (part.count(u'.') <= 1)
            path += part + u'/';
        // a part with two or more dots names a host: left out
    }
    if (path.isEmpty()) path = QStringLiteral("/");
    path.remove(QStringLiteral("public_html"));
    if (!server.isEmpty()) path.remove(server);
    collapse_slashes(path);
    return path;
}

QString web_address(const QString& server, const QString& normalizedFolder,
                    const QString& remoteName) {
    QString address =
        QStringLiteral("http://") + server + web_path(normalizedFolder, server) + remoteName;
    if (address.startsWith(QLatin1String("http://ftp."), Qt::CaseInsensitive))
        address.replace(0, 11, QStringLiteral("http://www."));
    return address;
}

} // namespace webpage
