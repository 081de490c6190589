/*
 * Checks the pure helpers that turn raw chat request text into a page, with no server involved:
 * query parsing and URL decoding, cutting the path out of the request, splitting it into page name
 * and query, filling templates and escaping HTML. Most tests run a table of cases through one
 * function and stream the input with each failed expectation, so a failure names its case.
 */
#include "chat/chat_pages.h"
#include "core/funktionen.h"
#include "support/log_lines.h"

#include <gtest/gtest.h>

// Expected values are UTF-8 source text converted with fromUtf8, so the umlaut rows compare
// characters, not bytes; only the last NICKNAME counts, and parts without a value leave both
// fields empty.
TEST(ChatPagesTest, ParseQueryTakesNicknameAndTextCaseInsensitively) {
    struct Case {
        const char* query;
        const char* nickname;
        const char* text;
    };
    const Case cases[] = {
        {"NICKNAME=Anna", "Anna", ""},
        {"nickname=Anna", "Anna", ""}, // keys in any case, values keep theirs
        {"NickName=anna&SendText=Hallo", "anna", "Hallo"},
        {"NICKNAME=Anna&SENDTEXT=Hallo+Welt%21", "Anna", "Hallo Welt!"},
        {"SENDTEXT=%3Cb%3E&NICKNAME=Bo", "Bo", "<b>"},
        {"NICKNAME=Anna&NICKNAME=Bert", "Bert", ""}, // a later key wins
        {"NICKNAME=a=b", "a", ""},                   // the value ends at a second "="
        {"NICKNAME", "", ""},                        // a part without "=" is ignored
        {"NICKNAME=&SENDTEXT=", "", ""},             // empty values
        {"FOO=1&NICKNAME=Zoe&BAR", "Zoe", ""},       // other keys are ignored
        {"NICKNAME=J%C3%BCrgen", "Jürgen", ""},      // UTF-8 as browsers send it
        {"NICKNAME=%E4", "\xc3\xa4", ""},            // not UTF-8: one character per byte
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const ChatQuery q = parse_query(QString::fromUtf8(c.query));
        EXPECT_EQ(q.nickname, QString::fromUtf8(c.nickname)) << c.query;
        EXPECT_EQ(q.text, QString::fromUtf8(c.text)) << c.query;
    }
}

// Only a percent sign followed by two hex digits is decoded, in either letter case; a short escape
// such as "100%" or "%4", or one with non-hex digits, stays literal. A plus becomes a space, but
// "%2B" gives a real plus, and "%0D%0A" gives a line break.
TEST(ChatPagesTest, UrlDecodeOfChatTexts) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Hallo+Welt%21", "Hallo Welt!"},
        {"a%2Fb", "a/b"},
        {"%2f", "/"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz1", "%zz1"},
        {"%41%42", "AB"},
        {"++", "  "},
        {"%2B", "+"},
        {"%C3%A4%20x", "ä x"},
        {"a%0D%0Ab", "a\r\nb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(url_decode(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The path runs from after the first "/" up to the first "HTTP" behind it, so the space before
// "HTTP" stays: "GET / HTTP/1.1" gives a single space.
TEST(ChatPagesTest, RequestPathIsBetweenFirstSlashAndHttp) {
    struct Case {
        const char* request;
        const char* path;
    };
    const Case cases[] = {
        {"GET /CHAT.HTML?NICKNAME=Anna HTTP/1.1\r\nHost: x\r\n\r\n", "CHAT.HTML?NICKNAME=Anna "},
        {"GET / HTTP/1.1\r\n\r\n", " "},
        {"GET /Login.html HTTP/1.0\r\n\r\n", "Login.html "},
        {"GET x HTTP\r\n\r\n", "GET x "},              // no "/": from the start
        {"GET x HTTP/1.1\r\n\r\n", ""},                // the first "/" after "HTTP"
        {"GET /x\r\n\r\n", ""},                        // no "HTTP"
        {"HTTP GET /x", ""},                           // "HTTP" before the "/"
        {"GET /a/b?c=d/e HTTP/1.1\r\n", "a/b?c=d/e "}, // only the first "/" counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(request_path(QString::fromUtf8(c.request)), QString::fromUtf8(c.path))
            << c.request;
}

// The trailing space left by request_path is trimmed and the page name upper-cased, which is the
// form chat_page matches, exactly and in full.
TEST(ChatPagesTest, SplitRequestPathGivesPageNameAndQuery) {
    ChatRequest r = split_request_path(QStringLiteral("chat.html?nickname=Anna "));
    EXPECT_EQ(r.page, "CHAT.HTML");
    EXPECT_EQ(r.query.nickname, "Anna");
    EXPECT_EQ(chat_page(r.page), ChatPage::Chat);

    r = split_request_path(QStringLiteral(" links.html "));
    EXPECT_EQ(r.page, "LINKS.HTML");
    EXPECT_EQ(r.query.nickname, "");

    r = split_request_path(QStringLiteral("UNTEN.HTML? NICKNAME=Bo&SENDTEXT=hi "));
    EXPECT_EQ(r.page, "UNTEN.HTML");
    EXPECT_EQ(r.query.nickname, "Bo"); // the query is trimmed first
    EXPECT_EQ(r.query.text, "hi");

    EXPECT_EQ(chat_page("LOGIN.HTML"), ChatPage::Login);
    EXPECT_EQ(chat_page("RECHTS.HTML"), ChatPage::Rechts);
    EXPECT_EQ(chat_page("UNTEN.HTML"), ChatPage::Unten);
    EXPECT_EQ(chat_page("FAVICON.ICO"), ChatPage::Other);
    EXPECT_EQ(chat_page(""), ChatPage::Other);
    EXPECT_EQ(chat_page("LOGIN.HTM"), ChatPage::Other);
}

// Replacement is one pass over the template: were the entries applied one after another, the
// second would turn the %%Time%% inserted for %%NickName%% into 12:00.
TEST(ChatPagesTest, FillTemplateReplacesEveryPlaceholderOncePerPass) {
    const QList<Placeholder> values = {{"%%NickName%%", "%%Time%%"}, {"%%Time%%", "12:00"}};
    // A value that looks like a placeholder stays as it is.
    EXPECT_EQ(fill_template("<p>%%NickName%% %%Time%% %%NickName%%</p>", values),
              "<p>%%Time%% 12:00 %%Time%%</p>");
    EXPECT_EQ(fill_template("ohne", values), "ohne");
    EXPECT_EQ(fill_template("", values), "");
    EXPECT_EQ(fill_template("%%NickName", values), "%%NickName");
    // An empty key matches nothing, so no text is inserted between characters.
    EXPECT_EQ(fill_template("a", {{"", "x"}}), "a");
}

// All five markup characters are replaced, single and double quotes alike, while the text between
// them and non-ASCII letters are left as they are.
TEST(ChatPagesTest, HtmlEscapeMakesMarkupText) {
    EXPECT_EQ(html_escape("<img src=x onerror=alert(1)>"), "&lt;img src=x onerror=alert(1)&gt;");
    EXPECT_EQ(html_escape(R"(a&b "c" 'd')"), "a&amp;b &quot;c&quot; &#39;d&#39;");
    EXPECT_EQ(html_escape("Jürgen"), "Jürgen");
}
