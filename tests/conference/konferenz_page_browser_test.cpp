// The generated conference page as a real browser reads it: both stream links in place and
// nothing the operator or the partner typed turned into markup or script.

#include "conference/konferenz_class.h"
#include "conference/konferenz_support.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "support/log_lines.h"
#include "support/temp_env.h"
#include "support/test_peers.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class KonferenzBrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "konferenz_page_browser_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    void SetUp() override {
        set_dialogs(&dialogs_);
        env_.install_shipped("Lang", {"Deutsch.txt"});
        env_.install_shipped("Templates", {"Konferenz_Template.html"});
        QDir().mkpath(env_.programDir() + "/Web");
        languages().reset();
        languages().load_language();
        start_logs_for_test();
        error_log().set_Show_Errors(false);
        feed_network({"192.168.7.20"});
    }
    void TearDown() override {
        set_dialogs(nullptr);
        languages().reset();
    }

    // The page after the browser has parsed it (and run any script in it).
    QString dump_dom(const QString& page) {
        const QString chromium = QStandardPaths::findExecutable("chromium");
        if (chromium.isEmpty()) return QString();
        QProcess browser;
        browser.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu",
                                 "--disable-background-networking", "--no-first-run",
                                 "--disable-component-update", "--disable-sync",
                                 "--user-data-dir=" + env_.root() + "/chromium", "--dump-dom",
                                 QUrl::fromLocalFile(page).toString()});
        if (!browser.waitForFinished(60000)) {
            browser.kill();
            browser.waitForFinished();
            return QString();
        }
        return QString::fromUtf8(browser.readAllStandardOutput());
    }

    static QStringList hrefs(const QString& dom) {
        static const QRegularExpression link(QStringLiteral("<a class=\"play\" href=\"([^\"]*)\""));
        QStringList out;
        for (auto it = link.globalMatch(dom); it.hasNext();)
            out << it.next().captured(1);
        return out;
    }

    TempEnv env_;
    ScriptedDialogs dialogs_;
};

TEST_F(KonferenzBrowserTest, HostileNamesAndAddressesStayText) {
    if (QStandardPaths::findExecutable("chromium").isEmpty())
        TAVI_PEER_MISSING("chromium is not installed (scripts/deps.sh test)");
    const QString injected = "<img src=x onerror=\"document.body.dataset.pwned=1\">"
                             "<script>document.body.dataset.pwned=2</script>";
    FakeEncoder encoder(injected, 8080);
    Konferenz_Class k;
    k.WebcamName = injected;
    k.Init_Konferenz();
    k.set_url_Teilnehmer("javascript:document.body.dataset.pwned=3");
    ASSERT_TRUE(k.save_Zieldatei());

    const QString dom = dump_dom(k.zielpfad_datei());
    ASSERT_FALSE(dom.isEmpty()) << "chromium gave no page";
    EXPECT_FALSE(dom.contains("pwned=\"")) << dom.toStdString();
    // The only pictures and videos are the two of the template's live views, the only script
    // the template's own.
    EXPECT_EQ(dom.count("<img", Qt::CaseInsensitive), 2) << dom.toStdString();
    EXPECT_EQ(dom.count("<img class=\"live\"", Qt::CaseInsensitive), 2);
    EXPECT_EQ(dom.count("<video", Qt::CaseInsensitive), 2);
    EXPECT_EQ(dom.count("<script", Qt::CaseInsensitive), 1);
    EXPECT_TRUE(dom.contains("function taviLive("));
    // The addresses reach the script only as the cells' attributes: the hostile one as
    // nothing.
    EXPECT_TRUE(dom.contains("data-address=\"http://192.168.7.20:8080\""));
    EXPECT_TRUE(dom.contains("data-address=\"about:blank\""));
    EXPECT_TRUE(dom.contains("&lt;img src=x onerror="));
    EXPECT_EQ(hrefs(dom), (QStringList{"http://192.168.7.20:8080", "about:blank"}));
}

TEST_F(KonferenzBrowserTest, BothStreamsAreLinked) {
    if (QStandardPaths::findExecutable("chromium").isEmpty())
        TAVI_PEER_MISSING("chromium is not installed (scripts/deps.sh test)");
    FakeEncoder encoder("WEBCAM 1", 8080);
    Konferenz_Class k;
    k.WebcamName = "WEBCAM 1";
    k.Init_Konferenz();
    // The default partner address, literally.
    ASSERT_TRUE(k.save_Zieldatei());
    QString dom = dump_dom(k.zielpfad_datei());
    ASSERT_FALSE(dom.isEmpty());
    EXPECT_EQ(hrefs(dom), (QStringList{"http://192.168.7.20:8080", "http://?:?"}));
    EXPECT_TRUE(dom.contains("<title>Tavi Konferenz: WEBCAM 1 und REMOTE</title>"));

    // A partner address with a quote cannot leave its attribute.
    k.set_url_Teilnehmer("http://10.0.0.9:8081/\"onclick=\"x");
    ASSERT_TRUE(k.save_Zieldatei());
    dom = dump_dom(k.zielpfad_datei());
    EXPECT_EQ(hrefs(dom), (QStringList{"http://192.168.7.20:8080",
                                       "http://10.0.0.9:8081/&quot;onclick=&quot;x"}));
    // Shown as text, never an attribute of an element.
    EXPECT_TRUE(dom.contains(">http://10.0.0.9:8081/\"onclick=\"x<"));
    EXPECT_FALSE(dom.contains(QRegularExpression("<[^<>]*\\sonclick\\s*=")));
}

} // namespace
