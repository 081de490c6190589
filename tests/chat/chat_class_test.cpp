#include "chat_fixture.h"
#include "core/authorization.h"

#include <QFile>

#include <gtest/gtest.h>

using chat_test::ChatFixture;

namespace {

const QString kSection = QStringLiteral("ChatServer_Class");
const QString kT49 = QStringLiteral("Sie wurden aus diesem Chat ausgeschlossen.");

class ChatClassTest : public ::testing::Test, public ChatFixture {
protected:
    QString stored(const QString& key) { return get_setting(kSection, key, QStringLiteral("-")); }
};

} // namespace

TEST_F(ChatClassTest, SettingsDefaultsAndSetters) {
    Chat_Class chat;
    chat.Init_ChatServer();
    EXPECT_TRUE(chat.ServerAktiv());
    EXPECT_EQ(chat.ServerPort(), 8079);
    EXPECT_EQ(chat.Username(), "Chat Admin");
    EXPECT_EQ(chat.ChatZeilen(), 11);
    EXPECT_FALSE(chat.FloodSchutz());
    EXPECT_EQ(stored("mvarServerPort"), "-"); // reading never writes

    chat.setServerAktiv(false);
    chat.setServerPort(9000);
    chat.setUsername("Operator");
    chat.setChatZeilen(20);
    chat.setFloodSchutz(true);
    EXPECT_EQ(stored("mvarServerAktiv"), "0");
    EXPECT_EQ(stored("mvarServerPort"), "9000");
    EXPECT_EQ(stored("mvarUsername"), "Operator");
    EXPECT_EQ(stored("mvarChatZeilen"), "20");
    EXPECT_EQ(stored("mvarFloodSchutz"), "1");
    EXPECT_TRUE(has_line(debug_log(), "ChatServer_Class", "Start Init_ChatServer"));
    EXPECT_TRUE(has_line(status_log(), "ChatServer_Class", "Initialisieren ChatServer Class ..."));
    EXPECT_TRUE(has_line(debug_log(), "ChatServer_Class", "Ende Init_ChatServer"));
}

TEST_F(ChatClassTest, StoredTextsAreReadByTheirRules) {
    struct Case {
        const char* aktiv;
        const char* port;
        const char* zeilen;
        bool aktivRead;
        int portRead;
        int zeilenRead;
        bool error;
    };
    const Case cases[] = {
        {"1", "8079", "11", true, 8079, 11, false},
        {"1.0", "8000.6", "4.4", true, 8001, 4, false}, // numbers rounded
        {"2", "81x", "7 Zeilen", false, 81, 7, false},  // a flag is on for 1 only
        {"ja", "8079", "11", false, 0, 0, true},        // not a number: loading ends
    };
    for (const Case& c : cases) {
        save_setting(kSection, "mvarServerAktiv", c.aktiv);
        save_setting(kSection, "mvarServerPort", c.port);
        save_setting(kSection, "mvarChatZeilen", c.zeilen);
        error_log().clear_entries();
        Chat_Class chat;
        chat.Init_ChatServer();
        EXPECT_EQ(chat.ServerAktiv(), c.aktivRead) << c.aktiv;
        EXPECT_EQ(chat.ServerPort(), c.portRead) << c.port;
        EXPECT_EQ(chat.ChatZeilen(), c.zeilenRead) << c.zeilen;
        EXPECT_EQ(!log_lines(error_log(), "ChatServer_Class / Init_ChatServer").isEmpty(), c.error)
            << c.aktiv;
        // Whatever was read, the listen socket is there.
        EXPECT_NE(chat.listen_socket(), nullptr);
    }
}

TEST_F(ChatClassTest, TakenPortFallsBackDownwardsWithoutStoringIt) {
    const int port = chat_test::free_port_pair();
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, quint16(port)));
    Chat_Class& chat = start(port);
    EXPECT_TRUE(chat.listening());
    EXPECT_EQ(chat.listen_socket()->serverPort(), port - 1);
    EXPECT_EQ(chat.ListenPort(), port - 1);
    EXPECT_EQ(chat.ServerPort(), port); // the configured port stays what it is
    EXPECT_EQ(stored("mvarServerPort"), QString::number(port));
    EXPECT_TRUE(
        has_line(status_log(), "ChatServer_Class",
                 QStringLiteral("Chat Server active...but must change port to %1").arg(port - 1)));
    EXPECT_EQ(log_lines(debug_log(), "ChatServer_Class").filter("Chat Server P1:").size(), 1);
    EXPECT_EQ(chat.get_Status().text, "OK");

    // A restart of the same server tries the configured port first again.
    chat.restart_server();
    EXPECT_EQ(chat.listen_socket()->serverPort(), port - 1);
    EXPECT_EQ(chat.ListenPort(), port - 1);

    // The next start tries the stored port again.
    taken.close();
    Chat_Class& again = start(port);
    EXPECT_EQ(again.listen_socket()->serverPort(), port);
    EXPECT_TRUE(has_line(status_log(), "ChatServer_Class", "Chat Server active...1"));
}

TEST_F(ChatClassTest, TenFailedPortsSwitchTheServerOffForThisRun) {
    // Ten neighbouring ports, all taken.
    std::vector<std::unique_ptr<QTcpServer>> taken;
    int top = 0;
    for (int attempt = 0; attempt < 20 && taken.size() < 10; ++attempt) {
        taken.clear();
        top = media_test::freePort();
        for (int p = top; p > top - 10 && p > 1024; --p) {
            auto s = std::make_unique<QTcpServer>();
            if (!s->listen(QHostAddress::LocalHost, quint16(p))) break;
            taken.push_back(std::move(s));
        }
    }
    ASSERT_EQ(taken.size(), 10u);
    Chat_Class& chat = start(top);
    EXPECT_FALSE(chat.listening());
    EXPECT_FALSE(chat.ServerAktiv());
    EXPECT_EQ(stored("mvarServerAktiv"), "-"); // switched off in memory only
    EXPECT_TRUE(has_line(
        status_log(), "ChatServer_Class",
        QStringLiteral("Chat Server deactivated, cause Chatport Problems. %1").arg(top - 9)));
    EXPECT_EQ(chat.get_Status().text, "NICHT AKTIV");

    // A port that cannot be one fails the same way, before any listen.
    debug_log().clear_entries();
    Chat_Class& invalid = start(70000);
    EXPECT_FALSE(invalid.listening());
    EXPECT_EQ(log_lines(debug_log(), "ChatServer_Class").filter("Chat Server P2:").size(), 10);
}

TEST_F(ChatClassTest, StatusTextsAndColours) {
    Chat_Class idle;
    EXPECT_EQ(idle.get_Status().text, "NICHT AKTIV"); // nothing read yet
    idle.Init_ChatServer();
    EXPECT_EQ(idle.get_Status().text, "ERROR"); // on, but not started
    EXPECT_EQ(idle.get_Status().colour, Chat_Class::kColourError);

    Chat_Class& chat = start();
    EXPECT_EQ(chat.get_Status().text, "OK");
    EXPECT_EQ(chat.get_Status().colour, 12648384u);
    chat.listen_socket()->close();
    EXPECT_EQ(chat.get_Status().text, "ERROR");
    EXPECT_EQ(chat.get_Status().colour, 12632319u);
    chat.setServerAktiv(false);
    chat.apply_settings();
    EXPECT_EQ(chat.get_Status().text, "NICHT AKTIV");
    EXPECT_EQ(chat.get_Status().colour, 16777215u);
    EXPECT_TRUE(has_line(status_log(), "ChatServer_Class", "Chat Server not active..."));
    EXPECT_FALSE(chat.listening());
}

TEST_F(ChatClassTest, PagesAreCaseInsensitiveAndSecondAddressesAreRenamed) {
    Chat_Class& chat = start();
    QString page = chat.page_for("chat.html?nickname=Anna ", "127.0.0.1");
    EXPECT_TRUE(page.contains("angemeldet als <b>Anna</b>")) << page.toStdString();
    EXPECT_TRUE(chat.user_exists("Anna"));

    page = chat.page_for("CHAT.HTML?NICKNAME=Anna ", "127.0.0.2");
    EXPECT_TRUE(page.contains("angemeldet als <b>Anna1</b>"));
    EXPECT_TRUE(page.contains(R"(value="Anna1")")); // what the input frame sends
    // The first browser keeps its name; the next other address gets the next number.
    EXPECT_TRUE(chat.page_for("CHAT.HTML?NICKNAME=Anna ", "127.0.0.1").contains("<b>Anna</b>"));
    EXPECT_TRUE(chat.page_for("CHAT.HTML?NICKNAME=Anna ", "127.0.0.3").contains("<b>Anna2</b>"));
    EXPECT_EQ(chat.rename_counter(), 2);
    EXPECT_EQ(chat.get_user_address("Anna1"), "127.0.0.2");

    // The counter lives as long as the program, across resets.
    chat.apply_settings();
    EXPECT_FALSE(chat.user_exists("Anna"));
    chat.page_for("CHAT.HTML?NICKNAME=Bo ", "127.0.0.1");
    EXPECT_TRUE(chat.page_for("CHAT.HTML?NICKNAME=Bo ", "127.0.0.4").contains("<b>Bo3</b>"));

    // The user frame lists them, the operator in bold.
    page = chat.page_for("RECHTS.HTML ", "127.0.0.1");
    EXPECT_TRUE(page.contains("<b>Chat Admin</b><br>Bo<br>Bo3<br>")) << page.toStdString();
}

TEST_F(ChatClassTest, LinesComeFromTheInputFrameAndShowInTheLineFrame) {
    Chat_Class& chat = start();
    chat.page_for("CHAT.HTML?NICKNAME=Anna ", "127.0.0.1");
    const QString unten =
        chat.page_for("UNTEN.HTML?NICKNAME=Anna&SENDTEXT=Hallo+Welt%21 ", "127.0.0.1");
    EXPECT_TRUE(unten.contains(R"(name="NICKNAME" value="Anna")"));
    EXPECT_FALSE(unten.contains("%%Time%%"));
    EXPECT_TRUE(has_line(status_log(), "Chat Text", "Anna (127.0.0.1) :  Hallo Welt!"));
    chat.page_for("UNTEN.HTML?NICKNAME=Anna&SENDTEXT=%3Cb%3Efett ", "127.0.0.1");
    chat.page_for("UNTEN.HTML?NICKNAME=Anna&SENDTEXT= ", "127.0.0.1"); // empty: no line

    const QString links = chat.page_for("LINKS.HTML ", "127.0.0.1");
    EXPECT_TRUE(links.contains("<b>Anna :</b> Hallo Welt!<br><b>Anna :</b>  b>fett<br></div>"))
        << links.toStdString();
    EXPECT_EQ(chat.get_lines().size(), 3);

    // The operator's line from the client window.
    chat.add_line(chat.Username(), "Guten Tag", "127.0.0.1");
    EXPECT_TRUE(
        chat.page_for("links.html", "127.0.0.9").contains("<b>Chat Admin :</b> Guten Tag<br>"));
}

TEST_F(ChatClassTest, NicknamesNeverBecomeMarkup) {
    Chat_Class& chat = start();
    const QString evil = "<img src=x onerror=alert(1)>";
    const QString query = "NICKNAME=%3Cimg+src%3Dx+onerror%3Dalert(1)%3E";
    const QString escaped = "&lt;img src=x onerror=alert(1)&gt;";
    const QString pages[] = {
        chat.page_for("CHAT.HTML?" + query + " ", "127.0.0.2"),
        chat.page_for("UNTEN.HTML?" + query + "&SENDTEXT=hi ", "127.0.0.2"),
        chat.page_for("LINKS.HTML ", "127.0.0.2"),
        chat.page_for("RECHTS.HTML ", "127.0.0.2"),
    };
    EXPECT_EQ(chat.get_user_address(evil), "127.0.0.2"); // stored as typed
    for (const QString& page : pages) {
        EXPECT_FALSE(page.contains("<img")) << page.toStdString();
        EXPECT_TRUE(page.contains(escaped)) << page.toStdString();
    }
    // A quote cannot leave the attribute it is put in.
    const QString quoted = chat.page_for("CHAT.HTML?NICKNAME=a%22+onfocus%3D%22x ", "127.0.0.3");
    EXPECT_TRUE(quoted.contains(R"(value="a&quot; onfocus=&quot;x")"));
}

TEST_F(ChatClassTest, VisitorsNeverWriteUnderAnothersNameOrTheOperators) {
    Chat_Class& chat = start();
    chat.page_for("CHAT.HTML?NICKNAME=Anna ", "127.0.0.2");
    struct Case {
        const char* path;
        const char* address;
        const char* shownAs; // the name the line appears under
    };
    const Case cases[] = {
        // Anna's own line keeps her name.
        {"UNTEN.HTML?NICKNAME=Anna&SENDTEXT=eins ", "127.0.0.2", "Anna"},
        // Another address writing as Anna gets a name of its own, as at login.
        {"UNTEN.HTML?NICKNAME=Anna&SENDTEXT=zwei ", "127.0.0.3", "Anna1"},
        // The operator's name is reserved, also in another case and from the operator's
        // own address (a browser on this machine, or a proxy in front of the chat).
        {"UNTEN.HTML?NICKNAME=Chat+Admin&SENDTEXT=drei ", "127.0.0.4", "Chat Admin2"},
        {"UNTEN.HTML?NICKNAME=chat+admin+&SENDTEXT=vier ", "127.0.0.1", "chat admin 3"},
        {"CHAT.HTML?NICKNAME=Chat+Admin ", "127.0.0.1", "Chat Admin4"},
    };
    for (const Case& c : cases) {
        const QString page = chat.page_for(c.path, c.address);
        EXPECT_TRUE(page.contains(QStringLiteral(R"(value="%1")").arg(c.shownAs)))
            << c.path << "\n"
            << page.toStdString();
    }
    const QList<ChatEntry> lines = chat.get_lines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[1], (ChatEntry{"Anna", "eins"}));
    EXPECT_EQ(lines[2], (ChatEntry{"Anna1", "zwei"}));
    EXPECT_EQ(lines[3], (ChatEntry{"Chat Admin2", "drei"}));
    EXPECT_EQ(lines[4], (ChatEntry{"chat admin 3", "vier"}));
    EXPECT_EQ(chat.get_user_address("Anna"), "127.0.0.2");
    EXPECT_EQ(chat.get_user_address("Anna1"), "127.0.0.3");
    // Only the operator's own lines are in bold under the operator's name.
    chat.add_line(chat.Username(), "Hallo", "127.0.0.1");
    const QString links = chat.page_for("LINKS.HTML ", "127.0.0.9");
    EXPECT_EQ(links.count("<b>Chat Admin :</b>"), 1) << links.toStdString();
}

TEST_F(ChatClassTest, NicknamesAreCutAndTheUserTableStaysBounded) {
    Chat_Class& chat = start();
    const QString longName = QString(40, u'x');
    chat.page_for("CHAT.HTML?NICKNAME=" + longName + " ", "127.0.0.2");
    EXPECT_TRUE(chat.user_exists(QString(Chat_Class::kMaxNicknameLength, u'x')));
    EXPECT_FALSE(chat.user_exists(longName));
    // A character outside the basic plane is not cut in half.
    const QString wide = QString(31, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + "b";
    EXPECT_EQ(cut_nickname(wide), QString(31, u'a'));

    // Far more visitors than the table holds: the longest idle ones leave first, the
    // operator never; a visitor who has just written stays.
    chat.page_for("CHAT.HTML?NICKNAME=Stamm ", "127.0.0.3");
    for (int i = 0; i < 3 * ChatTables::kMaxUsers; ++i) {
        chat.page_for(QStringLiteral("CHAT.HTML?NICKNAME=Gast%1 ").arg(i), "127.0.0.4");
        if (i % 50 == 0) chat.page_for("UNTEN.HTML?NICKNAME=Stamm&SENDTEXT=da ", "127.0.0.3");
    }
    int visitors = 0;
    for (const ChatEntry& e : chat.get_users())
        if (!e.nickname.isEmpty() && e.nickname != chat.Username()) ++visitors;
    EXPECT_EQ(visitors, ChatTables::kMaxUsers);
    EXPECT_LE(chat.get_users().size(), 2 * ChatTables::kMaxUsers + 2);
    EXPECT_TRUE(chat.user_exists(chat.Username()));
    EXPECT_TRUE(chat.user_exists("Stamm"));
    EXPECT_TRUE(chat.user_exists(QStringLiteral("Gast%1").arg(3 * ChatTables::kMaxUsers - 1)));
    EXPECT_FALSE(chat.user_exists("Gast0"));
    EXPECT_FALSE(chat.user_exists(QString(Chat_Class::kMaxNicknameLength, u'x')));
}

TEST_F(ChatClassTest, BannedUsersGetTheBanPageAndLeaveTheUserList) {
    Chat_Class& chat = start();
    chat.page_for("CHAT.HTML?NICKNAME=Anna ", "127.0.0.2");
    chat.page_for("CHAT.HTML?NICKNAME=Bert ", "127.0.0.3");
    chat.sperr_user_ip("Anna", chat.get_user_address("Anna"));
    EXPECT_TRUE(has_line(status_log(), "Chat_Class", "User gesperrt: Anna(127.0.0.2)"));
    EXPECT_FALSE(chat.user_exists("Anna"));

    const QString banned = "<html><body><b>" + kT49 + "</b></body></html>";
    EXPECT_EQ(chat.page_for("LINKS.HTML ", "127.0.0.2"), banned); // by address
    EXPECT_EQ(chat.page_for("UNTEN.HTML?NICKNAME=Anna&SENDTEXT=x ", "127.0.0.7"), banned);
    EXPECT_TRUE(has_line(status_log(), "Chat_Class",
                         "Anfrage von gesperrter User wird ignoriert: Anna/127.0.0.7/x"));
    EXPECT_EQ(chat.get_lines().size(), 1); // nothing was said
    // The user list follows at the next request that adds (or looks for) a user.
    chat.page_for("RECHTS.HTML ", "127.0.0.3");
    const QString users = chat.page_for("RECHTS.HTML ", "127.0.0.3");
    EXPECT_FALSE(users.contains("Anna")) << users.toStdString();
    EXPECT_TRUE(chat.user_exists("Bert"));

    // The operator cannot be banned.
    chat.sperr_user_ip("Chat Admin", "127.0.0.1");
    EXPECT_TRUE(has_line(error_log(), "ChatServer_Class",
                         "Der eigene Benutzername kann nicht gesperrt werden."));
    EXPECT_FALSE(chat.is_banned("Chat Admin", "127.0.0.5"));
    EXPECT_EQ(chat.get_banned().size(), 2);

    // A reset forgets the bans.
    chat.apply_settings();
    EXPECT_NE(chat.page_for("LINKS.HTML ", "127.0.0.2"), banned);
}

TEST_F(ChatClassTest, OtherPagesAndMissingTemplatesGiveEmptyPages) {
    Chat_Class& chat = start();
    EXPECT_EQ(chat.page_for("FAVICON.ICO ", "127.0.0.2"), "");
    EXPECT_EQ(chat.page_for("", "127.0.0.2"), "");
    EXPECT_TRUE(chat.page_for("Login.html ", "127.0.0.2").contains(R"(name="NICKNAME")"));
    // Frames without a nickname reload all the time: they add no users.
    for (int i = 0; i < 50; ++i)
        chat.page_for("LINKS.HTML ", "127.0.0.2");
    EXPECT_EQ(chat.get_users().size(), 1);

    QFile::remove(env.programDir() + "/Templates/Chat_Template_Login.html");
    EXPECT_EQ(chat.page_for("LOGIN.HTML ", "127.0.0.2"), "");
}

TEST_F(ChatClassTest, HeartbeatRestartsAClosedListenerAndLowersThePendingCounter) {
    Chat_Class& chat = start();
    chat.page_for("CHAT.HTML?NICKNAME=Anna ", "127.0.0.2");
    chat.heartbeat_watchdog(); // listening: nothing to do
    EXPECT_TRUE(chat.user_exists("Anna"));

    chat.listen_socket()->close();
    chat.heartbeat_watchdog();
    EXPECT_TRUE(has_line(status_log(), "Timer",
                         "Die Chatklasse ist nicht initialisiert und wird automatisch "
                         "zurückgesetzt."));
    EXPECT_TRUE(chat.listening());
    EXPECT_TRUE(chat.user_exists("Anna")); // the heartbeat's restart keeps the tables
    // The operator's apply_settings starts a fresh chat.
    chat.apply_settings();
    EXPECT_FALSE(chat.user_exists("Anna"));

    chat_test::Client client;
    ASSERT_TRUE(client.connectTo(port()));
    EXPECT_TRUE(client.page("LOGIN.HTML").contains("Chat betreten"));

    // Switched off, the watchdog leaves it off.
    chat.setServerAktiv(false);
    chat.apply_settings();
    status_log().clear_entries();
    chat.heartbeat_watchdog();
    EXPECT_FALSE(chat.listening());
    EXPECT_TRUE(log_lines(status_log(), "Timer").isEmpty());

    // The pending counter goes down by one per beat while it is above 1.
    EXPECT_EQ(chat.pending_counter(), 0);
    chat.heartbeat_pending();
    EXPECT_EQ(chat.pending_counter(), 0);
}

TEST_F(ChatClassTest, WindowsOpenOnlyWhenThePasswordCheckPasses) {
    Chat_Class chat;
    int opened = 0;
    set_authorization_check([](int protection) { return protection == 8; });
    chat.show_Chat_Server([&] { ++opened; });
    EXPECT_EQ(opened, 0);
    chat.show_Chat_Client([&] { ++opened; });
    EXPECT_EQ(opened, 1);
    set_authorization_check({});
    EXPECT_TRUE(has_line(status_log(), "ChatServer_Class", "Öffne Chat Server ..."));
    EXPECT_TRUE(has_line(status_log(), "ChatServer_Class", "Öffne Chat Client ..."));
}
