#include "chat/chat_tables.h"

#include "chat/chat_pages.h"

#include <algorithm>

ChatTables::ChatTables() {
    reset(QString());
}

void ChatTables::reset(const QString& operatorName) {
    users_ = {ChatEntry{operatorName, QString::fromLatin1(kOperatorAddress)}};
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
    if (!nickname.isEmpty() && !user_exists(nickname)) users_.append(ChatEntry{nickname, address});
    rebuild_user_list(operatorName);
}

void ChatTables::remove_user(const QString& nickname, const QString& address,
                             const QString& operatorName) {
    if (nickname.isEmpty()) return;
    for (ChatEntry& e : users_) {
        if (e.nickname == operatorName) continue;
        if (e.nickname == nickname || e.value == address) e = ChatEntry{};
    }
}

void ChatTables::add_line(const QString& nickname, const QString& text, int limit) {
    limit = std::max(limit, 0);
    lines_.append(ChatEntry{nickname, text});
    while (lines_.size() > limit + 1)
        lines_.removeFirst();
    rebuild_chat_text();
}

bool ChatTables::is_banned(const QString& nickname, const QString& address) const {
    return std::any_of(bans_.cbegin(), bans_.cend(), [&](const ChatEntry& e) {
        return (!e.value.isEmpty() && e.value == address) ||
               (!nickname.isEmpty() && e.nickname == nickname);
    });
}

void ChatTables::add_ban(const QString& nickname, const QString& address) {
    bans_.append(ChatEntry{nickname, address});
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
        if (e.value.isEmpty()) continue;
        chatText_ += QStringLiteral("<b>") + html_escape(e.nickname) + QStringLiteral(" :</b> ") +
                     e.value + QStringLiteral("<br>");
    }
}

QString chat_clean_text(const QString& text) {
    return QString(text).replace(u'<', u' ');
}
