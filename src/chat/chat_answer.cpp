// The chat server's answers: which page a request gets and how it goes back.

#include "chat/chat_class.h"

#include "chat/chat_connection.h"
#include "chat/chat_debug.h"
#include "chat/chat_pages.h"
#include "core/funktionen.h"
#include "core/languages.h"

#include <QTcpSocket>

#include <algorithm>

namespace {
const QString kNickName = QStringLiteral("%%NickName%%");
constexpr int kFloodedCounter = 11; // above the unanswered requests a connection may have
} // namespace

QString Chat_Class::visitor_nickname(const QString& wanted, const QString& address) {
    QString nickname = cut_nickname(wanted);
    if (nickname.isEmpty()) return nickname;
    // The operator's name is the operator's alone, from whatever address (a browser on this
    // machine has the operator's address too); any other name is its first holder's.
    const bool operatorName =
        nickname.trimmed().compare(username_.get().trimmed(), Qt::CaseInsensitive) == 0;
    if (operatorName || (user_exists(nickname) && get_user_address(nickname) != address))
        nickname += QString::number(++renameCounter_);
    return nickname;
}

QString Chat_Class::page_for(const QString& path, const QString& address) {
    const ChatRequest request = split_request_path(path);
    QString nickname = cut_nickname(request.query.nickname);
    const QString& text = request.query.text;

    if (is_banned(nickname, address)) {
        log_status(QStringLiteral("Chat_Class"),
                   QStringLiteral("Anfrage von gesperrter User wird ignoriert: ") + nickname +
                       u'/' + address + u'/' + text);
        remove_user(nickname, address);
        return banned_page(languages().text(49));
    }

    QString page;
    const ChatPage kind = chat_page(request.page);
    switch (kind) {
    case ChatPage::Login:
        page = read_chat_template(kind);
        break;
    case ChatPage::Chat:
        nickname = visitor_nickname(nickname, address);
        add_user(nickname, address);
        page = fill_template(read_chat_template(kind), {{kNickName, html_escape(nickname)}});
        break;
    case ChatPage::Links:
        page = fill_template(read_chat_template(kind),
                             {{QStringLiteral("%%ChatText%%"), tables_.chat_text()}});
        break;
    case ChatPage::Rechts:
        page = fill_template(read_chat_template(kind),
                             {{QStringLiteral("%%UserNames%%"), tables_.user_list_text()}});
        break;
    case ChatPage::Unten:
        // A line goes out under the name its sender holds, never under another's.
        nickname = visitor_nickname(nickname, address);
        add_user(nickname, address);
        add_line(nickname, text, address);
        page = fill_template(read_chat_template(kind),
                             {{kNickName, html_escape(nickname)},
                              {QStringLiteral("%%Time%%"), html_escape(chat_date_time())}});
        break;
    case ChatPage::Other:
        break;
    }
    if (!user_exists(nickname)) add_user(nickname, address);
    return page;
}

void Chat_Class::Auswerten(const QString& path, int index) {
    if (ChatConnection* c = connection(index)) answer(c, path);
}

void Chat_Class::answer(ChatConnection* connection, const QString& path) {
    ChatConnection* c = connection;
    chat_debug(kName, QStringLiteral("Start Auswerten"));
    const QString address = c->address();
    const QString page = page_for(path, address);
    c->counter -= 1;
    if (c->socket()->state() == QAbstractSocket::ConnectedState)
        c->socket()->write(http_response(page));
    chat_debug(kName, QStringLiteral("Ende Auswerten"));
}

void Chat_Class::answer_oversize(ChatConnection* connection) {
    // An empty page, and the connection counts as flooding from now on: with flood
    // protection its address is banned at its next arrival.
    connection->counter = std::max(connection->counter, kFloodedCounter);
    if (connection->socket()->state() == QAbstractSocket::ConnectedState)
        connection->socket()->write(http_response(QString()));
}
