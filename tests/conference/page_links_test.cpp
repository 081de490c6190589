/*
 * Tests how a link clicked in the conference page is routed, and how a stream address is written
 * to a playlist. page_link_action compares the clicked address with the own and partner addresses,
 * ignoring case and a lone trailing "/". A match goes to the media player with the address as
 * stored, as does any mms address. Other http(s) pages go to the browser, and anything else is
 * ignored with an empty address. write_stream_playlist writes an M3U file holding one address into
 * the given folder and returns its path, or returns an empty string and fills the error text.
 */
#include "conference/page_links.h"
#include "support/log_lines.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString kOwn = QStringLiteral("http://192.168.7.20:8080");
// The mixed case checks that matching ignores case while the player still receives the address
// exactly as stored.
const QString kPartner = QStringLiteral("HTTP://Partner.Example.org:8081");

TEST(PageLinkAction, StreamsGoToThePlayerOtherWebPagesToTheBrowser) {
    struct Case {
        const char* clicked;
        PageLink action;
        const char* address;
    };
    const Case cases[] = {
        {"http://192.168.7.20:8080", PageLink::MediaPlayer, "http://192.168.7.20:8080"},
        // The view hands the partner's address over normalised: the stream as entered opens.
        {"http://partner.example.org:8081", PageLink::MediaPlayer,
         "HTTP://Partner.Example.org:8081"},
        // The embedded browser reports an address without a path with "/" as its path.
        {"http://192.168.7.20:8080/", PageLink::MediaPlayer, "http://192.168.7.20:8080"},
        {"http://partner.example.org:8081/", PageLink::MediaPlayer,
         "HTTP://Partner.Example.org:8081"},
        {"http://192.168.7.20:8080/live.mjpg", PageLink::Browser,
         "http://192.168.7.20:8080/live.mjpg"},
        {"mms://somewhere:1755/live", PageLink::MediaPlayer, "mms://somewhere:1755/live"},
        {"https://www.videolan.org/", PageLink::Browser, "https://www.videolan.org/"},
        {"http://192.168.7.20:8081", PageLink::Browser, "http://192.168.7.20:8081"},
        {"javascript:alert(1)", PageLink::Ignore, ""},
        {"file:///etc/passwd", PageLink::Ignore, ""},
        {"about:blank", PageLink::Ignore, ""},
        {"seite2.html", PageLink::Ignore, ""},
        {"", PageLink::Ignore, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        // The own and partner addresses are the same for every case; only the clicked address
        // varies.
        const PageLinkTarget t = page_link_action(QString::fromUtf8(c.clicked), kOwn, kPartner);
        EXPECT_EQ(t.action, c.action);
        EXPECT_EQ(t.address, QString::fromUtf8(c.address));
    }
}

TEST(PageLinkAction, AnUnsafeOwnAddressNeverMatches) {
    // about:blank stands in the page for an unsafe address; it must not open that address.
    EXPECT_EQ(page_link_action("about:blank", "javascript:x", "").action, PageLink::Ignore);
    // An empty own address matches nothing either, and an ordinary http link still goes to the
    // browser.
    EXPECT_EQ(page_link_action("http://a:1", "", "").action, PageLink::Browser);
}

TEST(StreamPlaylist, HoldsTheAddressAndNothingElse) {
    TempEnv env;
    QString error;
    const QString path =
        write_stream_playlist(env.root(), "Konferenz_WEBCAM 1_2", "http://10.0.0.9:8081", &error);
    // The blank in the name becomes an underscore and ".m3u" is appended. The content is only the
    // #EXTM3U header, the address and a newline.
    EXPECT_EQ(path, env.root() + "/Konferenz_WEBCAM_1_2.m3u");
    EXPECT_EQ(read_all(path), "#EXTM3U\nhttp://10.0.0.9:8081\n");
    EXPECT_TRUE(error.isEmpty());

    // Written again: replaced.
    EXPECT_EQ(write_stream_playlist(env.root(), "Konferenz_WEBCAM 1_2", "mms://b:1"), path);
    EXPECT_EQ(read_all(path), "#EXTM3U\nmms://b:1\n");
}

TEST(StreamPlaylist, RefusesWhatIsNoStreamAndStaysInItsFolder) {
    TempEnv env;
    QString error;
    // A line break would add a second entry to the playlist.
    EXPECT_EQ(write_stream_playlist(env.root(), "a", "http://a:1\nfile:///etc/passwd", &error), "");
    // A refused address writes nothing and fills error.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(write_stream_playlist(env.root(), "a", "javascript:alert(1)", &error), "");
    // Neither refused call leaves a file behind in the folder.
    EXPECT_EQ(QDir(env.root()).entryList(QDir::Files), QStringList{});

    // Slashes in the name become underscores and "stream" is put in front, so "../../x" stays in
    // the folder. A leading dot also gets "stream" in front, so ".x" is not written as a hidden
    // file.
    const QString path = write_stream_playlist(env.root(), "../../x", "http://a:1");
    EXPECT_EQ(QFileInfo(path).absolutePath(), env.root());
    EXPECT_EQ(QFileInfo(path).fileName(), "stream.._.._x.m3u");
    const QString hidden = write_stream_playlist(env.root(), ".x", "http://a:1");
    EXPECT_EQ(QFileInfo(hidden).fileName(), "stream.x.m3u");

    error.clear();
    // A missing folder is not created: the call fails, and error starts with the intended file
    // path followed by ": ".
    EXPECT_EQ(write_stream_playlist(env.root() + "/fehlt", "a", "http://a:1", &error), "");
    EXPECT_TRUE(error.startsWith(env.root() + "/fehlt/a.m3u: ")) << error.toStdString();
}

} // namespace
