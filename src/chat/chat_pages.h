#pragma once

#include "core/html_text.h"

#include <QList>
#include <QString>

// The chat server's side of HTTP: what a request asks for and the pages it is answered
// with. Pure functions; the templates are read from the program folder at every call.

// The nickname and the chat text a request carries.
struct ChatQuery {
    QString nickname;
    QString text;
};

// The query of a request ("NICKNAME=Anna&SENDTEXT=Hallo+Welt%21"): split at "&", each part
// at "="; the key (before the first "=") in upper case, the value (up to a second "=")
// URL-decoded. NICKNAME and SENDTEXT are taken, a later occurrence wins; other keys and
// parts without "=" are ignored.
ChatQuery parse_query(const QString& query);

// The path of a request as received: the text between its first "/" and its first "HTTP"
// ("GET /CHAT.HTML?NICKNAME=Anna HTTP/1.1" gives "CHAT.HTML?NICKNAME=Anna "); from the
// start when there is no "/", "" when there is no "HTTP" after it.
QString request_path(const QString& request);

// A request path taken apart: the page name (before "?", trimmed, upper case) and the
// query (after "?", trimmed). Without "?" the whole trimmed path is the page name.
struct ChatRequest {
    QString page;
    ChatQuery query;
};
ChatRequest split_request_path(const QString& path);

// The pages the server knows, by page name.
enum class ChatPage { Login, Chat, Links, Rechts, Unten, Other };
ChatPage chat_page(const QString& pageName);

// The template file of a page (program folder + "Templates/Chat_Template_<…>.html"), ""
// for ChatPage::Other.
QString chat_template_path(ChatPage page);
// The whole template, "" when it is missing or cannot be read.
QString read_chat_template(ChatPage page);

// A template with its placeholders ("%%NickName%%", …) replaced, in one pass: a value is
// never searched for placeholders itself.
struct Placeholder {
    QString name;
    QString value;
};
QString fill_template(const QString& text, const QList<Placeholder>& values);

// The page shown to a banned visitor around the given text.
QString banned_page(const QString& text);

// The current date and time in the system's general (short) format.
QString chat_date_time();
