#include "update/release_key.h"

#include <QRegularExpression>

namespace {

constexpr qsizetype kMaxKeyText = 256; // more than any written form of 32 bytes

std::optional<QByteArray> from_hex(const QString& text) {
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("[\\s:]")));
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!hex.match(digits).hasMatch()) return std::nullopt;
    return QByteArray::fromHex(digits.toLatin1());
}

std::optional<QByteArray> from_base64(const QString& text) {
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/_-]{43}=?$"));
    if (!base64.match(text).hasMatch()) return std::nullopt;
    const auto options = text.contains(QLatin1Char('-')) || text.contains(QLatin1Char('_'))
                             ? QByteArray::Base64UrlEncoding
                             : QByteArray::Base64Encoding;
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), options | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kReleaseKeyBytes) return std::nullopt;
    // The last character holds 2 bits that are not part of the key: only the written form
    // of these 32 bytes counts, so that one key has one text.
    const QByteArray again = decoded.decoded.toBase64(options | QByteArray::OmitTrailingEquals);
    if (again != text.toLatin1().left(43)) return std::nullopt;
    return decoded.decoded;
}

} // namespace

std::optional<QByteArray> parse_release_key(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kMaxKeyText) return std::nullopt;
    if (auto key = from_hex(trimmed)) return key;
    return from_base64(trimmed);
}

QString release_key_text(const QByteArray& key) {
    return QString::fromLatin1(key.toBase64());
}
