#include "conference/page_links.h"

#include "conference/konferenz_page.h"
#include "core/funktionen.h"
#include "platform/whole_file.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// An address as a browser reports a click on it: scheme and host in lower case, and "/" as
// the path of an address without one ("http://host:8080" becomes "http://host:8080/").
QUrl as_clicked(const QString& address) {
    QUrl url(address);
    if (url.path().isEmpty() && !url.host().isEmpty()) url.setPath(QStringLiteral("/"));
    return url;
}

} // namespace

PageLinkTarget page_link_action(const QString& clicked, const QString& own,
                                const QString& partner) {
    if (!is_stream_url(clicked)) return {};
    const QUrl url = as_clicked(clicked);
    for (const QString& stream : {own, partner})
        if (is_stream_url(stream) && (stream == clicked || as_clicked(stream) == url))
            return {PageLink::MediaPlayer, stream};
    if (url.scheme() == u"http" || url.scheme() == u"https") return {PageLink::Browser, clicked};
    return {PageLink::MediaPlayer, clicked}; // mms:// and mmsh:// are streams wherever they stand
}

QString write_stream_playlist(const QString& folder, const QString& name, const QString& address,
                              QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return QString();
    };
    if (!is_stream_url(address)) return fail(QStringLiteral("not a stream address: ") + address);
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    QString fileName = QString(name).replace(unsafe, QStringLiteral("_"));
    if (fileName.isEmpty() || fileName.startsWith(QLatin1Char('.')))
        fileName.prepend(QStringLiteral("stream"));
    const QString path = path_join(folder, fileName + QStringLiteral(".m3u"));

    QString why;
    if (!write_whole_file(path, "#EXTM3U\n" + address.toUtf8() + '\n', &why))
        return fail(path + QStringLiteral(": ") + why);
    return path;
}
