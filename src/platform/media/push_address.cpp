/*
 * Splits an RTMP push URL into scheme, host, port, application and stream key, checks each part,
 * and builds the key-free text used in logs. parsePushUrl fills scheme, host and port even when it
 * then fails, and redactPushUrl relies on that to show at least those. joinPushUrl puts an address
 * and a separately kept key together.
 */
#include "platform/media/push_address.h"

#include <QUrl>

namespace media {

QString PushAddress::redacted() const {
    QString out = scheme + QStringLiteral("://") + host;
    if (port > 0) out += u':' + QString::number(port);
    if (!application.isEmpty()) out += u'/' + application;
    return out + QStringLiteral("/…");
}

PushAddress parsePushUrl(const QString& text) {
    PushAddress a;
    const QString trimmed = text.trimmed();
    // StrictMode makes malformed input give an invalid URL instead of being corrected.
    const QUrl url(trimmed, QUrl::StrictMode);
    // Filled before any check, so a failed parse still carries them for redactPushUrl.
    a.scheme = url.scheme().toLower();
    a.host = url.host();
    a.port = url.port(0);
    if (!url.isValid() || trimmed.isEmpty()) {
        a.error = QStringLiteral("not an address");
        return a;
    }
    if (a.scheme != QLatin1String("rtmp") && a.scheme != QLatin1String("rtmps")) {
        a.error = QStringLiteral("the address must begin with rtmp:// or rtmps://");
        return a;
    }
    if (a.host.isEmpty()) {
        a.error = QStringLiteral("the address names no host");
        return a;
    }
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) {
        a.error = QStringLiteral("the address may hold only host, port, application and key");
        return a;
    }
    QString path = url.path(QUrl::FullyDecoded);
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    const int last = path.lastIndexOf(u'/');
    // A path with no slash or only a leading one has no application; a trailing slash leaves the
    // key empty.
    if (last <= 0 || last == path.size() - 1) {
        a.error = QStringLiteral("the address needs an application and a stream key "
                                 "(rtmp://host/application/key)");
        return a;
    }
    a.application = path.left(last);
    a.key = path.mid(last + 1);
    // Only the key is cleared; the application stays, so redactPushUrl can still show it.
    if (a.key.contains(u' ')) {
        a.error = QStringLiteral("the stream key contains a space");
        a.key.clear();
    }
    return a;
}

QString joinPushUrl(const QString& address, const QString& key) {
    QString base = address.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    const QString k = key.trimmed();
    // A '?' or '#' would also turn part of the key into a query or fragment, so those are refused
    // too.
    if (base.isEmpty() || k.isEmpty() || k.contains(u'/') || k.contains(u' ') || k.contains(u'?') ||
        k.contains(u'#'))
        return {};
    return base + u'/' + k;
}

QString redactPushUrl(const QString& url) {
    const PushAddress a = parsePushUrl(url);
    // A key with a space still has an application, so the full address without its key is shown.
    if (a.isValid() || !a.application.isEmpty()) return a.redacted();
    if (a.scheme.isEmpty() || a.host.isEmpty()) return QStringLiteral("(no valid address)");
    return a.scheme + QStringLiteral("://") + a.host + QStringLiteral("/…");
}

} // namespace media
