/*
 * Table tests for webpage::normalize_remote_folder and web_address. The first table checks that
 * typed remote folders become one absolute path: dots, doubled separators and back slashes are
 * tidied, and a drive-letter path is reported as local and replaced by "/". The second checks how
 * a server name, a normalised folder and a file name combine into the page's http address.
 */
#include "publish/web_address.h"
#include "support/log_lines.h"

#include <gtest/gtest.h>

using namespace webpage;

TEST(WebAddress, RemoteFolderNormalised) {
    struct Case {
        const char* typed;
        const char* folder;
        bool localPath;
    };
    const Case cases[] = {
        {"", "/", false},
        {".", "/", false},
        {"/", "/", false},
        {"./", "/", false},
        {"/.", "/", false},
        {"C:\\web", "/", true},
        {"d:\\Sites\\cam", "/", true},
        {"webcam", "/webcam", false},
        {"/webcam/", "/webcam", false},
        {"web\\cam", "/web/cam", false},
        {"//a///b", "/a/b", false},
        {"/public_html/webcam", "/public_html/webcam", false},
    };
    for (const Case& c : cases) {
        const RemoteFolder r = normalize_remote_folder(c.typed);
        // The typed text follows any failure, naming the row that failed.
        EXPECT_EQ(r.folder, c.folder) << c.typed;
        EXPECT_EQ(r.localPath, c.localPath) << c.typed;
    }
}

TEST(WebAddress, FromServerFolderAndFile) {
    struct Case {
        const char* server;
        const char* folder; // normalised
        const char* file;
        const char* address;
    };
    const Case cases[] = {
        {"ftp.example.org", "/public_html/webcam", "cam.html",
         "http://www.example.org/webcam/cam.html"},
        {"ftp.example.org", "/", "cam.html", "http://www.example.org/cam.html"},
        {"FTP.example.org", "/", "cam.html", "http://www.example.org/cam.html"},
        {"home.example.org", "/home.example.org/htdocs", "c.html",
         "http://home.example.org/htdocs/c.html"},                         // host-like part dropped
        {"myhost", "/myhost/cams", "c.html", "http://myhost/cams/c.html"}, // server name removed
        {"ftp.example.org", "/v1.2/cams", "c.html", "http://www.example.org/v1.2/cams/c.html"},
        {"", "/a", "c.html", "http:///a/c.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(web_address(c.server, c.folder, c.file), c.address) << c.server << c.folder;
}
