// The generated viewer page in a real browser against a running broadcast, where the browser
// plays neither Media Source nor HLS (taken away before the page's script runs): the live
// picture shows at the profile's width and moves.

#include "publish/webclient_page.h"
#include "support/media_support.h"
#include "support/test_peers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace media_test;

namespace {

// Appended to the page: once the live picture shows, it compares what it shows every 100 ms
// and reports the picture's width and when it first changed (-1: not within 10 s) to the
// test's own port. Reading the pixels needs the picture fetched with CORS.
QString harness(int reportPort) {
    // The returned text ends in </body>, so it can take the page's own closing tag. %1 becomes the
    // report port. Each report is a GET for an image, which needs no reply body. The first picture
    // seen is kept as a data URL and compared with later ones. The 10 s limit counts from when the
    // script runs, not from the first picture. If the canvas cannot be read, for example because
    // the picture was fetched without CORS, the exception is reported as error=.
    return QStringLiteral(R"(<script>
(function () {
  var live = document.getElementById('live');
  live.crossOrigin = 'anonymous';
  var report = function (q) { new Image().src = 'http://127.0.0.1:%1/result?' + q; };
  var first = null, shownAt = 0, start = Date.now();
  function pixels() {
    var c = document.createElement('canvas');
    c.width = live.naturalWidth; c.height = live.naturalHeight;
    c.getContext('2d').drawImage(live, 0, 0);
    return c.toDataURL();
  }
  function tick() {
    try {
      if (live.naturalWidth > 0) {
        var p = pixels();
        if (first === null) { first = p; shownAt = Date.now(); }
        else if (p !== first) {
          report('width=' + live.naturalWidth + '&height=' + live.naturalHeight +
                 '&changedAfter=' + (Date.now() - shownAt));
          return;
        }
      }
    } catch (e) { report('error=' + encodeURIComponent(String(e))); return; }
    if (Date.now() - start > 10000) {
      report('width=' + live.naturalWidth + '&changedAfter=-1'); return;
    }
    setTimeout(tick, 100);
  }
  window.addEventListener('load', function () { setTimeout(tick, 100); });
})();
</script>
</body>)")
        .arg(reportPort);
}

} // namespace

// Skips as a missing peer when no chromium binary is on the path.
TEST(WebClientLivePicture, ThePageShowsTheMovingPictureAtTheProfilesWidth) {
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) TAVI_PEER_MISSING("chromium is not installed (scripts/deps.sh test)");
    ensureApp();

    const int port = freePort();
    // Starts the broadcaster from the build folder with the default video device and the named
    // profile on a free port. It runs for 60 seconds, the same span the test later waits for a
    // report.
    QProcess cast;
    cast.start(buildDir() + QStringLiteral("/tavi-cast"),
               {QStringLiteral("--video"), QStringLiteral("Device://Default_Video_Device"),
                QStringLiteral("--profile"),
                QStringLiteral("Tavi-wmv8 Liveübertragung - (DSL 256 Kbit)"),
                QStringLiteral("--port"), QString::number(port), QStringLiteral("--seconds"),
                QStringLiteral("60")});
    ASSERT_TRUE(cast.waitForStarted(5000));
    QByteArray castOut;
    // Output is appended across reads because the line can arrive in pieces. The test waits up to
    // 10 s for the broadcaster to report that it is running.
    ASSERT_TRUE(waitFor(
        [&] {
            castOut += cast.readAllStandardOutput();
            return castOut.contains("state 2 RUNNING");
        },
        10000))
        << castOut.toStdString();

    // A minimal HTTP endpoint on localhost that only reads the first request line. For "GET
    // /result?width=320&height=240&changedAfter=700 HTTP/1.1", parts[1] is the path, and mid(8)
    // drops "/result?" (8 characters), leaving the query. Every request gets a 204 reply and is
    // closed.
    QTcpServer reports;
    ASSERT_TRUE(reports.listen(QHostAddress::LocalHost));
    QUrlQuery result;
    QObject::connect(&reports, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = reports.nextPendingConnection()) {
            // `s` is captured by value for each connection; `result` is captured by reference and
            // overwritten by each report.
            QObject::connect(s, &QTcpSocket::readyRead, s, [&, s] {
                const QByteArray line = s->readLine();
                const QList<QByteArray> parts = line.split(' ');
                if (parts.size() >= 2 && parts[1].startsWith("/result?"))
                    result = QUrlQuery(QString::fromUtf8(parts[1].mid(8)));
                s->write("HTTP/1.0 204 No Content\r\n\r\n");
                s->disconnectFromHost();
            });
        }
    });

    // The page comes from the shipped template, filled for a 320×240 picture fed from the
    // broadcaster's port.
    QFile tpl(buildDir() + QStringLiteral("/Templates/WebClient_Template.html"));
    ASSERT_TRUE(tpl.open(QIODevice::ReadOnly));
    webpage::PageValues values;
    values.webcamName = QStringLiteral("Testcam");
    values.width = 320;
    values.height = 240;
    values.address = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QString page = webpage::fill_template(QString::fromUtf8(tpl.readAll()), values);
    // Without </body>, the harness would not be inserted and no report could come.
    ASSERT_TRUE(page.contains(QStringLiteral("</body>")));
    page.replace(QStringLiteral("</body>"), harness(reports.serverPort()));
    // Placed at the very start of <head>, so it runs before the page's own script. With
    // MediaSource gone and canPlayType answering "", the page has neither video path left and must
    // show the live picture instead.
    page.replace(QStringLiteral("<head>"),
                 QStringLiteral("<head><script>window.MediaSource = undefined;"
                                "HTMLMediaElement.prototype.canPlayType = function () {"
                                " return ''; };</script>"));
    // The temporary folder holds both the page and the browser profile, and is removed when `dir`
    // leaves scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile out(dir.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(page.toUtf8());
    out.close();

    QProcess browser;
    // The browser profile lives in the temporary folder, so no state is shared with other runs.
    browser.start(chromium,
                  {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                   QStringLiteral("--disable-gpu"),
                   QStringLiteral("--disable-background-networking"),
                   QStringLiteral("--no-first-run"), QStringLiteral("--disable-component-update"),
                   QStringLiteral("--disable-sync"),
                   QStringLiteral("--user-data-dir=") + dir.filePath("profile"),
                   QUrl::fromLocalFile(out.fileName()).toString()});
    ASSERT_TRUE(browser.waitForStarted(10000));
    // Waits up to 60 s for any report. Both processes are stopped before the assertions, so a
    // failing ASSERT returns with them already ended.
    const bool reported = waitFor([&] { return !result.isEmpty(); }, 60000);
    browser.kill();
    browser.waitForFinished(5000);
    cast.terminate();
    cast.waitForFinished(5000);
    // Only the last 2000 bytes of the browser's error output are shown.
    ASSERT_TRUE(reported) << "no report from the page: "
                          << browser.readAllStandardError().right(2000).toStdString();
    EXPECT_FALSE(result.hasQueryItem(QStringLiteral("error")))
        << result.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded).toStdString();
    EXPECT_EQ(result.queryItemValue(QStringLiteral("width")), QStringLiteral("320"));
    EXPECT_EQ(result.queryItemValue(QStringLiteral("height")), QStringLiteral("240"));
    // -1 means the picture never changed within 10 s. Any other value must lie between 0 and 3000
    // ms after the picture first showed.
    const int changedAfter = result.queryItemValue(QStringLiteral("changedAfter")).toInt();
    EXPECT_GE(changedAfter, 0) << "the picture did not change within 10 s";
    EXPECT_LE(changedAfter, 3000);
}
