/*
 * Checks the page helpers directly with fixed inputs: the layout of the reference script block,
 * how fill_template replaces placeholders with escaped values and switches the chat part, how
 * page_file_name forms a page name, the two escaping helpers, and how cut_chat_block trims the
 * chat lines. values() gives a common baseline that single cases change.
 */
#include "publish/webclient_page.h"
#include "support/log_lines.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace webpage;

namespace {

// The block's lines are joined with CRLF, so splitting on it yields exactly its 25 lines.
const QString kCrLf = QStringLiteral("\r\n");

PageValues values() {
    PageValues v;
    v.webcamName = QStringLiteral("WEBCAM 1");
    v.width = 320;
    v.height = 310;
    v.address = QStringLiteral("http://127.0.0.1:8081");
    return v;
}

} // namespace

TEST(WebPageBlock, ReferenceBlockLinesAndChatComments) {
    const QStringList lines = script_block().split(kCrLf);
    ASSERT_EQ(lines.size(), 25);
    EXPECT_EQ(lines[0], "<!-- Tavicam Tavi Script START (Kopieren und Einfuegen) //-->");
    EXPECT_EQ(lines[24], "<!-- Tavicam Tavi Script ENDE  (Kopieren und Einfuegen) //-->");
    EXPECT_TRUE(lines[2].startsWith(R"(<object id="%%webcamname%%" width="%%Breite%%" )"));
    EXPECT_TRUE(lines[2].endsWith(R"(#Version=6,4,7,1112">)"));
    EXPECT_EQ(lines[3], R"(<PARAM NAME="filename" VALUE="%%Adresse%%">)");
    EXPECT_EQ(lines[17], "</SCRIPT>");
    EXPECT_EQ(lines[19], "   <!-- Tavicam Tavi Chat START (%%STATUS%%) //-->");
    EXPECT_EQ(lines[22], "   <!-- Tavicam Tavi Chat ENDE  (%%STATUS%%) //-->");
    for (int empty : {1, 16, 18, 23})
        EXPECT_TRUE(lines[empty].isEmpty()) << empty;
}

// With no chat address, the two chat markers stay next to each other, each reading "Chat nicht
// aktiv", with no IFrame. Setting a chat address inserts the IFrame, turns the status into "Chat
// aktiv" and leaves no placeholder behind.
TEST(WebPageBlock, ChatOffKeepsBothCommentLinesOfTheReferenceLayout) {
    PageValues v = values();
    const QString page = fill_template(script_block(), v);
    EXPECT_FALSE(page.contains("IFrame"));
    EXPECT_FALSE(page.contains("<br><br>"));
    EXPECT_TRUE(page.contains("   <!-- Tavicam Tavi Chat START (Chat nicht aktiv) //-->\r\n"
                              "   <!-- Tavicam Tavi Chat ENDE  (Chat nicht aktiv) //-->\r\n\r\n"
                              "<!-- Tavicam Tavi Script ENDE"));

    v.chatAddress = QStringLiteral("http://127.0.0.1:8079/login.html");
    const QString withChat = fill_template(script_block(), v);
    EXPECT_TRUE(
        withChat.contains(R"(<IFrame src="http://127.0.0.1:8079/login.html" frameborder=0)"));
    EXPECT_TRUE(withChat.contains("<!-- Tavicam Tavi Chat START (Chat aktiv) //-->"));
    EXPECT_FALSE(withChat.contains("%%"));
}

// The page name is "WebClient_" plus the webcam name, with the template's extension taken only
// from its file name. Blanks, slashes, backslashes and tabs become underscores. For example,
// "WEBCAM 1" with ".html" gives "WebClient_WEBCAM_1.html". When no usable extension is found, the
// plain "WebClient.html" is used.
TEST(WebPageName, FromTemplateAndWebcam) {
    struct Case {
        const char* vorlage;
        const char* webcam;
        const char* page;
    };
    const Case cases[] = {
        {"/opt/tavi/Templates/WebClient_Template.html", "WEBCAM 1", "WebClient_WEBCAM_1.html"},
        {"/srv/vorlage.htm", "CAM A", "WebClient_CAM_A.htm"},
        {"/srv/vorlage", "CAM A", "WebClient.html"},              // no extension
        {"/home/u/.config/vorlage", "CAM A", "WebClient.html"},   // a dot in a folder only
        {"a.html", "CAM A", "WebClient.html"},                    // dot before position 3
        {"/srv/my page.php 4", "CAM", "WebClient_CAM.php_4"},     // blanks in the extension
        {"/srv/v.html", "../../ETC", "WebClient_.._.._ETC.html"}, // no way out of the folder
        {"/srv/v.html", "A\\B\tC", "WebClient_A_B_C.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page_file_name(c.vorlage, c.webcam), c.page) << c.vorlage << " " << c.webcam;
}

// html_escape changes & < > " and ' into entities. url_file_name percent-encodes blanks, # and ?,
// and encodes non-ASCII letters by their UTF-8 bytes, so ö becomes %C3%B6 and ß becomes %C3%9F.
TEST(WebPageText, EscapesForAttributesAndText) {
    EXPECT_EQ(html_escape(R"(A&B <C> "D" 'E')"), "A&amp;B &lt;C&gt; &quot;D&quot; &#39;E&#39;");
    EXPECT_EQ(html_escape("WEBCAM 1"), "WEBCAM 1");
    EXPECT_EQ(url_file_name("offline.wmv"), "offline.wmv");
    EXPECT_EQ(url_file_name("mein video#1?.wmv"), "mein%20video%231%3F.wmv");
    EXPECT_EQ(url_file_name(QString::fromUtf8("Größe.wmv")), "Gr%C3%B6%C3%9Fe.wmv");
}

// The lines between START and the last ENDE are dropped. In the third case, "   chat\r\n" shrinks
// to "\r\n " followed by the ENDE line's own two blanks. In the fourth case, "one", the first ENDE
// and "two" all go. Text without both markers in order comes back unchanged.
TEST(WebPageCut, ChatBlockEdges) {
    const QString start = QStringLiteral("<!-- Tavicam Tavi Chat START (Chat nicht aktiv) //-->");
    const QString end = QStringLiteral("<!-- Tavicam Tavi Chat ENDE  (Chat nicht aktiv) //-->");
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        // missing comments: unchanged
        {"a " + start + "\r\n x", "a " + start + "\r\n x"},
        {"x\r\n  " + end + "\r\ny", "x\r\n  " + end + "\r\ny"},
        // the ENDE comment is found without regard to case, its last occurrence
        {start + "\r\n   chat\r\n  " + end.toLower() + " tail",
         start + "\r\n " + "  " + end.toLower() + " tail"},
        {start + "\r\n   one\r\n  " + end + "\r\n two\r\n  " + end + "!",
         start + "\r\n " + "  " + end + "!"},
        // an ENDE comment before the START comment's end: unchanged, nothing doubled
        {end + "\r\n" + start + "\r\n", end + "\r\n" + start + "\r\n"},
        // START at the very end of the text
        {"  " + end + start, "  " + end + start},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cut_chat_block(c.text), c.expected) << c.text.toStdString();
}

// Replacement is a single pass: the name's own %%Adresse%% survives, escaped along with the rest.
// Unknown placeholders remain. controls false gives 0 and stretch true gives 1, and a missing chat
// address makes the status "Chat nicht aktiv".
TEST(WebPageFill, EveryPlaceholderOncePassAndEscaped) {
    PageValues v = values();
    v.webcamName = QStringLiteral(R"(CAM "1" <%%Adresse%%>)");
    v.controls = false;
    v.stretch = true;
    const QString page =
        fill_template(QStringLiteral("%%webcamname%%|%%Adresse%%|%%Breite%%x%%Hoehe%%|"
                                     "%%Anzeige%%|%%Stretch%%|%%unknown%%|%%STATUS%%"),
                      v);
    // A value holding a placeholder's name is not replaced again.
    EXPECT_EQ(page, "CAM &quot;1&quot; &lt;%%Adresse%%&gt;|http://127.0.0.1:8081|320x310|0|1|"
                    "%%unknown%%|Chat nicht aktiv");

    // A file address is percent-encoded as a file name, so the blank becomes %20.
    PageValues off = values();
    off.address = QStringLiteral("mein offline.wmv");
    off.addressIsFile = true;
    EXPECT_EQ(fill_template(R"(<a href="%%Adresse%%">)", off), R"(<a href="mein%20offline.wmv">)");

    // Empty address and chat address leave both of their placeholders untouched.
    PageValues none = values();
    none.address.clear(); // no address chosen
    EXPECT_EQ(fill_template("%%Adresse%% %%ChatAdresse%%", none), "%%Adresse%% %%ChatAdresse%%");

    // The sound button's label: the language's text, escaped, "Ton an" without one.
    PageValues sound = values();
    EXPECT_EQ(fill_template("<button>%%TonAn%%</button>", sound), "<button>Ton an</button>");
    sound.soundOn = QStringLiteral("Sound <on> & \"off\"");
    EXPECT_EQ(fill_template("<button title=\"%%TonAn%%\">", sound),
              "<button title=\"Sound &lt;on&gt; &amp; &quot;off&quot;\">");

    // Quotes and tags in the address are escaped like the name, so the value stays inside the src
    // attribute.
    PageValues hostile = values();
    hostile.address = QStringLiteral(R"(http://x"><script>alert(1)</script>:8081)");
    EXPECT_EQ(fill_template(R"(<embed src="%%Adresse%%">)", hostile),
              R"(<embed src="http://x&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;:8081">)");
}
