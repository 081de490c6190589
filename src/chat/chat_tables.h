#pragma once

#include <QList>
#include <QString>

// One row of the chat's tables: a nickname and, by table, the address (users, bans) or the
// text (lines).
struct ChatEntry {
    QString nickname;
    QString value;
    bool operator==(const ChatEntry&) const = default;
};

// The state of one chat run, in memory only: who is in the chat, the last lines and who
// is banned, with the HTML fragments the pages show. Nicknames are kept as the visitors
// typed them and escaped only where they go into a fragment. GUI thread only.
class ChatTables {
public:
    // The operator's fixed address in the user table.
    static constexpr const char* kOperatorAddress = "127.0.0.1";
    // Visitors in the user table at most (the operator comes on top); a new one makes the
    // one longest without a login or a line leave.
    static constexpr int kMaxUsers = 200;
    // Characters of a nickname (see cut_nickname).
    static constexpr int kMaxNicknameLength = 32;

    ChatTables();

    // A fresh run: the operator alone in the user table, one empty line and one empty ban,
    // both fragments empty.
    void reset(const QString& operatorName);

    // Whether an entry has exactly this nickname; never for an empty one.
    bool user_exists(const QString& nickname) const;
    // The address of the first entry with exactly this nickname, "" when none.
    QString get_user_address(const QString& nickname) const;
    // Appends the user unless the nickname is taken or empty, then rebuilds the user list
    // (the operator's name in bold). A taken nickname counts as active now. At kMaxUsers
    // visitors the least active one is blanked first; blanked entries are cleared out when
    // they pile up.
    void add_user(const QString& nickname, const QString& address, const QString& operatorName);
    // Blanks every entry with this nickname or this address, except the operator's;
    // nothing for an empty nickname. The user list follows at the next add_user.
    void remove_user(const QString& nickname, const QString& address, const QString& operatorName);
    // Appends a line (text already cleaned, see chat_clean_text) and keeps at most
    // limit + 1 lines, dropping the oldest; rebuilds the chat text. A negative limit
    // counts as 0.
    void add_line(const QString& nickname, const QString& text, int limit);
    // Whether a ban has this (non-empty) address or this (non-empty) nickname.
    bool is_banned(const QString& nickname, const QString& address) const;
    // Appends the ban unless the same one is there already.
    void add_ban(const QString& nickname, const QString& address);

    const QList<ChatEntry>& users() const { return users_; }
    const QList<ChatEntry>& lines() const { return lines_; }
    const QList<ChatEntry>& bans() const { return bans_; }
    // "<b>Chat Admin</b><br>Anna<br>…"
    const QString& user_list_text() const { return userList_; }
    // "<b>Anna :</b> Hallo Welt!<br>…"
    const QString& chat_text() const { return chatText_; }

private:
    void rebuild_user_list(const QString& operatorName);
    void rebuild_chat_text();
    int visitor_count(const QString& operatorName) const;
    void make_room(const QString& operatorName);

    QList<ChatEntry> users_;
    QList<quint64> active_; // per user entry: when it was last active (a running count)
    quint64 clock_ = 0;
    QList<ChatEntry> lines_;
    QList<ChatEntry> bans_;
    QString userList_;
    QString chatText_;
};

// A chat text as it is stored and shown: every "<" becomes a blank.
QString chat_clean_text(const QString& text);

// A nickname as the chat takes it: at most ChatTables::kMaxNicknameLength characters, the
// rest cut off (never in the middle of a character).
QString cut_nickname(const QString& nickname);
