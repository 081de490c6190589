// The generated viewer page in headless Chromium, served over HTTP as a web host would, against
// a running broadcast: its video plays with sound at the profile's width, through Media Source
// (/live.mp4) and, where a browser has no Media Source, through the browser's own HLS player
// (/live.m3u8); the sound button carries the language's text and turns the sound on.

#include "publish/webclient_page.h"
#include "support/cast_process.h"
#include "support/chromium_driver.h"
#include "support/http_test_server.h"
#include "support/media_support.h"
#include "support/test_peers.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace media_test;

namespace {

QByteArray htmlAnswer(const QByteArray& page) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
}

// The generated page; `before` goes first into its head (to take a browser's abilities away).
QByteArray viewerPage(int port, const QString& before) {
    QFile tpl(buildDir() + QStringLiteral("/Templates/WebClient_Template.html"));
    if (!tpl.open(QIODevice::ReadOnly)) return {};
    webpage::PageValues values;
    values.webcamName = QStringLiteral("Testcam");
    values.width = 320;
    values.height = 240;
    values.address = QStringLiteral("http://127.0.0.1:%1").arg(port);
    values.soundOn = QStringLiteral("Sound on");
    QString page = webpage::fill_template(QString::fromUtf8(tpl.readAll()), values);
    page.replace(QStringLiteral("<head>"), QStringLiteral("<head>") + before);
    return page.toUtf8();
}

} // namespace

TEST(WebClientLiveVideo, ThePagePlaysVideoWithSoundAtTheProfilesWidth) {
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        TAVI_PEER_MISSING("chromium is not installed (scripts/deps.sh test)");
    ChromiumDriver driver;
    if (!driver.ok()) TAVI_PEER_MISSING(driver.error().toStdString());
    CastProcess cast(QStringLiteral("Device://Default_Audio_Device"),
                     QStringLiteral("Tavi-wmv8 Liveübertragung - (DSL 256 Kbit)"));
    ASSERT_TRUE(cast.running()) << cast.output().toStdString();

    struct Case {
        const char* what;
        QString before; // script run before the page's own
        QString source; // how the video's source begins or ends
        const char* viewer;
    };
    const std::vector<Case> cases = {
        {"Media Source", QString(), QStringLiteral("blob:"), "browser (MP4)"},
        {"the browser's HLS player",
         QStringLiteral("<script>window.MediaSource = undefined;</script>"),
         QStringLiteral("/live.m3u8"), "HLS"},
    };
    HttpTestServer web; // the web host of the page
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        web.raw("/webcam.html", htmlAnswer(viewerPage(cast.port(), c.before)));
        auto browser =
            driver.open_browser({QStringLiteral("--autoplay-policy=no-user-gesture-required")});
        ASSERT_TRUE(browser) << driver.error().toStdString();
        ASSERT_TRUE(browser->go(QStringLiteral("http://%1/webcam.html").arg(web.host())))
            << browser->last_error().toStdString();
        // The value of a script expression in the page.
        auto value = [&](const QString& expression) {
            return browser->script(QStringLiteral("var video = document.getElementById('video');"
                                                  "return ") +
                                   expression + u';');
        };
        auto until = [&](const QString& expression, int timeoutMs) {
            return browser->wait_until(
                QStringLiteral("var video = document.getElementById('video');"
                               "return ") +
                    expression + u';',
                timeoutMs);
        };
        ASSERT_TRUE(until(QStringLiteral("video.currentTime > 0"), 30000))
            << "the video does not play: "
            << value(QStringLiteral("video.error && video.error.message")).toString().toStdString();
        const QString src = value(QStringLiteral("video.src")).toString();
        EXPECT_TRUE(src.startsWith(c.source) || src.endsWith(c.source)) << src.toStdString();
        EXPECT_TRUE(value(QStringLiteral("document.getElementById('live').hidden")).toBool())
            << "no pictures beside the video";

        // Muted at first, with the button; the button turns the sound on.
        EXPECT_TRUE(value(QStringLiteral("video.muted")).toBool());
        EXPECT_TRUE(value(QStringLiteral("document.getElementById('sound').textContent"))
                        .toString()
                        .contains(QStringLiteral("Sound on")));
        const QString button = browser->find(QStringLiteral("#sound"));
        ASSERT_FALSE(button.isEmpty());
        EXPECT_TRUE(browser->click(button)) << browser->last_error().toStdString();
        EXPECT_TRUE(until(QStringLiteral("!video.muted"), 5000));
        EXPECT_TRUE(value(QStringLiteral("document.getElementById('sound').hidden")).toBool());

        // It plays on for several seconds, pictures at the profile's size, and decodes sound;
        // it stays near the newest picture it has.
        const double start = value(QStringLiteral("video.currentTime")).toDouble();
        EXPECT_TRUE(until(QStringLiteral("video.currentTime > %1").arg(start + 4.0), 20000))
            << "stalled at " << value(QStringLiteral("video.currentTime")).toDouble();
        EXPECT_EQ(value(QStringLiteral("video.videoWidth")).toInt(), 320);
        EXPECT_EQ(value(QStringLiteral("video.videoHeight")).toInt(), 240);
        EXPECT_GT(value(QStringLiteral("video.webkitAudioDecodedByteCount")).toDouble(), 0);
        EXPECT_GT(value(QStringLiteral("video.webkitVideoDecodedByteCount")).toDouble(), 0);
        if (src.startsWith(QStringLiteral("blob:"))) {
            EXPECT_LT(value(QStringLiteral("video.buffered.end(video.buffered.length - 1) - "
                                           "video.currentTime"))
                          .toDouble(),
                      1.5);
        }
        EXPECT_TRUE(cast.output().contains(QByteArray("connect 127.0.0.1 ") + c.viewer))
            << cast.output().toStdString();
    }
}
