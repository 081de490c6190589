// The chat server over real connections on loopback: clients of our own, some bound to
// 127.0.0.2 to come from another address.

#include "chat_fixture.h"

#include <gtest/gtest.h>

#include <deque>

using chat_test::ChatFixture;
using chat_test::Client;
using media_test::spin;
using media_test::waitFor;

namespace {

// The text of the page a banned address gets; the tests search bodies for it to tell a ban from an
// ordinary answer.
const QByteArray kT49 = "Sie wurden aus diesem Chat ausgeschlossen.";

class ChatSocketsTest : public ::testing::Test, public ChatFixture {
protected:
    // Connects a client and waits until the server has taken or refused it.
    bool connect_one(Client& client, int& accepted) {
        // The count is read before connecting, so a rise afterwards means the server took this
        // client; a refusal shows instead as the client losing its connection.
        const int before = server->send_socket_count();
        if (!client.connectTo(port())) return false;
        waitFor([&] { return server->send_socket_count() > before || !client.connected(); }, 3000);
        // After the wait, accepted holds the server's connection count, not a yes or no; true is
        // returned even for a refused client, and false only when no connection was made at all.
        accepted = server->send_socket_count();
        return true;
    }
};

} // namespace

TEST_F(ChatSocketsTest, LoginSendAndReadOnOneKeptConnection) {
    start();
    Client client;
    ASSERT_TRUE(client.connectTo(port()));
    auto login = client.get("Login.html");
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->body.contains(R"(name="NICKNAME")"));
    // The head is cut at each line feed, so every header but the last keeps its carriage return;
    // the order of the six lines is checked as the server writes it.
    const QList<QByteArray> head = login->head.split('\n');
    ASSERT_GE(head.size(), 6);
    EXPECT_EQ(head[0], "HTTP/1.1 200 OK\r");
    EXPECT_EQ(head[1], "Content-Length: " + QByteArray::number(login->body.size()) + "\r");
    EXPECT_EQ(head[2], "Connection: keep-alive\r");
    EXPECT_EQ(head[3], "Content-Type: Text/HTML\r");
    EXPECT_TRUE(head[4].startsWith("Last-Modified: "));
    EXPECT_EQ(head[5], "Server: Tavicam Tavi");

    // The nickname arrives percent-encoded as UTF-8 and comes back decoded in the user's page.
    EXPECT_TRUE(client.page("CHAT.HTML?NICKNAME=J%C3%BCrgen").contains("<b>Jürgen</b>"));
    client.page("UNTEN.HTML?NICKNAME=J%C3%BCrgen&SENDTEXT=Hallo+Welt%21");
    const auto links = client.get("LINKS.HTML");
    ASSERT_TRUE(links);
    // Content-Length counts bytes: the body of a page with umlauts is read whole.
    EXPECT_TRUE(links->body.contains("<b>Jürgen :</b> Hallo Welt!<br>"));
    EXPECT_TRUE(links->body.endsWith("</html>\n"));
    EXPECT_EQ(server->send_socket_count(), 1); // all on one connection
    EXPECT_EQ(server->socket_counter(1), 0);   // every request answered
    EXPECT_TRUE(has_line(status_log(), "Tavi_MDI", "Neuer Chat-Connect: 127.0.0.1"));
}

TEST_F(ChatSocketsTest, RequestsInPiecesAndInOneGo) {
    start();
    Client client;
    ASSERT_TRUE(client.connectTo(port()));
    // One request in three pieces gets one answer.
    client.send("GET /CHAT.HTML?NICK");
    // The pauses let each piece reach the server as its own read, so the request has to be put
    // together across reads before it is answered.
    spin(100);
    client.send("NAME=Anna HTTP/1.1\r\nHost: x\r\n");
    spin(100);
    client.send("\r\n");
    auto r = client.receive();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->body.contains("<b>Anna</b>"));
    // Two requests in one packet get two answers.
    client.send("GET /LINKS.HTML HTTP/1.1\r\n\r\nGET /RECHTS.HTML HTTP/1.1\r\n\r\n");
    // Both answers may arrive in one read; receive keeps what follows the first answer in the
    // client's buffer for the second call.
    auto first = client.receive();
    auto second = client.receive();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->body.contains(R"(id="zeilen")"));
    // The user frame lists Anna, logged in by the first request on this connection.
    EXPECT_TRUE(second->body.contains("Anna<br>"));
}

TEST_F(ChatSocketsTest, SecondAddressIsRenamedAndBannedUsersGetTheBanPage) {
    start();
    Client anna;
    Client other(QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(anna.connectTo(port()));
    ASSERT_TRUE(other.connectTo(port()));
    EXPECT_TRUE(anna.page("CHAT.HTML?NICKNAME=Anna").contains("<b>Anna</b>"));
    // The same nickname from a second address gets a number appended, and the user table keeps the
    // address it came from.
    EXPECT_TRUE(other.page("CHAT.HTML?NICKNAME=Anna").contains("<b>Anna1</b>"));
    EXPECT_EQ(server->get_user_address("Anna1"), "127.0.0.2");
    EXPECT_EQ(server->count_chat_connections("127.0.0.2"), 1);

    server->sperr_user_ip("Anna1", server->get_user_address("Anna1"));
    auto banned = other.get("LINKS.HTML");
    ASSERT_TRUE(banned);
    EXPECT_EQ(banned->body, "<html><body><b>" + kT49 + "</b></body></html>");
    EXPECT_FALSE(anna.page("LINKS.HTML").contains(kT49));
    // A new connection from that address is banned as well.
    Client again(QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(again.connectTo(port()));
    // The ban holds for the address, whatever nickname a new connection asks for.
    EXPECT_TRUE(again.page("CHAT.HTML?NICKNAME=Neu").contains(kT49));
}

TEST_F(ChatSocketsTest, FloodFromOneAddressIsRefusedAndBanned) {
    start(0, {{"mvarFloodSchutz", "1"}});
    ASSERT_TRUE(server->FloodSchutz());
    std::deque<Client> burst;
    int accepted = 0;
    for (int i = 0; i < 16; ++i) {
        burst.emplace_back(QStringLiteral("127.0.0.2"));
        ASSERT_TRUE(connect_one(burst.back(), accepted)) << i;
    }
    // The first eleven are taken (from the seventh on, each bans the address), the rest
    // are closed at once.
    EXPECT_EQ(accepted, 11);
    EXPECT_EQ(server->count_chat_connections("127.0.0.2"), 11);
    // Sixteen tried, eleven taken, so five were refused; the last is closed by the server while
    // the first, taken before the ban, stays connected but gets only the ban page.
    EXPECT_TRUE(waitFor([&] { return !burst.back().connected(); }, 3000));
    EXPECT_TRUE(burst.front().connected());
    EXPECT_TRUE(has_line(status_log(), "Tavi_MDI", "Chatflooder wird gesperrt : 127.0.0.2"));
    // Five lines, as many as the bans from the seventh to the eleventh connection.
    EXPECT_EQ(log_lines(status_log(), "Tavi_MDI").filter("Chatflooder").size(), 5);
    EXPECT_TRUE(server->is_banned("", "127.0.0.2"));
    EXPECT_TRUE(burst.front().page("LINKS.HTML").contains(kT49));

    // Each refusal left the pending counter raised: while it is above 5 everybody is
    // refused, until the heartbeat has brought it down.
    EXPECT_EQ(server->pending_counter(), 5);
    Client early;
    ASSERT_TRUE(connect_one(early, accepted));
    EXPECT_EQ(accepted, 11);
    EXPECT_EQ(server->pending_counter(), 6);
    // Ten beats take the counter from 6 down to 1; the accepted connection after them leaves it at
    // 0.
    for (int beat = 0; beat < 10; ++beat)
        server->heartbeat_pending();
    EXPECT_EQ(server->pending_counter(), 1); // never below 1
    Client later;
    ASSERT_TRUE(connect_one(later, accepted));
    EXPECT_EQ(accepted, 12);
    EXPECT_EQ(server->pending_counter(), 0);
    EXPECT_FALSE(later.page("LINKS.HTML").contains(kT49));
}

TEST_F(ChatSocketsTest, AfterAFloodFloodProtectionLetsEveryoneInAgainWithinTwoBeats) {
    start(0, {{"mvarFloodSchutz", "1"}});
    // Hundreds of refused connection requests from a flooder.
    std::deque<Client> flood;
    int accepted = 0;
    for (int i = 0; i < 200; ++i) {
        flood.emplace_back(QStringLiteral("127.0.0.2"));
        ASSERT_TRUE(connect_one(flood.back(), accepted)) << i;
        // Dropping the oldest client closes its socket, so at most twenty-one clients are held at
        // once however many connections the loop makes.
        if (flood.size() > 20) flood.pop_front();
    }
    // However many refusals came, the counter stays bounded, which is what lets two beats suffice
    // before a new address is taken.
    EXPECT_LE(server->pending_counter(), 6);
    server->heartbeat_pending();
    server->heartbeat_pending();
    Client later(QStringLiteral("127.0.0.3"));
    // The count is read first because some of the flood's clients are still held open.
    const int before = server->send_socket_count();
    ASSERT_TRUE(connect_one(later, accepted));
    EXPECT_EQ(accepted, before + 1);
    EXPECT_FALSE(later.page("LOGIN.HTML").contains(kT49));
}

TEST_F(ChatSocketsTest, WithoutFloodProtectionAnAddressMayHoldManyConnections) {
    start();
    std::deque<Client> many;
    int accepted = 0;
    for (int i = 0; i < 15; ++i) {
        many.emplace_back(QStringLiteral("127.0.0.2"));
        ASSERT_TRUE(connect_one(many.back(), accepted));
    }
    // Fifteen from one address are all taken, more than the eleven flood protection lets in, and
    // none of them leads to a ban.
    EXPECT_EQ(accepted, 15);
    EXPECT_FALSE(server->is_banned("", "127.0.0.2"));
    EXPECT_TRUE(many.back().page("LOGIN.HTML").contains("Chat betreten"));
}

TEST_F(ChatSocketsTest, OversizeRequestsGetAnEmptyPageAndCountAsFlooding) {
    // The nickname alone is 9000 bytes, enough for the request to be handled as oversize.
    const QByteArray big = "GET /CHAT.HTML?NICKNAME=" + QByteArray(9000, 'x') + " HTTP/1.1\r\n\r\n";
    {
        start();
        Client client(QStringLiteral("127.0.0.2"));
        ASSERT_TRUE(client.connectTo(port()));
        client.send(big);
        auto r = client.receive();
        ASSERT_TRUE(r);
        // The oversize request is still answered, with an empty page, and the connection stays
        // usable.
        EXPECT_TRUE(r->head.contains("Content-Length: 0"));
        EXPECT_TRUE(r->body.isEmpty());
        EXPECT_EQ(server->get_users().size(), 1); // nothing of it was taken
        // Without flood protection the connection goes on.
        EXPECT_TRUE(client.page("LOGIN.HTML").contains("Chat betreten"));
    }
    {
        // Calling start again builds a new server on a free port; the first is destroyed when the
        // pointer is replaced.
        start(0, {{"mvarFloodSchutz", "1"}});
        Client client(QStringLiteral("127.0.0.2"));
        ASSERT_TRUE(client.connectTo(port()));
        client.send(big);
        ASSERT_TRUE(client.receive());
        // Its next request is not answered and bans the address.
        client.sendGet("LOGIN.HTML");
        // Half a second without an answer counts as no answer.
        EXPECT_FALSE(client.receive(500));
        EXPECT_TRUE(server->is_banned("", "127.0.0.2"));
        Client other(QStringLiteral("127.0.0.2"));
        ASSERT_TRUE(other.connectTo(port()));
        EXPECT_TRUE(other.page("LOGIN.HTML").contains(kT49));
        // A flooder's data is dropped: however much comes, nothing piles up.
        for (int i = 0; i < 20; ++i)
            client.send(QByteArray(64 * 1024, 'y'));
        spin(300);
        EXPECT_GE(server->socket_counter(1), 15);
    }
}

TEST_F(ChatSocketsTest, ClosedConnectionsGiveTheirSlotBack) {
    start();
    server->page_for("CHAT.HTML?NICKNAME=Anna ", "127.0.0.2");
    server->page_for("UNTEN.HTML?NICKNAME=Anna&SENDTEXT=Hallo ", "127.0.0.2");
    server->sperr_user_ip("Mallory", "127.0.0.66");
    // With no connection open the difference is 249; the full-server test brings it to -1 with 250
    // open, so each open connection moves it by one.
    EXPECT_EQ(Chat_Class::kMaxSendElements - server->send_socket_elements(), 249);
    // Browsers reloading the line and user frames: hundreds of short connections.
    for (int i = 0; i < 400; ++i) {
        Client client(QStringLiteral("127.0.0.%1").arg(2 + i % 5));
        ASSERT_TRUE(client.connectTo(port())) << i;
        ASSERT_TRUE(client.get(i % 2 ? "LINKS.HTML" : "RECHTS.HTML")) << i;
        client.socket().disconnectFromHost();
        // The watchdog runs eight times during the loop, at every fiftieth client; the log check
        // below shows none of these runs reset the class.
        if (i % 50 == 0) server->heartbeat_watchdog();
    }
    EXPECT_TRUE(waitFor([&] { return server->send_socket_count() == 0; }, 5000))
        << server->send_socket_count();
    EXPECT_EQ(Chat_Class::kMaxSendElements - server->send_socket_elements(), 249);
    EXPECT_EQ(server->count_chat_connections("127.0.0.2"), 0);
    EXPECT_FALSE(has_line(status_log(), "Timer",
                          "Die Chatklasse wird zur Wahrung der Stabilität automatisch "
                          "zurückgesetzt."));
    // Users, chat lines and the ban set up before the loop outlast the 400 connections.
    EXPECT_EQ(server->get_user_address("Anna"), "127.0.0.2");
    EXPECT_EQ(server->get_lines().last(), (ChatEntry{"Anna", "Hallo"}));
    EXPECT_TRUE(server->is_banned("Mallory", "127.0.0.66"));

    // The slots count open connections: two open, one gone.
    Client a, b, c;
    int accepted = 0;
    ASSERT_TRUE(connect_one(a, accepted));
    ASSERT_TRUE(connect_one(b, accepted));
    ASSERT_TRUE(connect_one(c, accepted));
    EXPECT_EQ(accepted, 3);
    // Closing the middle one of three shows that slots are freed by connection, not by position.
    b.socket().disconnectFromHost();
    EXPECT_TRUE(waitFor([&] { return server->send_socket_count() == 2; }, 3000));
    // The others answer on as before, their element numbers closed up.
    EXPECT_TRUE(c.page("LOGIN.HTML").contains("Chat betreten"));
    EXPECT_EQ(server->socket_counter(2), 0);
    // Client c moves from element 3 down to 2, and element 3 now gives -1.
    EXPECT_EQ(server->socket_counter(3), -1);
}

TEST_F(ChatSocketsTest, AnAddressHoldsAtMost32Connections) {
    start();
    std::deque<Client> many;
    int accepted = 0;
    // One more than the per-address limit; the extra one is closed at once.
    for (int i = 0; i < Chat_Class::kMaxConnectionsPerAddress + 1; ++i) {
        many.emplace_back(QStringLiteral("127.0.0.2"));
        ASSERT_TRUE(connect_one(many.back(), accepted)) << i;
    }
    EXPECT_EQ(server->count_chat_connections("127.0.0.2"), Chat_Class::kMaxConnectionsPerAddress);
    EXPECT_TRUE(waitFor([&] { return !many.back().connected(); }, 3000));
    EXPECT_TRUE(many.front().page("LOGIN.HTML").contains("Chat betreten"));
    // Another address is served; a slot given back is taken again.
    Client other(QStringLiteral("127.0.0.3"));
    ASSERT_TRUE(connect_one(other, accepted));
    EXPECT_EQ(server->count_chat_connections("127.0.0.3"), 1);
    many.front().socket().disconnectFromHost();
    EXPECT_TRUE(waitFor(
        [&] {
            return server->count_chat_connections("127.0.0.2") <
                   Chat_Class::kMaxConnectionsPerAddress;
        },
        3000));
    Client again(QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(connect_one(again, accepted));
    EXPECT_TRUE(again.page("LOGIN.HTML").contains("Chat betreten"));
    EXPECT_FALSE(server->is_banned("", "127.0.0.2")); // refused, not banned
}

TEST_F(ChatSocketsTest, AFullServerIsResetButKeepsUsersLinesAndBans) {
    start();
    server->page_for("CHAT.HTML?NICKNAME=Anna ", "127.0.0.2");
    server->page_for("UNTEN.HTML?NICKNAME=Anna&SENDTEXT=Hallo ", "127.0.0.2");
    server->sperr_user_ip("Mallory", "127.0.0.66");

    // Ten addresses fill every slot (25 open connections each); one more is refused.
    std::deque<Client> clients;
    int accepted = 0;
    // Sources cycle through ten addresses in 127.0.1.x, 25 connections each, so no address reaches
    // its own limit before the slots run out.
    for (int i = 0; i < 250; ++i) {
        clients.emplace_back(QStringLiteral("127.0.1.%1").arg(1 + i % 10));
        ASSERT_TRUE(connect_one(clients.back(), accepted)) << i;
    }
    EXPECT_EQ(accepted, 250);
    // At -1 every slot is taken.
    EXPECT_EQ(Chat_Class::kMaxSendElements - server->send_socket_elements(), -1);
    Client late(QStringLiteral("127.0.1.99"));
    ASSERT_TRUE(connect_one(late, accepted));
    EXPECT_EQ(accepted, 250);
    EXPECT_TRUE(waitFor([&] { return !late.connected(); }, 3000));

    // The watchdog finds the server full and resets the class: every connection is dropped and
    // listening goes on, while users, lines and bans are kept.
    server->heartbeat_watchdog();
    EXPECT_TRUE(has_line(status_log(), "Timer",
                         "Die Chatklasse wird zur Wahrung der Stabilität automatisch "
                         "zurückgesetzt."));
    EXPECT_EQ(server->send_socket_count(), 0);
    EXPECT_TRUE(server->listening());
    EXPECT_TRUE(waitFor([&] { return !clients.back().connected(); }, 3000));
    EXPECT_EQ(server->get_user_address("Anna"), "127.0.0.2");
    EXPECT_EQ(server->get_lines().last(), (ChatEntry{"Anna", "Hallo"}));
    // The ban is found by name alone and by address alone.
    EXPECT_TRUE(server->is_banned("Mallory", ""));
    EXPECT_TRUE(server->is_banned("", "127.0.0.66"));
    Client fresh;
    ASSERT_TRUE(fresh.connectTo(port()));
    EXPECT_TRUE(fresh.page("LINKS.HTML").contains("<b>Anna :</b> Hallo<br>"));
}

TEST_F(ChatSocketsTest, SwitchedOffServerAcceptsNothing) {
    // With the server switched off in the settings nothing listens on the port, so the connection
    // attempt fails within its one second.
    start(0, {{"mvarServerAktiv", "0"}});
    EXPECT_FALSE(server->listening());
    Client client;
    EXPECT_FALSE(client.connectTo(port(), 1000));
    EXPECT_EQ(server->send_socket_count(), 0);
}
