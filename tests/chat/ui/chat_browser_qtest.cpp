// The chat in real browsers: headless Chromium (through chromedriver) logs in, writes and
// reads in the frames, a second browser comes from 127.0.0.2 through a relay, and the
// operator writes and bans from the chat client window.

#include "chat/chat_class.h"
#include "chat/ui/tavi_chat_client.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "support/chromium_driver.h"
#include "support/log_lines.h"
#include "support/loopback_relay.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"

#include <QFile>
#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// The WebDriver protocol sends this private-use code point as the Enter key, so typing it after a
// text submits the form field it was typed into.
const QString kEnter = QString(QChar(0xE007)); // the WebDriver's Enter key
// The German ban notice. The banned browser must come to show it in its line frame, and Anna's
// line frame must not.
const QString kT49 = QStringLiteral("Sie wurden aus diesem Chat ausgeschlossen.");

// A script that tells whether a frame's element holds a text (as HTML).
QString html_contains(const QString& selector, const QString& text) {
    // The text is escaped so it can sit inside the double-quoted JavaScript string below.
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash just added before each quote. Example: a"b\c becomes a\"b\\c.
    QString quoted = text;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    // The !!e guard makes the script return false, rather than fail on null, while the frame has
    // not yet loaded the element.
    return QStringLiteral("var e = document.querySelector('%1'); return !!e && "
                          "e.innerHTML.indexOf(\"%2\") >= 0;")
        .arg(selector, quoted);
}

} // namespace

class ChatBrowserTest : public QObject {
    Q_OBJECT

private slots:
    // Chromium is started once for all tests. When it cannot start, the test case is skipped,
    // unless TAVI_TEST_PEERS is "required"; then it fails and gives the driver's error.
    void initTestCase() {
        themed_frame() = ThemedFrame{100, 100, true};
        driver = std::make_unique<ChromiumDriver>();
        if (!driver->ok()) {
            if (qgetenv("TAVI_TEST_PEERS") == "required")
                QFAIL(qPrintable("test peer missing: " + driver->error()));
            QSKIP(qPrintable(driver->error()));
        }
    }
    void cleanupTestCase() { driver.reset(); }

    // Each test gets a fresh temporary folder with the German texts and the five chat templates
    // the frames are built from, along with scripted dialog answers and logs. The free port is
    // stored in the settings before the server is set up and applied, and the test then checks
    // that it listens.
    void init() {
        env = std::make_unique<TempEnv>();
        env->install_shipped("Lang", {"Deutsch.txt"});
        env->install_shipped("Templates", {"Chat_Template_Login.html", "Chat_Template_Chat.html",
                                           "Chat_Template_Links.html", "Chat_Template_Rechts.html",
                                           "Chat_Template_Unten.html"});
        languages().reset();
        languages().load_language();
        answers = std::make_unique<ScriptedDialogs>();
        set_dialogs(answers.get());
        start_logs_for_test();
        port = media_test::freePort();
        save_setting("ChatServer_Class", "mvarServerPort", QString::number(port));
        chat().setListenAddress(QHostAddress::LocalHost);
        chat().Init_ChatServer();
        chat().apply_settings();
        QVERIFY(chat().listening());
    }
    // All chat connections are closed before the temporary folder goes, since the server was set
    // up from the files in that folder.
    void cleanup() {
        chat().close_all();
        set_dialogs(nullptr);
        languages().reset();
        env.reset();
    }

    void loginWriteRenameOperatorAndBan() {
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);

        // Anna logs in and writes.
        auto anna = driver->open_browser();
        QVERIFY2(anna, qPrintable(driver->error()));
        login(*anna, base, "Anna");
        // The title carries the nickname the server gave, which is how the login is seen to have
        // worked.
        QVERIFY(anna->wait_until("return document.title.indexOf('Anna') >= 0;"));
        // The page is made of frames: #unten holds the input, #links the chat lines (#zeilen) and
        // #rechts the user names (#namen). enter_frame works from the top document, so top() comes
        // before each switch.
        QVERIFY(anna->enter_frame("#unten"));
        const QString input = anna->wait_for("#sendtext");
        QVERIFY(!input.isEmpty());
        QVERIFY(anna->type(input, "Hallo Welt!" + kEnter));
        QVERIFY(anna->top());
        QVERIFY(anna->enter_frame("#links"));
        // On failure, the frame's whole HTML is given, so what the server actually wrote can be
        // seen.
        QVERIFY2(anna->wait_until(html_contains("#zeilen", "<b>Anna :</b> Hallo Welt!")),
                 qPrintable(anna->script("return document.body.innerHTML;").toString()));
        QCOMPARE(chat().get_user_address("Anna"), QStringLiteral("127.0.0.1"));

        // A second browser from another address asks for the same name.
        LoopbackRelay relay(QStringLiteral("127.0.0.2"), port);
        QVERIFY(relay.port() > 0);
        auto other = driver->open_browser();
        QVERIFY(other);
        login(*other, QStringLiteral("http://127.0.0.1:%1/").arg(relay.port()), "Anna");
        // The name Anna is taken, so the server hands this browser Anna1, recorded with the
        // relay's address.
        QVERIFY(other->wait_until("return document.title.indexOf('Anna1') >= 0;"));
        QCOMPARE(chat().get_user_address("Anna1"), QStringLiteral("127.0.0.2"));
        QVERIFY(other->enter_frame("#unten"));
        // The input frame's NICKNAME field must carry the name the server gave, not the one typed.
        QVERIFY(other->wait_until(
            "return document.querySelector('input[name=NICKNAME]').value === 'Anna1';"));
        other->top();

        // The operator writes from the chat client window.
        TestWindowHost host;
        host.show();
        // The operator's window posts under the operator name "Chat Admin", which comes before the
        // other names and is bold in the user list.
        open_chat_client_window(host);
        auto* window = host.findChild<Tavi_Chat_Client*>();
        QVERIFY(window);
        window->chatTextBox()->setText("Willkommen im Chat!");
        QTest::mouseClick(window->sendButton(), Qt::LeftButton);
        QVERIFY(
            anna->wait_until(html_contains("#zeilen", "<b>Chat Admin :</b> Willkommen im Chat!")));
        anna->top();
        QVERIFY(anna->enter_frame("#rechts"));
        QVERIFY(
            anna->wait_until(html_contains("#namen", "<b>Chat Admin</b><br>Anna<br>Anna1<br>")));

        // Picture of the chat page for a look (TAVI_CHAT_SHOTS).
        const QString shots = qEnvironmentVariable("TAVI_CHAT_SHOTS");
        // A screenshot is written only when TAVI_CHAT_SHOTS names a folder; nothing checks it.
        if (!shots.isEmpty()) {
            anna->top();
            write_all(shots + "/chat_page.png", anna->screenshot());
        }

        // The operator bans Anna1: the next request of that browser gets the ban page.
        window->Timer1_Timer();
        QTreeWidget* users = window->userList();
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < users->topLevelItemCount(); ++i)
            if (users->topLevelItem(i)->text(0) == "Anna1") row = users->topLevelItem(i);
        QVERIFY(row);
        users->setCurrentItem(row);
        // setCurrentItem does not emit itemClicked, so the signal is sent by hand; the kick button
        // becomes usable only after it.
        emit users->itemClicked(row, 0);
        QVERIFY(window->kickButton()->isEnabled());
        // The queued "yes" answers the confirmation question that the kick button asks.
        answers->addAnswer("yes");
        QTest::mouseClick(window->kickButton(), Qt::LeftButton);
        // The ban holds both Anna1 and the relay's address 127.0.0.2.
        QVERIFY(chat().is_banned("Anna1", "127.0.0.2"));
        QVERIFY(other->enter_frame("#links"));
        QVERIFY(other->wait_until("return document.body.innerText.indexOf('" + kT49 + "') >= 0;"));
        // Anna goes on.
        anna->top();
        QVERIFY(anna->enter_frame("#links"));
        QVERIFY(anna->script("return document.body.innerText;").toString().indexOf(kT49) < 0);
    }

    void nicknameShowsAsText() {
        const QString evil = QStringLiteral("<img src=x onerror=alert(1)>");
        auto browser = driver->open_browser();
        QVERIFY(browser);
        login(*browser, QStringLiteral("http://127.0.0.1:%1/").arg(port), evil);
        // The literal '<img src=x' can be found in the header's textContent only if the nickname
        // was put in as text and not as markup.
        QVERIFY(browser->wait_until("return document.querySelector('header') !== null && "
                                    "document.querySelector('header').textContent.indexOf("
                                    "'<img src=x') >= 0;"));
        QVERIFY(browser->enter_frame("#unten"));
        const QString input = browser->wait_for("#sendtext");
        QVERIFY(!input.isEmpty());
        browser->type(input, "hi" + kEnter);
        browser->top();
        QVERIFY(browser->enter_frame("#links"));
        QVERIFY(browser->wait_until("return document.body.textContent.indexOf("
                                    "'<img src=x onerror=alert(1)> : hi') >= 0;"));
        // An image count of zero in each frame, and in the top document, shows that no img element
        // was made from the name.
        QCOMPARE(browser->script("return document.images.length;").toInt(-1), 0);
        browser->top();
        QVERIFY(browser->enter_frame("#rechts"));
        QVERIFY(
            browser->wait_until("return document.body.textContent.indexOf('<img src=x') >= 0;"));
        QCOMPARE(browser->script("return document.images.length;").toInt(-1), 0);
        browser->top();
        QCOMPARE(browser->script("return document.images.length;").toInt(-1), 0);
        // No alert text means the onerror handler never ran.
        QCOMPARE(browser->alert_text(), QString()); // no script ran
        // The server keeps the nickname as typed, so the escaping happens only when pages are
        // written.
        QCOMPARE(chat().get_user_address(evil), QStringLiteral("127.0.0.1"));
    }

private:
    // A failing QVERIFY here returns only from this helper, so the calling test goes on, though it
    // is already marked as failed.
    void login(ChromiumBrowser& browser, const QString& base, const QString& nickname) {
        QVERIFY(browser.go(base + "Login.html"));
        const QString field = browser.wait_for("#nickname");
        QVERIFY2(!field.isEmpty(), qPrintable(browser.last_error()));
        QVERIFY(browser.type(field, nickname));
        QVERIFY(browser.click(browser.find("button[type=submit]")));
    }

    std::unique_ptr<ChromiumDriver> driver;
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<ScriptedDialogs> answers;
    int port = 0;
};

QTEST_MAIN(ChatBrowserTest)
#include "chat_browser_qtest.moc"
