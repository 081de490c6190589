// The page of the program's embedded browsers: a page file it shows may load pictures from
// a server on 127.0.0.1 (a page from a file in any other page may not), and it stays on
// its file.

#include "core/ui/local_page.h"
#include "core/ui/page_preview.h"
#include "support/temp_env.h"
#include "support/web_view_checks.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

namespace {

// An HTTP server on 127.0.0.1 that counts the requests it gets and answers each with a
// small picture.
class PictureServer : public QObject {
public:
    PictureServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray head = s->readAll();
                    paths_ << QString::fromLatin1(head.left(head.indexOf('\r')));
                    s->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString address() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
    }
    // The request lines, in order.
    QStringList requests() const { return paths_; }

private:
    QTcpServer server_;
    QStringList paths_;
};

bool loaded(QWebEnginePage* page) {
    QSignalSpy finished(page, &QWebEnginePage::loadFinished);
    return finished.wait(20000) && finished.first().first().toBool();
}

} // namespace

class LocalPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<LoopbackOnlyBrowser> loopbackOnly;

    // A page file in a folder with a blank and an umlaut in its name.
    QString pageFile(const QString& name, const QByteArray& body) {
        const QString folder = env->root() + QStringLiteral("/Web Seiten ä");
        QDir().mkpath(folder);
        const QString path = folder + u'/' + name;
        write_all(path, "<!DOCTYPE html><html><body>" + body + "</body></html>");
        return path;
    }

private slots:
    void initTestCase() { loopbackOnly = std::make_unique<LoopbackOnlyBrowser>(); }
    void init() { env = std::make_unique<TempEnv>(); }
    void cleanup() { env.reset(); }

    // The cause of the broken pictures: a page from a file may not load from the network.
    // The program's page may; any other page keeps the rule.
    void onlyTheProgramsPageLoadsPicturesFromTheNetwork() {
        PictureServer server;
        const QString file =
            pageFile("bild.html", "<img src=\"" + server.address().toUtf8() + "/live.mjpg\">");
        QWebEngineView other;
        other.show();
        other.setUrl(QUrl::fromLocalFile(file));
        QVERIFY(loaded(other.page()));
        QTest::qWait(300);
        QVERIFY(server.requests().isEmpty());
        QVERIFY(
            !other.settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));

        PagePreview preview;
        preview.show();
        preview.showFile(file);
        QTRY_VERIFY_WITH_TIMEOUT(preview.loadDone(), 20000);
        QVERIFY(preview.loadOk());
        QCOMPARE(preview.url(), QUrl::fromLocalFile(file));
        QTRY_COMPARE(server.requests(), QStringList{"GET /live.mjpg HTTP/1.1"});
    }

    // Links out of the page are reported and not followed, nor is a script's move; a frame
    // in the page loads what it links; the file loads again when asked.
    void thePageStaysOnItsFile() {
        const QString inner = pageFile("rahmen.html", "<p>Rahmen</p>");
        const QString file =
            pageFile("seite.html", "<p>Seite</p><iframe src=\"rahmen.html\"></iframe>"
                                   "<a href=\"rahmen.html\">weiter</a>");
        PagePreview preview;
        preview.resize(500, 400);
        preview.show();
        QSignalSpy clicked(&preview, &PagePreview::linkClicked);
        preview.showFile(file);
        QTRY_VERIFY_WITH_TIMEOUT(preview.loadDone(), 20000);
        QTRY_COMPARE(run_script(preview.page(),
                                "document.querySelector('iframe').contentDocument.body.innerText")
                         .toString()
                         .trimmed(),
                     QStringLiteral("Rahmen"));

        QVERIFY(click_link(preview.view(), "rahmen.html"));
        QTRY_COMPARE(clicked.size(), 1);
        QCOMPARE(clicked[0][0].toUrl(), QUrl::fromLocalFile(inner));
        QVERIFY(click_link(preview.view(), "#unten"));
        // The click reaches the page on its own way: it has landed before the next link is
        // put where this one is.
        QTRY_COMPARE(run_script(preview.page(), "location.hash").toString(),
                     QStringLiteral("#unten"));
        QVERIFY(click_link(preview.view(), "https://www.videolan.org/"));
        QTRY_COMPARE(clicked.size(), 2);
        QCOMPARE(clicked[1][0].toUrl(), QUrl("https://www.videolan.org/"));
        // A script's move counts as a click (the browser does not tell them apart).
        run_script(preview.page(), "location.href = 'rahmen.html?s'; 1");
        QTRY_COMPARE(clicked.size(), 3);
        QCOMPARE(clicked[2][0].toUrl(), QUrl::fromLocalFile(inner).resolved(QUrl("?s")));
        // A move to about:blank, which the browser makes without asking: reported, and the
        // file is shown again.
        QVERIFY(click_link(preview.view(), "about:blank"));
        QTRY_COMPARE(clicked.size(), 4);
        QCOMPARE(clicked[3][0].toUrl(), QUrl("about:blank"));
        QTest::qWait(300);
        QTRY_COMPARE(preview.url().adjusted(QUrl::RemoveFragment), QUrl::fromLocalFile(file));
        QTRY_VERIFY(page_text(preview.page()).contains("Seite"));

        // Written anew and shown again: the new text.
        write_all(file, "<p>Neu</p>");
        preview.showFile(file);
        QTRY_VERIFY_WITH_TIMEOUT(preview.loadDone(), 20000);
        QTRY_VERIFY(page_text(preview.page()).contains("Neu"));
        QCOMPARE(clicked.size(), 4);
    }
};

QTEST_MAIN(LocalPageTest)
#include "local_page_qtest.moc"
