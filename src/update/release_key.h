#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The release public key: the 32 bytes of an Ed25519 public key, which every downloaded
// update program must be signed with. An operator may type it as base64 (44 characters,
// the form tavi-release prints; also without the padding "=" or in the URL-safe alphabet)
// or as 64 hexadecimal digits; blanks and colons between hexadecimal pairs are allowed.
// It is stored as base64.

inline constexpr int kReleaseKeyBytes = 32;

// The 32 key bytes of text, nothing when text is no key of this form (empty included).
std::optional<QByteArray> parse_release_key(const QString& text);

// The stored form of a key: base64 of its bytes.
QString release_key_text(const QByteArray& key);
