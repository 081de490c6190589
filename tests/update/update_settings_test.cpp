/*
 * Tests the update-server settings: the defaults that hold when nothing is stored, the check that
 * turns typed server names and a release key into one stored form, and the write and read-back of
 * those values. Each test opens a TempEnv before touching any setting, and the first test relies
 * on it holding no stored values. check_update_servers returns 0 and fills its output when
 * everything is accepted; otherwise it returns a problem number and leaves the output as it was.
 */
#include "update/update_settings.h"

#include "core/settings_store.h"
#include "support/temp_env.h"
#include "update/signing_key.h"
#include "update_defaults.h"

#include <gtest/gtest.h>

TEST(UpdateSettings, WithoutStoredValuesTheBuildsDefaultsHold) {
    TempEnv env;
    const UpdateServers stored = stored_update_servers();
    EXPECT_EQ(stored.web, QStringLiteral(TAVI_BUILD_UPDATE_WEB_SERVER));
    EXPECT_EQ(stored.ftp, QStringLiteral(TAVI_BUILD_UPDATE_FTP_SERVER));
    // The default release key is the one the build was given, as the two server names are.
    EXPECT_EQ(stored.publicKey, QStringLiteral(TAVI_BUILD_RELEASE_PUBLIC_KEY));
    // No name that can never resolve stands in for a server.
    for (const QString& server : {stored.web, stored.ftp})
        EXPECT_FALSE(server.endsWith(QStringLiteral(".invalid"))) << server.toStdString();
}

TEST(UpdateSettings, TypedServersAreCheckedAndStoredInOneForm) {
    TempEnv env;
    const SigningKey key;
    // publicKey() is base64 text, so decoding it gives the raw key bytes that the hex and
    // short-key cases below are made from.
    const QByteArray bytes = QByteArray::fromBase64(key.publicKey().toLatin1());
    const QString hex = QString::fromLatin1(bytes.toHex());
    struct Case {
        const char* name;
        UpdateServers typed;
        // 0 means accepted. In these cases 102 is a readable key of the wrong length, 130 a key
        // that cannot be read at all, and 131 any server name in a form that is refused.
        int problem;
        UpdateServers stored;
    };
    const QString k = key.publicKey();
    const Case cases[] = {
        {"all empty", {"", "", ""}, 0, {"", "", ""}},
        {"plain",
         {"updates.example.org", "ftp.example.org", k},
         0,
         {"updates.example.org", "ftp.example.org", k}},
        {"ports, folder, schemes, slashes and blanks",
         {" http://127.0.0.1:8080/tavi/ ", "ftp://127.0.0.1:2121/", "  " + k + "\n"},
         0,
         {"127.0.0.1:8080/tavi", "127.0.0.1:2121", k}},
        {"hexadecimal key",
         {"a.example", "b.example", hex.toUpper()},
         0,
         {"a.example", "b.example", k}},
        {"IPv6 address", {"[::1]:8080", "[::1]", ""}, 0, {"[::1]:8080", "[::1]", ""}},
        {"key of 31 bytes",
         {"a.example", "", QString::fromLatin1(bytes.left(31).toBase64())},
         102,
         {}},
        {"key of garbage", {"a.example", "", "not a key at all"}, 130, {}},
        {"blank inside the server", {"a example", "", k}, 131, {}},
        {"https server", {"https://a.example", "", k}, 131, {}},
        {"port 0", {"a.example:0", "", k}, 131, {}},
        {"port too large", {"a.example:65536", "", k}, 131, {}},
        {"port not a number", {"a.example:http", "", k}, 131, {}},
        {"empty port", {"a.example:", "", k}, 131, {}},
        {"user name", {"user@a.example", "", k}, 131, {}},
        {"query", {"a.example/x?y=1", "", k}, 131, {}},
        {"folder on the FTP server", {"", "ftp.example/pub", k}, 131, {}},
        {"FTP scheme for the HTTP server", {"ftp://a.example", "", k}, 131, {}},
        {"overlong name", {QString(300, QLatin1Char('a')), "", k}, 131, {}},
    };
    for (const Case& c : cases) {
        // Every field starts as "untouched" so that a refused case can show its output was not
        // written at all, not even in part.
        UpdateServers out{"untouched", "untouched", "untouched"};
        EXPECT_EQ(check_update_servers(c.typed, &out), c.problem) << c.name;
        if (c.problem == 0)
            EXPECT_EQ(out, c.stored) << c.name;
        else
            EXPECT_EQ(out, (UpdateServers{"untouched", "untouched", "untouched"})) << c.name;
    }
}

TEST(UpdateSettings, StoredServersAreReadBack) {
    TempEnv env;
    const SigningKey key;
    const UpdateServers servers{"127.0.0.1:8080/tavi", "127.0.0.1:2121", key.publicKey()};
    store_update_servers(servers);
    EXPECT_EQ(stored_update_servers(), servers);
    // The values sit under the section "Update Class" and are stored exactly as passed in, already
    // in their checked form.
    EXPECT_EQ(get_setting("Update Class", "mvarWebServer", ""), "127.0.0.1:8080/tavi");
    EXPECT_EQ(get_setting("Update Class", "mvarFtpServer", ""), "127.0.0.1:2121");
    EXPECT_EQ(get_setting("Update Class", "mvarPublicKey", ""), key.publicKey());
}
