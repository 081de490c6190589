/*
 * Checks parse_release_key and release_key_text with a fixed sample key. Every usual written form
 * must parse back to the same bytes: padded and unpadded base64, URL-safe base64, lower and upper
 * hex, colon-separated hex, and hex split by a blank. Surrounding blanks and a line break are also
 * accepted. Wrong lengths, foreign or misplaced characters, mixed alphabets, set padding bits,
 * doubled keys and long texts must give no value at all. release_key_text must write the plain
 * padded base64 form, and that form must parse back.
 */
#include "update/release_key.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// The bytes run 0xF0, 0xE9, 0xE2 and on, down by 7 each, so no two are equal. With the 32 bytes
// that the 64 hex digits below imply, the last is 0xF0 - 7 * 31 = 0x17, so no byte wraps around.
QByteArray sample_key() {
    QByteArray key;
    for (int i = 0; i < kReleaseKeyBytes; ++i)
        key.append(char(0xF0 - 7 * i));
    return key;
}

} // namespace

TEST(ReleaseKey, EveryWrittenFormOfTheKeyGivesItsBytes) {
    const QByteArray key = sample_key();
    const QString base64 = QString::fromLatin1(key.toBase64());
    const QString url = QString::fromLatin1(
        key.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QString hex = QString::fromLatin1(key.toHex());
    // toHex(':') puts a colon between byte pairs, as in F0:E9:E2, so this one form tests
    // separators and upper case together.
    const QString colons = QString::fromLatin1(key.toHex(':')).toUpper();
    ASSERT_NE(url, base64.chopped(1)); // the sample has bytes that differ in the URL alphabet
    const QString forms[] = {
        base64,
        base64.chopped(1), // without the padding
        QStringLiteral("  ") + base64 + QStringLiteral("\n"),
        url,
        hex,
        hex.toUpper(),
        colons,
        hex.left(32) + QStringLiteral(" ") + hex.mid(32),
    };
    for (const QString& form : forms) {
        const std::optional<QByteArray> parsed = parse_release_key(form);
        ASSERT_TRUE(parsed.has_value()) << form.toStdString();
        EXPECT_EQ(*parsed, key) << form.toStdString();
    }
    // The written form is the padded standard base64, not the URL-safe or hex form.
    EXPECT_EQ(release_key_text(key), base64);
    EXPECT_EQ(parse_release_key(release_key_text(key)), key);
}

TEST(ReleaseKey, AnythingElseIsNoKey) {
    const QByteArray key = sample_key();
    const QString base64 = QString::fromLatin1(key.toBase64());
    const QString hex = QString::fromLatin1(key.toHex());
    // The last character carries 4 bits of the key and 2 unused ones, which must be zero.
    const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString lastBitsSet = base64;
    // Base64 of 32 bytes is 44 characters: 43 carry data and the 44th is '='. Index 42 is
    // therefore the last data character. XOR 1 on its alphabet index flips the lowest of its 6
    // bits, which is one of the two unused ones, so a decoder that ignored those bits would still
    // get the same key.
    lastBitsSet[42] = alphabet[alphabet.indexOf(base64[42]) ^ 1];
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"empty", ""},
        {"blanks", "   "},
        {"31 bytes", QString::fromLatin1(key.left(31).toBase64())},
        {"33 bytes", QString::fromLatin1((key + 'x').toBase64())},
        {"63 hex digits", hex.left(63)},
        {"65 hex digits", hex + QStringLiteral("0")},
        {"hex with a letter past f", hex.left(63) + QStringLiteral("g")},
        {"base64 with a blank inside", base64.left(20) + QStringLiteral(" ") + base64.mid(20)},
        {"base64 with a foreign character", base64.left(10) + QStringLiteral("!") + base64.mid(11)},
        {"two paddings", base64.chopped(1) + QStringLiteral("==")},
        {"unused bits set", lastBitsSet},
        {"mixed alphabets", base64.left(5) + QStringLiteral("-+") + base64.mid(7)},
        {"the key twice", base64 + base64},
        {"a very long text", QString(5000, QLatin1Char('A'))},
        {"the secret key file's form", QString::fromLatin1((key + key).toBase64())},
    };
    // Each text must give no value at all, not merely a different key.
    for (const auto& c : cases)
        EXPECT_FALSE(parse_release_key(c.text).has_value()) << c.name;
}
