/*
 * Defines the three stored update settings with the build's defaults and turns what the operator
 * types into their stored form. check_update_servers runs each address through server_address and
 * the key through parse_release_key, then writes the key back as release_key_text. It writes *out
 * only when every value passes, and store_update_servers writes those values unchanged.
 */
#include "update/update_settings.h"

#include "update/release_key.h"
#include "update_defaults.h"

#include <QUrl>

#include <optional>

const Setting<QString> kUpdateWebServer{QStringLiteral("Update Class"), "mvarWebServer",
                                        QStringLiteral(TAVI_BUILD_UPDATE_WEB_SERVER)};
const Setting<QString> kUpdateFtpServer{QStringLiteral("Update Class"), "mvarFtpServer",
                                        QStringLiteral(TAVI_BUILD_UPDATE_FTP_SERVER)};
const Setting<QString> kUpdatePublicKey{QStringLiteral("Update Class"), "mvarPublicKey",
                                        QStringLiteral(TAVI_BUILD_RELEASE_PUBLIC_KEY)};

namespace {

constexpr int kBadKey = 130;
constexpr int kBadServer = 131;
constexpr qsizetype kMaxServerText = 255;

// The stored form of a typed server address, nothing when it is none.
std::optional<QString> server_address(const QString& typed, const QString& scheme,
                                      bool folderAllowed) {
    QString text = typed.trimmed();
    if (text.startsWith(scheme + QStringLiteral("://"), Qt::CaseInsensitive))
        text = text.mid(scheme.size() + 3);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    // Nothing left means "not set up", an empty address rather than a refusal.
    if (text.isEmpty()) return QString();
    if (text.size() > kMaxServerText) return std::nullopt;
    // Blanks, control characters and DEL are refused before QUrl parses the text.
    for (const QChar c : text)
        if (c.isSpace() || c.unicode() < 0x21 || c.unicode() == 0x7f) return std::nullopt;
    const QUrl url(QStringLiteral("http://") + text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment() || text.contains(QLatin1Char('?')) || text.contains(QLatin1Char('#')))
        return std::nullopt;
    // QUrl takes "host:" and "host:0" as valid; the update needs a port it can reach.
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    const QString authority = slash < 0 ? text : text.left(slash);
    // Only the part before the first slash is tested, so "host:/x" is refused; a missing port
    // gives -1 and passes.
    if (authority.endsWith(QLatin1Char(':')) || url.port() == 0) return std::nullopt;
    // The FTP address takes no folder, because FtpDirectory supplies it: "example.org/pub" is
    // refused for FTP but kept for HTTP.
    if (!folderAllowed && slash >= 0) return std::nullopt;
    return text;
}

} // namespace

UpdateServers stored_update_servers() {
    return {kUpdateWebServer.read(), kUpdateFtpServer.read(), kUpdatePublicKey.read()};
}

int check_update_servers(const UpdateServers& typed, UpdateServers* out) {
    const std::optional<QString> web = server_address(typed.web, QStringLiteral("http"), true);
    const std::optional<QString> ftp = server_address(typed.ftp, QStringLiteral("ftp"), false);
    // Addresses are checked before the key, so T131 wins when an address and the key are both bad.
    if (!web || !ftp) return kBadServer;
    QString key;
    // An empty key passes and is stored empty, which leaves the key not set up.
    if (!typed.publicKey.trimmed().isEmpty()) {
        const std::optional<QByteArray> bytes = parse_release_key(typed.publicKey);
        if (!bytes) return kBadKey;
        key = release_key_text(*bytes);
    }
    *out = {*web, *ftp, key};
    return 0;
}

void store_update_servers(const UpdateServers& servers) {
    kUpdateWebServer.write(servers.web);
    kUpdateFtpServer.write(servers.ftp);
    kUpdatePublicKey.write(servers.publicKey);
}
