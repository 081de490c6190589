#include "chat/chat_tables.h"
#include "support/log_lines.h"

#include <gtest/gtest.h>

namespace {

const QString kOperator = QStringLiteral("Chat Admin");

class ChatTablesTest : public ::testing::Test {
protected:
    void SetUp() override { tables.reset(kOperator); }

    QStringList line_texts() const {
        QStringList out;
        for (const ChatEntry& e : tables.lines())
            out << e.value;
        return out;
    }

    ChatTables tables;
};

} // namespace

TEST_F(ChatTablesTest, ResetLeavesTheOperatorAndOneEmptyLineAndBan) {
    tables.add_user("Anna", "10.0.0.1", kOperator);
    tables.add_line("Anna", "x", 11);
    tables.add_ban("Bert", "10.0.0.2");
    tables.reset(kOperator);
    EXPECT_EQ(tables.users(), (QList<ChatEntry>{{kOperator, "127.0.0.1"}}));
    EXPECT_EQ(tables.lines(), QList<ChatEntry>{ChatEntry{}});
    EXPECT_EQ(tables.bans(), QList<ChatEntry>{ChatEntry{}});
    EXPECT_EQ(tables.user_list_text(), "");
    EXPECT_EQ(tables.chat_text(), "");
}

TEST_F(ChatTablesTest, LineBufferShowsElevenLinesThenAlwaysTheLastTwelve) {
    QStringList expected;
    for (int i = 1; i <= 30; ++i) {
        tables.add_line("Anna", QString::number(i), 11);
        expected << QString::number(i);
        const QStringList shown = expected.mid(std::max<qsizetype>(0, expected.size() - 12));
        QStringList stored = line_texts();
        if (i <= 11) {
            // The empty first entry is still there, the chat text skips it.
            ASSERT_EQ(stored.size(), i + 1) << i;
            EXPECT_EQ(stored.takeFirst(), "");
        } else {
            ASSERT_EQ(stored.size(), 12) << i;
        }
        EXPECT_EQ(stored, shown) << i;
    }
    EXPECT_TRUE(tables.chat_text().startsWith("<b>Anna :</b> 19<br>"));
    EXPECT_TRUE(tables.chat_text().endsWith("<b>Anna :</b> 30<br>"));
    EXPECT_EQ(tables.chat_text().count("<br>"), 12);
}

TEST_F(ChatTablesTest, LineLimitsAtTheEdges) {
    tables.add_line("A", "1", 0); // room for the newest line only
    tables.add_line("A", "2", 0);
    EXPECT_EQ(line_texts(), QStringList{"2"});
    tables.add_line("A", "3", -5); // a negative size counts as 0
    EXPECT_EQ(line_texts(), QStringList{"3"});
    tables.add_line("A", "4", 2);
    tables.add_line("A", "5", 2);
    tables.add_line("A", "6", 2);
    EXPECT_EQ(line_texts(), (QStringList{"4", "5", "6"}));
}

TEST_F(ChatTablesTest, ChatTextEscapesNicknamesAndKeepsCleanedTexts) {
    tables.add_line("<img src=x onerror=alert(1)>", chat_clean_text("<script>x</script>"), 11);
    EXPECT_EQ(tables.chat_text(),
              "<b>&lt;img src=x onerror=alert(1)&gt; :</b>  script>x /script><br>");
    EXPECT_EQ(chat_clean_text("<<a"), "  a");
}

TEST_F(ChatTablesTest, UsersAreUniqueByNicknameAndTheOperatorIsBold) {
    tables.add_user("Anna", "10.0.0.1", kOperator);
    tables.add_user("Anna", "10.0.0.9", kOperator); // taken: not added again
    tables.add_user("<i>x</i>", "10.0.0.3", kOperator);
    tables.add_user("", "10.0.0.4", kOperator); // no nickname: nothing to show or keep
    EXPECT_EQ(tables.users().size(), 3);
    EXPECT_EQ(tables.get_user_address("Anna"), "10.0.0.1");
    EXPECT_EQ(tables.get_user_address("anna"), ""); // exact comparison
    EXPECT_TRUE(tables.user_exists("Anna"));
    EXPECT_FALSE(tables.user_exists(""));
    EXPECT_EQ(tables.user_list_text(), "<b>Chat Admin</b><br>Anna<br>&lt;i&gt;x&lt;/i&gt;<br>");
}

TEST_F(ChatTablesTest, RemoveUserBlanksByNicknameOrAddressButNeverTheOperator) {
    tables.add_user("Anna", "10.0.0.1", kOperator);
    tables.add_user("Anna2", "10.0.0.1", kOperator);
    tables.add_user("Bert", "10.0.0.2", kOperator);
    tables.add_user("Cleo", "127.0.0.1", kOperator);

    tables.remove_user("", "10.0.0.1", kOperator); // no nickname: nothing happens
    EXPECT_TRUE(tables.user_exists("Anna"));

    tables.remove_user("Bert", "10.0.0.1", kOperator);
    EXPECT_FALSE(tables.user_exists("Anna"));
    EXPECT_FALSE(tables.user_exists("Anna2"));
    EXPECT_FALSE(tables.user_exists("Bert"));
    EXPECT_EQ(tables.users().size(), 5); // blanked in place

    tables.remove_user("Cleo", "127.0.0.1", kOperator); // shares the operator's address
    EXPECT_FALSE(tables.user_exists("Cleo"));
    EXPECT_TRUE(tables.user_exists(kOperator));
    tables.remove_user(kOperator, "", kOperator);
    EXPECT_TRUE(tables.user_exists(kOperator));
}

TEST_F(ChatTablesTest, BanRules) {
    EXPECT_FALSE(tables.is_banned("", "10.0.0.1"));
    EXPECT_FALSE(tables.is_banned("", "")); // the empty first entry bans nobody
    tables.add_ban("Anna", "10.0.0.1");
    tables.add_ban("", "10.0.0.5");
    tables.add_ban("Bert", "");
    struct Case {
        const char* nickname;
        const char* address;
        bool banned;
    };
    const Case cases[] = {
        {"Anna", "10.0.0.9", true},  // by nickname
        {"Zoe", "10.0.0.1", true},   // by address
        {"", "10.0.0.1", true},      // a frame without nickname from a banned address
        {"", "10.0.0.5", true},      // an address banned alone
        {"Bert", "10.0.0.7", true},  // a nickname banned alone
        {"anna", "10.0.0.9", false}, // exact comparison
        {"", "10.0.0.9", false},     // an empty nickname never matches one
        {"Zoe", "10.0.0.10", false}, // no prefix matching of addresses
    };
    for (const Case& c : cases)
        EXPECT_EQ(tables.is_banned(c.nickname, c.address), c.banned)
            << c.nickname << " / " << c.address;
    // A flooder banned again and again takes one entry, not one per connection.
    for (int i = 0; i < 1000; ++i)
        tables.add_ban("", "10.0.0.5");
    EXPECT_EQ(tables.bans().size(), 4);
}
