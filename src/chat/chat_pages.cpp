/*
 * Turns a raw request into a page name and its query, and builds answers from template files.
 * request_path cuts the path out of the request line, split_request_path splits it at "?" and
 * hands the query to parse_query, and chat_page maps the upper-cased name to a page.
 * read_chat_template loads that page's file and fill_template puts the values into it.
 */
#include "chat/chat_pages.h"

#include "core/funktionen.h"
#include "core/languages.h"
#include "platform/program_folder.h"

#include <QDateTime>
#include <QStringList>

ChatQuery parse_query(const QString& query) {
    ChatQuery out;
    const QStringList parts = query.split(u'&');
    for (const QString& part : parts) {
        const QStringList pair = part.split(u'=');
        if (pair.size() < 2) continue;
        const QString key = pair.at(0).toUpper();
        if (key == u"NICKNAME")
            out.nickname = url_decode(pair.at(1));
        else if (key == u"SENDTEXT")
            out.text = url_decode(pair.at(1));
    }
    return out;
}

QString request_path(const QString& request) {
    const qsizetype slash = request.indexOf(u'/');
    const qsizetype http = request.indexOf(QStringLiteral("HTTP"));
    // Example: "GET /A HTTP/1.1" gives slash 4 and http 7, so length 2 and the path "A "; an
    // "HTTP" before the first "/" makes length negative and gives "".
    const qsizetype length = http - slash - 1;
    if (http < 0 || length <= 0) return QString();
    return request.mid(slash + 1, length);
}

ChatRequest split_request_path(const QString& path) {
    ChatRequest out;
    const qsizetype q = path.indexOf(u'?');
    if (q < 0) {
        out.page = path.trimmed().toUpper();
        return out;
    }
    const QString query = path.mid(q + 1).trimmed();
    // A "?" with nothing after it leaves nickname and text empty.
    if (!query.isEmpty()) out.query = parse_query(query);
    out.page = path.left(q).trimmed().toUpper();
    return out;
}

ChatPage chat_page(const QString& pageName) {
    if (pageName == u"LOGIN.HTML") return ChatPage::Login;
    if (pageName == u"CHAT.HTML") return ChatPage::Chat;
    if (pageName == u"LINKS.HTML") return ChatPage::Links;
    if (pageName == u"RECHTS.HTML") return ChatPage::Rechts;
    if (pageName == u"UNTEN.HTML") return ChatPage::Unten;
    return ChatPage::Other;
}

QString chat_template_path(ChatPage page) {
    const char* name = nullptr;
    switch (page) {
    case ChatPage::Login:
        name = "Login";
        break;
    case ChatPage::Chat:
        name = "Chat";
        break;
    case ChatPage::Links:
        name = "Links";
        break;
    case ChatPage::Rechts:
        name = "Rechts";
        break;
    case ChatPage::Unten:
        name = "Unten";
        break;
    case ChatPage::Other:
        return QString();
    }
    return shipped_path(
        QStringLiteral("Templates/Chat_Template_%1.html").arg(QString::fromLatin1(name)));
}

QString read_chat_template(ChatPage page) {
    const QString path = chat_template_path(page);
    return path.isEmpty() ? QString() : read_text_file(path);
}

QString fill_template(const QString& text, const QList<Placeholder>& values) {
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype next = -1;
        const Placeholder* found = nullptr;
        for (const Placeholder& p : values) {
            // An empty name would match at the current position every round and never move "at"
            // forward.
            if (p.name.isEmpty()) continue;
            const qsizetype i = text.indexOf(p.name, at);
            // Each round takes the earliest placeholder from "at"; on a tie at one position the
            // one listed first wins, since only a strictly smaller index replaces it.
            if (i >= 0 && (next < 0 || i < next)) {
                next = i;
                found = &p;
            }
        }
        if (!found) break;
        out += QStringView(text).mid(at, next - at);
        out += found->value;
        // The search goes on after the name, so the value just inserted is never scanned. Example:
        // "A%%X%%B" with %%X%% = "Z" gives "AZB".
        at = next + found->name.size();
    }
    out += QStringView(text).mid(at);
    return out;
}

QString banned_page(const QString& text) {
    return QStringLiteral("<html><body><b>") + text + QStringLiteral("</b></body></html>");
}

QString chat_date_time() {
    return languages().date_time_text(QDateTime::currentDateTime());
}
