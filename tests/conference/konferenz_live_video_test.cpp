// The generated conference page in headless Chromium, served over HTTP as a web host would:
// the operator's webcam plays as video with sound beside a partner whose address is not yet
// known (nothing is fetched for it).

#include "conference/konferenz_page.h"
#include "support/cast_process.h"
#include "support/chromium_driver.h"
#include "support/http_test_server.h"
#include "support/media_support.h"
#include "support/test_peers.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace media_test;

// Chromium must be installed and start up; otherwise the test ends through TAVI_PEER_MISSING.
TEST(KonferenzLiveVideo, TheOwnWebcamPlaysWithSoundThePartnerWaits) {
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        TAVI_PEER_MISSING("chromium is not installed (scripts/deps.sh test)");
    ChromiumDriver driver;
    if (!driver.ok()) TAVI_PEER_MISSING(driver.error().toStdString());
    // The cast process streams the default audio device with the named profile, and its
    // url(QString()) becomes the own stream address.
    CastProcess cast(QStringLiteral("Device://Default_Audio_Device"),
                     QStringLiteral("Tavi-wmv8 Liveübertragung - (DSL 256 Kbit)"));
    ASSERT_TRUE(cast.running()) << cast.output().toStdString();

    QFile tpl(buildDir() + QStringLiteral("/Templates/Konferenz_Template.html"));
    ASSERT_TRUE(tpl.open(QIODevice::ReadOnly));
    const QString page = fill_konferenz_template(
        QString::fromUtf8(tpl.readAll()),
        {QStringLiteral("Testcam"), cast.url(QString()), QStringLiteral("http://?:?")},
        QStringLiteral("Sound on"));
    const QByteArray body = page.toUtf8();
    // The page is served with an exact Content-Length and Connection: close, so the browser reads
    // one complete response.
    HttpTestServer web;
    web.raw("/konferenz.html",
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);

    // The autoplay flag lets the video start without a click.
    auto browser =
        driver.open_browser({QStringLiteral("--autoplay-policy=no-user-gesture-required")});
    ASSERT_TRUE(browser) << driver.error().toStdString();
    ASSERT_TRUE(browser->go(QStringLiteral("http://%1/konferenz.html").arg(web.host())));
    const QString cams = QStringLiteral("var cams = document.querySelectorAll('td.cam');"
                                        "var own = cams[0].querySelector('video');"
                                        "var partner = cams[1].querySelector('video');");
    auto value = [&](const QString& expression) {
        return browser->script(cams + QStringLiteral("return ") + expression + u';');
    };
    // The test waits up to 30 s for playback to start; on timeout, the video's own error message
    // is printed.
    ASSERT_TRUE(browser->wait_until(cams + QStringLiteral("return own.currentTime > 0;"), 30000))
        << value(QStringLiteral("own.error && own.error.message")).toString().toStdString();
    // The own video plays from a blob: source and starts muted.
    EXPECT_TRUE(value(QStringLiteral("own.src.indexOf('blob:') === 0")).toBool());
    EXPECT_TRUE(value(QStringLiteral("own.muted")).toBool());

    const QString button = browser->find(QStringLiteral("td.cam .sound"));
    ASSERT_FALSE(button.isEmpty());
    EXPECT_TRUE(value(QStringLiteral("cams[0].querySelector('.sound').textContent"))
                    .toString()
                    .contains(QStringLiteral("Sound on")));
    // Clicking the sound button must unmute the video within 5 s.
    EXPECT_TRUE(browser->click(button)) << browser->last_error().toStdString();
    EXPECT_TRUE(browser->wait_until(cams + QStringLiteral("return !own.muted;"), 5000));

    // Playback must move more than 3 s past this point within 20 s. A width of 320 and a nonzero
    // count of decoded audio bytes show that both picture and sound are decoded.
    const double start = value(QStringLiteral("own.currentTime")).toDouble();
    EXPECT_TRUE(browser->wait_until(
        cams + QStringLiteral("return own.currentTime > %1;").arg(start + 3.0), 20000));
    EXPECT_EQ(value(QStringLiteral("own.videoWidth")).toInt(), 320);
    EXPECT_GT(value(QStringLiteral("own.webkitAudioDecodedByteCount")).toDouble(), 0);

    // The partner's placeholder address: no video, no picture, no request.
    EXPECT_TRUE(value(QStringLiteral("cams[1].querySelector('.screen').hidden")).toBool());
    // The partner video has no src attribute and its picture stays hidden, so the placeholder
    // address is never fetched.
    EXPECT_EQ(value(QStringLiteral("partner.getAttribute('src')")).toString(), QString());
    EXPECT_TRUE(value(QStringLiteral("cams[1].querySelector('img').hidden")).toBool());
}
