// Push addresses: what is accepted, where the key is, and that no text for a log shows it.

#include "platform/media/push_address.h"
#include "platform/media/push_output.h"

#include <gtest/gtest.h>

using media::joinPushUrl;
using media::parsePushUrl;
using media::redactPushUrl;

// Each case gives the expected parts of one accepted address: port 0 where the address names none,
// the scheme matched in any letter case, and spaces around the address ignored.
TEST(PushAddress, SplitsHostApplicationAndKey) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* application;
        const char* key;
    };
    // With a longer path, every element but the last goes into the application, so
    // "live/region/2/key9" yields application "live/region/2" and key "key9".
    const Case cases[] = {
        {"rtmp://ingest.example.net/live/abc123", "ingest.example.net", 0, "live", "abc123"},
        {"rtmps://live.example.com:443/app/x-y_z", "live.example.com", 443, "app", "x-y_z"},
        {"RTMP://127.0.0.1:1935/live/k", "127.0.0.1", 1935, "live", "k"},
        // Ingests with a longer application path: the key is the last element.
        {"rtmp://h/live/region/2/key9", "h", 0, "live/region/2", "key9"},
        {"  rtmp://h/live/k  ", "h", 0, "live", "k"},
    };
    for (const Case& c : cases) {
        const media::PushAddress a = parsePushUrl(QString::fromUtf8(c.url));
        // The parser's error text is printed only to explain a failing case.
        EXPECT_TRUE(a.isValid()) << c.url << ": " << a.error.toStdString();
        EXPECT_EQ(a.host, QString::fromUtf8(c.host)) << c.url;
        EXPECT_EQ(a.port, c.port) << c.url;
        EXPECT_EQ(a.application, QString::fromUtf8(c.application)) << c.url;
        EXPECT_EQ(a.key, QString::fromUtf8(c.key)) << c.url;
        // Checked for every accepted form, so no shape of address lets its key reach a redacted
        // text.
        EXPECT_FALSE(a.redacted().contains(a.key)) << c.url;
    }
}

// Each text here must come back invalid and carry a non-empty error, so a caller can always show
// why it was refused.
TEST(PushAddress, RefusesWhatIsNoIngestAddress) {
    const char* cases[] = {
        "",
        "live/key",
        "http://h/live/key",
        "rtmp:///live/key",          // no host
        "rtmp://h/key",              // no application
        "rtmp://h/live/",            // no key
        "rtmp://user:pw@h/live/key", // credentials in the address
        "rtmp://h/live/key?token=1", // a query would change what the ingest reads
        "rtmp://h/live/my%20key",    // a space in the key
    };
    for (const char* url : cases) {
        const media::PushAddress a = parsePushUrl(QString::fromUtf8(url));
        EXPECT_FALSE(a.isValid()) << url;
        EXPECT_FALSE(a.error.isEmpty()) << url;
    }
}

// The key is replaced by "…", and text that cannot be split at all becomes a fixed placeholder
// instead of being echoed back.
TEST(PushAddress, RedactedTextsNeverHoldTheKey) {
    struct Case {
        const char* url;
        const char* shown;
    };
    const Case cases[] = {
        {"rtmp://h:1935/live/SECRET", "rtmp://h:1935/live/…"},
        {"rtmps://h/a/b/SECRET", "rtmps://h/a/b/…"},
        {"rtmp://h/SECRET", "rtmp://h/…"},               // a key typed without application
        {"rtmp://h/live/SECRET?x=SECRET", "rtmp://h/…"}, // refused, still without the key
        {"SECRET", "(no valid address)"},
    };
    for (const Case& c : cases) {
        const QString shown = redactPushUrl(QString::fromUtf8(c.url));
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.url;
        // Checked apart from the expected text, so even a wrong expected string cannot let the key
        // through.
        EXPECT_FALSE(shown.contains(QStringLiteral("SECRET"))) << c.url;
    }
}

TEST(PushAddress, JoinsAddressAndKey) {
    struct Case {
        const char* address;
        const char* key;
        const char* url; // "" = refused
    };
    // An empty url means refusal; the key is trimmed, a trailing slash on the address is not
    // doubled, and a slash, space or question mark in the key is refused.
    const Case cases[] = {
        {"rtmp://h/live", "k1", "rtmp://h/live/k1"},
        {"rtmp://h/live/", " k1 ", "rtmp://h/live/k1"},
        {"rtmp://h/live", "", ""},
        {"", "k1", ""},
        {"rtmp://h/live", "a/b", ""}, // would name another application
        {"rtmp://h/live", "a b", ""},
        {"rtmp://h/live", "a?b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joinPushUrl(QString::fromUtf8(c.address), QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.url))
            << c.address << " + " << c.key;
}

TEST(PushOutput, BackOffDoublesUpToThirtySeconds) {
    // Attempts 0 and 1 both wait 1 s; after that the wait doubles (attempt 5 waits 16 s), so
    // attempt 6 would be 32 s and is capped at 30.
    const int expected[] = {1, 1, 2, 4, 8, 16, 30, 30, 30};
    for (int attempt = 0; attempt < 9; ++attempt)
        EXPECT_EQ(media::PushOutput::retryDelaySeconds(attempt), expected[attempt]) << attempt;
}
