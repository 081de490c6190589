// The chat server and chat client windows against the program's chat server, listening
// on loopback.

#include "chat/chat_class.h"
#include "chat/ui/tavi_chat_client.h"
#include "chat/ui/tavi_chat_server.h"
#include "controls/ui/control_colours.h"
#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_box.h"
#include "core/authorization.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/mail.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "network/netzwerk.h"
#include "platform/desktop.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"

#include <QCheckBox>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// All chat server settings the tests read and write lie under this section.
const QString kSection = QStringLiteral("ChatServer_Class");

// A stand-in program that writes its arguments, one a line, to `out`.
QString recorder(const QString& folder, const QString& name, const QString& out) {
    const QString path = folder + u'/' + name;
    // The shell script writes each argument on its own line into the file out, so a test can read
    // back exactly what the program was started with. The path is single-quoted in the script.
    write_all(path, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n")
                        .arg(out)
                        .toUtf8());
    // The owner's execute bit is needed for the path to be run as a program.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A picture of a window for a look, when TAVI_CHAT_SHOTS names a folder (no check).
void shoot(QWidget* w, const QString& name) {
    // Without TAVI_CHAT_SHOTS nothing is grabbed; the result of save is not checked.
    const QString folder = qEnvironmentVariable("TAVI_CHAT_SHOTS");
    if (!folder.isEmpty()) w->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

// Gives the texts in column c of the top-level rows, in list order.
QStringList column(const QTreeWidget* list, int c) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

} // namespace

class ChatWindowsTest : public QObject {
    Q_OBJECT

private slots:
    // The listen address is set once; the server is set up again before each test.
    void initTestCase() {
        themed_frame() = ThemedFrame{100, 100, true};
        chat().setListenAddress(QHostAddress::LocalHost);
    }

    // English.txt is installed beside the German texts so that englishTexts can switch to the
    // second language. The port is stored before the server is set up, so the server starts on it.
    void init() {
        env = std::make_unique<TempEnv>();
        env->install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        env->install_shipped("Templates", {"Chat_Template_Links.html"});
        languages().reset();
        languages().load_language();
        answers = std::make_unique<ScriptedDialogs>();
        set_dialogs(answers.get());
        start_logs_for_test();
        port = media_test::freePort();
        save_setting(kSection, "mvarServerPort", QString::number(port));
        chat().Init_ChatServer();
        chat().apply_settings();
        QVERIFY(chat().listening());
    }
    // The mail program, shell opener and authorization check are reset, so the recorder scripts
    // from one test are not run by a later one.
    void cleanup() {
        chat().close_all();
        set_mail_program({});
        set_shell_opener({});
        set_authorization_check({});
        set_dialogs(nullptr);
        languages().reset();
        env.reset();
    }

    void serverWindowShowsTheServer() {
        Tavi_Chat_Server w;
        // Before init the window has its design size and the design text "Chat-Admin"; init
        // replaces the text with the stored name.
        QCOMPARE(w.size(), QSize(twips(5790 - 120), twips(5940 - 405)));
        QCOMPARE(w.usernameBox()->text(), QStringLiteral("Chat-Admin")); // design text
        w.init();
        QCOMPARE(w.windowTitle(), QStringLiteral("Chat Server"));
        QCOMPARE(w.titleBar().caption->text(), QStringLiteral("Chat Server"));
        QCOMPARE(w.statusField()->Text(), QStringLiteral("OK"));
        // The status colour is compared through vb_colour, the same conversion the window applies
        // to Chat_Class::kColourOk.
        QCOMPARE(w.statusField()->ForeColor(), vb_colour(Chat_Class::kColourOk));
        QCOMPARE(w.usernameBox()->text(), QStringLiteral("Chat Admin"));
        QCOMPARE(w.portBox()->text(), QString::number(port));
        QCOMPARE(w.zeilenbufferBox()->text(), QStringLiteral("11"));
        QVERIFY(w.option(0)->isChecked());
        QVERIFY(!w.floodBox()->isChecked());
        QVERIFY(!w.applyButton()->isEnabled());
        // Loading writes this line to the status log, which shows init went through the loading
        // step.
        QVERIFY(has_line(status_log(), "Tavi", "lade Chatserverkonfiguration..."));

        // Any change enables "Übernehmen".
        w.zeilenbufferBox()->setText("20");
        QVERIFY(w.applyButton()->isEnabled());
        w.laden();
        QVERIFY(!w.applyButton()->isEnabled());
        w.floodBox()->click();
        QVERIFY(w.applyButton()->isEnabled());
    }

    void savingStoresAndRestarts() {
        Tavi_Chat_Server w;
        w.init();
        chat().page_for("CHAT.HTML?NICKNAME=Anna ", "127.0.0.2");
        const int newPort = media_test::freePort();
        w.usernameBox()->setText("Betreiber");
        w.portBox()->setText(QString::number(newPort));
        // "5.6" is stored as "6", as the check below shows: the line count is rounded, not cut
        // off.
        w.zeilenbufferBox()->setText("5.6");
        w.floodBox()->click();
        QTest::mouseClick(w.applyButton(), Qt::LeftButton);

        QCOMPARE(get_setting(kSection, "mvarUsername", ""), QStringLiteral("Betreiber"));
        QCOMPARE(get_setting(kSection, "mvarServerPort", ""), QString::number(newPort));
        QCOMPARE(get_setting(kSection, "mvarChatZeilen", ""), QStringLiteral("6"));
        QCOMPARE(get_setting(kSection, "mvarFloodSchutz", ""), QStringLiteral("1"));
        QCOMPARE(get_setting(kSection, "mvarServerAktiv", ""), QStringLiteral("1"));
        QCOMPARE(chat().listen_socket()->serverPort(), quint16(newPort));
        // Saving restarts the server on the new port. The users are cleared, and only the new
        // operator name is listed.
        QVERIFY(!chat().user_exists("Anna")); // restarted
        QVERIFY(chat().user_exists("Betreiber"));
        QCOMPARE(w.zeilenbufferBox()->text(), QStringLiteral("6")); // loaded again
        QVERIFY(!w.applyButton()->isEnabled());

        // Switched off with OK: stored, the server stops, the window closes.
        TestWindowHost host;
        host.show();
        open_chat_server_window(host);
        auto* open = host.findChild<Tavi_Chat_Server*>();
        QVERIFY(open && child_window_visible(open));
        // The second option switches the server off. OK saves it, stops listening and hides the
        // window.
        open->option(1)->click();
        QTest::mouseClick(open->okButton(), Qt::LeftButton);
        QVERIFY(!child_window_visible(open));
        QCOMPARE(get_setting(kSection, "mvarServerAktiv", ""), QStringLiteral("0"));
        QVERIFY(!chat().listening());
        QVERIFY(has_line(debug_log(), "Chat Server", "Start Form_Unload"));
        open_chat_server_window(host);
        // Reopening the same window shows the stored off state.
        QCOMPARE(open->statusField()->Text(), QStringLiteral("NICHT AKTIV"));
        QVERIFY(open->option(1)->isChecked());
    }

    // Another program holds the configured port: the server listens on a lower one. The
    // window shows and stores the configured port, with the port in use beside it.
    void aFallbackPortIsShownBesideTheConfiguredOne() {
        // The test closes the server, takes the configured port with its own socket and starts the
        // server again. The server then listens on a lower port, which ListenPort reports.
        chat().close_all();
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, quint16(port)));
        chat().apply_settings();
        QVERIFY(chat().listening());
        const int inUse = chat().listen_socket()->serverPort();
        QVERIFY(inUse < port);
        QCOMPARE(chat().ListenPort(), inUse);

        Tavi_Chat_Server w;
        w.init();
        QCOMPARE(w.portBox()->text(), QString::number(port));
        QVERIFY(w.portInUseLabel()->isVisibleTo(&w));
        // Text 101 of the language file, filled in with the port in use, is shown beside the
        // configured port.
        QCOMPARE(w.portInUseLabel()->text(), language_text(101, inUse));
        QVERIFY(!w.applyButton()->isEnabled());
        // Saving unchanged (as OK does) keeps the configured port; the next start tries it.
        w.speichern();
        QCOMPARE(get_setting(kSection, "mvarServerPort", ""), QString::number(port));
        QCOMPARE(chat().ServerPort(), port);

        // Once the port is free again, a restart takes it and the window shows one port.
        other.close();
        // With the port free, speichern restarts the server on it. laden then hides the label,
        // since the configured port and the port in use are the same.
        w.speichern();
        w.laden();
        QCOMPARE(chat().listen_socket()->serverPort(), quint16(port));
        QCOMPARE(w.portBox()->text(), QString::number(port));
        QVERIFY(!w.portInUseLabel()->isVisibleTo(&w));
    }

    // The name is stored before the port is checked; after the refused port, nothing more is
    // stored. Flood protection stays unset, which the "-" default shows. The error log holds text
    // 100 with the bad input.
    void aPortThatIsNoNumberStopsAfterTheName() {
        Tavi_Chat_Server w;
        w.init();
        chat().page_for("CHAT.HTML?NICKNAME=Anna ", "127.0.0.2");
        w.usernameBox()->setText("Neu");
        w.portBox()->setText("80a");
        w.floodBox()->click();
        w.speichern();
        QCOMPARE(get_setting(kSection, "mvarUsername", ""), QStringLiteral("Neu"));
        QCOMPARE(get_setting(kSection, "mvarServerPort", ""), QString::number(port));
        QCOMPARE(get_setting(kSection, "mvarFloodSchutz", "-"), QStringLiteral("-"));
        QCOMPARE(log_lines(error_log(), "Chat Server / speichern"),
                 QStringList{language_text(100, QStringLiteral("80a"))});
        // A number that is no port is refused the same way.
        for (const char* text : {"0", "65536", "-8079"}) {
            w.portBox()->setText(text);
            w.speichern();
            QCOMPARE(get_setting(kSection, "mvarServerPort", ""), QString::number(port));
            QVERIFY(log_lines(error_log(), "Chat Server / speichern")
                        .contains(language_text(100, QString::fromLatin1(text))));
        }
        // Still running as before, with its users.
        QVERIFY(chat().listening());
        QCOMPARE(chat().listen_socket()->serverPort(), quint16(port));
        QVERIFY(chat().user_exists("Anna"));
    }

    void cancelKeepsTheSettings() {
        TestWindowHost host;
        host.show();
        open_chat_server_window(host);
        auto* w = host.findChild<Tavi_Chat_Server*>();
        QVERIFY(w);
        w->usernameBox()->setText("Niemand");
        QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
        QVERIFY(!child_window_visible(w));
        // The "-" default shows the name was never written.
        QCOMPARE(get_setting(kSection, "mvarUsername", "-"), QStringLiteral("-"));
        // Opening it again shows the stored state, not the abandoned edit.
        open_chat_server_window(host);
        // Opening the window again loads the stored name, so the edit left behind on cancel is
        // gone.
        QCOMPARE(w->usernameBox()->text(), QStringLiteral("Chat Admin"));
    }

    void clientWindowShowsStateAndLists() {
        // Anna joins, then an UNTEN.HTML request with SENDTEXT adds her line "Hallo", which the
        // text list must show.
        chat().page_for("CHAT.HTML?NICKNAME=Anna ", "127.0.0.2");
        chat().page_for("UNTEN.HTML?NICKNAME=Anna&SENDTEXT=Hallo ", "127.0.0.2");
        Tavi_Chat_Client w;
        QCOMPARE(w.size(), QSize(twips(8370 - 120), twips(6600 - 405)));
        w.init();
        QCOMPARE(w.windowTitle(), QStringLiteral("Chat Client"));
        QCOMPARE(w.statusPanel(1)->text(), QStringLiteral("Chatserver Status:"));
        QCOMPARE(w.statusPanel(2)->text(), QStringLiteral("OK"));
        QCOMPARE(w.statusPanel(3)->text(), QStringLiteral("freie Slots:"));
        // After the viewer connection opens and Bert joins, the free slot count falls by one, to
        // 248.
        QCOMPARE(w.statusPanel(4)->text(), QStringLiteral("249"));
        QCOMPARE(column(w.userList(), 0), (QStringList{"Chat Admin", "Anna"}));
        QCOMPARE(column(w.textList(), 0), QStringList{"Anna"});
        QCOMPARE(column(w.textList(), 1), QStringList{"Hallo"});
        QCOMPARE(w.textList()->headerItem()->text(0), QStringLiteral("User"));
        QCOMPARE(w.textList()->headerItem()->text(1), QStringLiteral("Text"));
        QVERIFY(!w.kickButton()->isEnabled());
        // With the send button as the default, Enter in the window sends.
        QVERIFY(w.sendButton()->isDefault());

        // The timer brings what happened meanwhile.
        QCOMPARE(w.timer()->interval(), 10000);
        QTcpSocket viewer;
        viewer.connectToHost(QHostAddress::LocalHost, quint16(port));
        // The test waits up to 3 seconds for the server to count the raw connection as a send
        // socket, before Bert joins.
        QVERIFY(media_test::waitFor([] { return chat().send_socket_count() == 1; }, 3000));
        chat().page_for("CHAT.HTML?NICKNAME=Bert ", "127.0.0.3");
        w.Timer1_Timer();
        QCOMPARE(w.statusPanel(4)->text(), QStringLiteral("248"));
        QCOMPARE(column(w.userList(), 0), (QStringList{"Chat Admin", "Anna", "Bert"}));
        shoot(&w, "chat_client");
        Tavi_Chat_Server server;
        server.init();
        shoot(&server, "chat_server");
    }

    void sendingAddsTheOperatorsLine() {
        TestWindowHost host;
        host.show();
        // The host is made active first, since the key presses below need the text box to have
        // focus.
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        open_chat_client_window(host);
        auto* w = host.findChild<Tavi_Chat_Client*>();
        QVERIFY(w);
        QVERIFY(w->timer()->isActive());
        w->chatTextBox()->setText("Guten <Tag>");
        QTest::mouseClick(w->sendButton(), Qt::LeftButton);
        QCOMPARE(w->chatTextBox()->text(), QString());
        QCOMPARE(column(w->textList(), 0), QStringList{"Chat Admin"});
        // The send cleans the text: each "<" becomes a space, so "Guten <Tag>" shows as "Guten
        // Tag>". The box is emptied after sending.
        QCOMPARE(column(w->textList(), 1), QStringList{"Guten  Tag>"});
        // The nickname shows whole ("Chat Admin", not "Chat Ad…"); the text takes the rest.
        QTreeWidget whole;
        whole.setFont(w->textList()->font());
        whole.setColumnCount(2);
        whole.setRootIsDecorated(w->textList()->rootIsDecorated());
        new QTreeWidgetItem(&whole, {QStringLiteral("Chat Admin"), QString()});
        whole.resizeColumnToContents(0);
        QVERIFY2(w->textList()->columnWidth(0) >= whole.columnWidth(0),
                 qPrintable(QStringLiteral("%1 < %2 (list %3)")
                                .arg(w->textList()->columnWidth(0))
                                .arg(whole.columnWidth(0))
                                .arg(w->textList()->width())));
        // The two columns together fill the list's width, less 900 twips.
        QCOMPARE(w->textList()->columnWidth(0) + w->textList()->columnWidth(1),
                 w->textList()->width() - twips(900));
        // The status log line also holds the sender's address, 127.0.0.1.
        QVERIFY(has_line(status_log(), "Chat Text", "Chat Admin (127.0.0.1) :  Guten  Tag>"));
        // Enter sends as well; an empty text sends nothing.
        w->chatTextBox()->setFocus();
        QTest::keyClicks(w->chatTextBox(), "Noch was");
        QTest::keyClick(w->chatTextBox(), Qt::Key_Return);
        QCOMPARE(column(w->textList(), 1), (QStringList{"Guten  Tag>", "Noch was"}));
        QTest::keyClick(w->chatTextBox(), Qt::Key_Return);
        // Three lines are counted: the empty entry a fresh line table starts with, plus the two
        // sent. The second Return, on an empty box, added nothing.
        QCOMPARE(chat().get_lines().size(), 3);
        // The line frame shows it with the operator's name in bold.
        QVERIFY(chat()
                    .page_for("LINKS.HTML ", "127.0.0.2")
                    .contains("<b>Chat Admin :</b> Noch was<br>"));

        // Closing unloads it: the timer stops.
        QTest::mouseClick(w->okButton(), Qt::LeftButton);
        QVERIFY(!child_window_visible(w));
        QVERIFY(!w->timer()->isActive());
        QVERIFY(has_line(debug_log(), "Chat Client", "Ende Form_Unload"));
    }

    void kickingAsksAndBans() {
        chat().page_for("CHAT.HTML?NICKNAME=Anna ", "127.0.0.2");
        Tavi_Chat_Client w;
        w.init();
        QTreeWidget* users = w.userList();
        QCOMPARE(users->topLevelItemCount(), 2);
        // setCurrentItem does not emit itemClicked, so the lambda sends the signal itself; the
        // kick button follows it.
        auto click = [&](int row) {
            QTreeWidgetItem* item = users->topLevelItem(row);
            users->setCurrentItem(item);
            emit users->itemClicked(item, 0);
        };
        // The operator's row, the first, cannot be kicked.
        click(0); // the operator
        QVERIFY(!w.kickButton()->isEnabled());
        click(1);
        QVERIFY(w.kickButton()->isEnabled());

        // A "no" answer means one question is asked and no ban is made; is_banned with an empty
        // nickname checks the address alone.
        answers->addAnswer("no");
        w.Kicken_Click();
        QCOMPARE(answers->asked().size(), 1);
        QCOMPARE(answers->asked()[0].text,
                 QStringLiteral("Soll der Benutzer Anna mit der Adresse 127.0.0.2 aus dem Chat "
                                "ausgeschlossen werden?"));
        QCOMPARE(answers->asked()[0].icon, MsgIcon::Question);
        QVERIFY(!chat().is_banned("", "127.0.0.2"));

        // A "yes" answer bans the nickname and the address and shows a confirming message. The
        // line frame for that address then shows the ban text.
        answers->addAnswer("yes");
        w.Kicken_Click();
        QVERIFY(chat().is_banned("Anna", "127.0.0.2"));
        QCOMPARE(answers->asked().last().text,
                 QStringLiteral("Der Benutzer Anna wurde aus dem Chat ausgeschlossen."));
        QVERIFY(chat().page_for("LINKS.HTML ", "127.0.0.2").contains("ausgeschlossen"));
    }

    void doubleClickShowsTheUser() {
        chat().page_for("CHAT.HTML?NICKNAME=Anna ", "127.0.0.2");
        Tavi_Chat_Client w;
        w.init();
        QTreeWidgetItem* item = w.userList()->topLevelItem(1);
        // A double-click shows the nickname and the address, split by CR LF, in one message.
        emit w.userList()->itemDoubleClicked(item, 0);
        QCOMPARE(answers->asked().size(), 1);
        QCOMPARE(answers->asked()[0].text, QStringLiteral("Benutzer: Anna\r\nAdresse: 127.0.0.2"));
    }

    void browserAndMailGetTheChatsAddress() {
        netzwerk().set_akt_IP("192.0.2.7");
        Tavi_Chat_Client w;
        w.init();
        const QString url = QStringLiteral("http://192.0.2.7:%1/Login.html").arg(port);
        QCOMPARE(Tavi_Chat_Client::chat_url(), url);

        const QString opened = env->root() + "/opened";
        // The shell opener is pointed at a recorder script. The test polls up to 5 seconds, so the
        // file may be written after the click returns.
        set_shell_opener(recorder(env->root(), "opener", opened));
        QTest::mouseClick(w.browserButton(), Qt::LeftButton);
        QVERIFY(media_test::waitFor([&] { return !read_all(opened).isEmpty(); }, 5000));
        QCOMPARE(QString::fromUtf8(read_all(opened)).trimmed(), url);

        const QString mailed = env->root() + "/mailed";
        // The mail program is handed the subject and a body that holds the URL and the server
        // status, with CR LF line breaks.
        set_mail_program(recorder(env->root(), "mailer", mailed));
        QTest::mouseClick(w.emailButton(), Qt::LeftButton);
        const QString args = QString::fromUtf8(read_all(mailed));
        QVERIFY(args.contains("Tavicam Tavi Chat"));
        QVERIFY(args.contains("Anbei die URL zu meinem Chatserver. \r\n\r\n\r\nMein Tavi Chat: " +
                              url + "\r\n\r\nStatus: OK\r\n\r\n"));
    }

    void resizingFollowsTheWindow() {
        Tavi_Chat_Client w;
        w.init();
        w.show();
        const QRect okBefore = w.okButton()->geometry();
        const QRect textBefore = w.textList()->geometry();
        // Growing the window by 150 by 90 pixels moves the OK button down by 90 at the same x, and
        // grows the text list by the same amounts.
        w.resize(w.width() + 150, w.height() + 90);
        QCOMPARE(w.okButton()->y(), okBefore.y() + 90);
        QCOMPARE(w.okButton()->x(), okBefore.x());
        QCOMPARE(w.textList()->width(), textBefore.width() + 150);
        QCOMPARE(w.textList()->height(), textBefore.height() + 90);
        // The user list starts 100 twips to the right of the text list; the kick button sits 65
        // twips to the right of the user list, within one pixel for rounding.
        QCOMPARE(w.userList()->x(), w.textList()->geometry().right() + 1 + twips(100));
        QVERIFY(qAbs(w.kickButton()->x() - (w.userList()->x() + twips(65))) <= 1);
        // 150 * 15 converts the 150 pixels of growth into twips, at the 15 twips per pixel this
        // expression assumes.
        QCOMPARE(w.imageLabel()->x(), twips(8370 + 150 * 15 - 800));
        // The text column takes the list's width less 1900 twips.
        QCOMPARE(w.textList()->columnWidth(1), w.textList()->width() - twips(1900));
    }

    void englishTexts() {
        // Index 1 is English, since the installed entries are ordered Deutsch, English.
        languages().switch_language(1); // the entries: Deutsch, English
        QCOMPARE(languages().current_language(), QStringLiteral("English"));
        TestWindowHost host;
        host.show();
        open_chat_server_window(host);
        auto* server = host.findChild<Tavi_Chat_Server*>();
        QVERIFY(server);
        QCOMPARE(server->floodBox()->text(), QStringLiteral("Enable flood protection"));
        QCOMPARE(server->statusField()->Caption(), QStringLiteral("Chat server status: "));
        open_chat_client_window(host);
        auto* client = host.findChild<Tavi_Chat_Client*>();
        QVERIFY(client);
        QCOMPARE(client->kickButton()->text(), QStringLiteral("Kick user"));
        QCOMPARE(client->statusPanel(3)->text(), QStringLiteral("free slots:"));
        QCOMPARE(client->textList()->headerItem()->text(1), QStringLiteral("Text"));
        // Pictures of both windows at their own size, for a look (not part of the check).
        Tavi_Chat_Server serverAlone;
        // Form_Load with no host sets the windows up alone, so the screenshots show them at their
        // own size.
        serverAlone.Form_Load(nullptr);
        serverAlone.init();
        shoot(&serverAlone, "chat_server_en");
        Tavi_Chat_Client clientAlone;
        clientAlone.Form_Load(nullptr);
        clientAlone.init();
        shoot(&clientAlone, "chat_client_en");
    }

private:
    // These are set up new in init and dropped in cleanup; port holds the configured port that
    // each test compares against.
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<ScriptedDialogs> answers;
    int port = 0;
};

QTEST_MAIN(ChatWindowsTest)
#include "chat_windows_qtest.moc"
