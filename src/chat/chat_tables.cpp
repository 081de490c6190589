/*
 * Keeps the chat's users, lines and bans as lists of ChatEntry and rebuilds the HTML fragments
 * when users or lines are added. active_ runs in step with users_: entry i of one belongs to entry
 * i of the other and holds a stamp of clock_, a counter raised by every add_user with a nickname.
 * make_room uses these stamps to find the least recently active visitor when the table is full.
 * reset puts the operator at index 0 of users_.
 */
#include "chat/chat_tables.h"

#include "chat/chat_pages.h"

#include <algorithm>

ChatTables::ChatTables() {
    reset(QString());
}

void ChatTables::reset(const QString& operatorName) {
    users_ = {ChatEntry{operatorName, QString::fromLatin1(kOperatorAddress)}};
    // clock_ is not reset, so stamps from a later run are always higher than those of an earlier
    // one.
    active_ = {clock_};
    lines_ = {ChatEntry{}};
    bans_ = {ChatEntry{}};
    userList_.clear();
    chatText_.clear();
}

bool ChatTables::user_exists(const QString& nickname) const {
    if (nickname.isEmpty()) return false;
    return std::any_of(users_.cbegin(), users_.cend(),
                       [&](const ChatEntry& e) { return e.nickname == nickname; });
}

QString ChatTables::get_user_address(const QString& nickname) const {
    for (const ChatEntry& e : users_)
        if (e.nickname == nickname) return e.value;
    return QString();
}

void ChatTables::add_user(const QString& nickname, const QString& address,
                          const QString& operatorName) {
    // A request without a nickname (the frames' reloads) would add an invisible entry each
    // time and let the table grow without end.
    if (!nickname.isEmpty()) {
        ++clock_;
        qsizetype found = -1;
        for (qsizetype i = 0; i < users_.size(); ++i)
            if (users_[i].nickname == nickname) {
                found = i;
                break;
            }
        if (found >= 0) {
            // A known nickname only has its stamp refreshed; the address stored at its first add
            // stays.
            active_[found] = clock_;
        } else {
            make_room(operatorName);
            users_.append(ChatEntry{nickname, address});
            active_.append(clock_);
        }
    }
    rebuild_user_list(operatorName);
}

int ChatTables::visitor_count(const QString& operatorName) const {
    int n = 0;
    for (const ChatEntry& e : users_)
        if (!e.nickname.isEmpty() && e.nickname != operatorName) ++n;
    return n;
}

void ChatTables::make_room(const QString& operatorName) {
    // Example: with 200 visitors the one with the smallest stamp is blanked, and the new one
    // appended after it keeps the count at 200.
    if (visitor_count(operatorName) >= kMaxUsers) {
        qsizetype oldest = -1;
        for (qsizetype i = 0; i < users_.size(); ++i) {
            const ChatEntry& e = users_[i];
            if (e.nickname.isEmpty() || e.nickname == operatorName) continue;
            if (oldest < 0 || active_[i] < active_[oldest]) oldest = i;
        }
        if (oldest >= 0) users_[oldest] = ChatEntry{};
    }
    // Blanked entries stay in place, until there are as many of them as users may be.
    if (users_.size() > 2 * kMaxUsers + 1) {
        // This starts once the table passes 401 entries. It walks backwards, so a removal never
        // shifts a row not yet checked, and it stops before index 0, the operator's row.
        for (qsizetype i = users_.size() - 1; i >= 1; --i)
            if (users_[i].nickname.isEmpty() && users_[i].value.isEmpty()) {
                users_.removeAt(i);
                active_.removeAt(i);
            }
    }
}

void ChatTables::remove_user(const QString& nickname, const QString& address,
                             const QString& operatorName) {
    if (nickname.isEmpty()) return;
    for (ChatEntry& e : users_) {
        // The name is checked first, so the operator's row is kept even when a visitor has the
        // same address.
        if (e.nickname == operatorName) continue;
        if (e.nickname == nickname || e.value == address) e = ChatEntry{};
    }
}

void ChatTables::add_line(const QString& nickname, const QString& text, int limit) {
    limit = std::max(limit, 0);
    lines_.append(ChatEntry{nickname, text});
    // Example: a limit of 2 keeps the last 3 lines; the empty line from reset counts until it is
    // pushed out.
    while (lines_.size() > limit + 1)
        lines_.removeFirst();
    rebuild_chat_text();
}

bool ChatTables::is_banned(const QString& nickname, const QString& address) const {
    return std::any_of(bans_.cbegin(), bans_.cend(), [&](const ChatEntry& e) {
        // Empty values never match, so the empty ban that reset puts in matches nobody.
        return (!e.value.isEmpty() && e.value == address) ||
               (!nickname.isEmpty() && e.nickname == nickname);
    });
}

void ChatTables::add_ban(const QString& nickname, const QString& address) {
    const ChatEntry ban{nickname, address};
    // The comparison uses both fields, so the same nickname with another address is stored as a
    // further ban.
    if (!bans_.contains(ban)) bans_.append(ban);
}

void ChatTables::rebuild_user_list(const QString& operatorName) {
    userList_.clear();
    for (const ChatEntry& e : std::as_const(users_)) {
        if (e.nickname.isEmpty()) continue;
        if (e.nickname == operatorName)
            userList_ +=
                QStringLiteral("<b>") + html_escape(e.nickname) + QStringLiteral("</b><br>");
        else
            userList_ += html_escape(e.nickname) + QStringLiteral("<br>");
    }
}

void ChatTables::rebuild_chat_text() {
    chatText_.clear();
    for (const ChatEntry& e : std::as_const(lines_)) {
        // Lines with empty text, such as the one from reset, are skipped; the nickname is escaped
        // and the text goes in as stored.
        if (e.value.isEmpty()) continue;
        chatText_ += QStringLiteral("<b>") + html_escape(e.nickname) + QStringLiteral(" :</b> ") +
                     e.value + QStringLiteral("<br>");
    }
}

QString chat_clean_text(const QString& text) {
    return QString(text).replace(u'<', u' ');
}

QString cut_nickname(const QString& nickname) {
    if (nickname.size() <= ChatTables::kMaxNicknameLength) return nickname;
    qsizetype end = ChatTables::kMaxNicknameLength;
    // If the last unit kept would be the first half of a surrogate pair, the cut moves back one,
    // so the result is 31 units long.
    if (nickname.at(end - 1).isHighSurrogate()) --end;
    return nickname.left(end);
}
