/*
 * Tests the conference page helpers. konferenz_page_name builds the output file name from a
 * template path and a webcam name. fill_konferenz_template replaces the %%…%% placeholders with
 * HTML-escaped values. is_stream_url decides which addresses may stand in the page as links. The
 * parameterised suite pins the naming rules case by case. The placeholder tests check single-pass,
 * case-sensitive replacement that leaves everything else unchanged, and the safety tests check
 * escaping and that a refused address gives way to kNoAddress.
 */
#include "conference/konferenz_page.h"
#include "support/log_lines.h"

#include <gtest/gtest.h>

namespace {

// One naming case: the template path, the webcam name and the page name expected from the two.
struct NameCase {
    const char* vorlage;
    const char* webcam;
    const char* expected;
};

class PageName : public ::testing::TestWithParam<NameCase> {};

// Both strings go through fromUtf8 and the result is compared exactly, so any difference in case,
// blank or extension fails the case.
TEST_P(PageName, FollowsTheTemplatesExtensionAndTheWebcamName) {
    const NameCase& c = GetParam();
    EXPECT_EQ(konferenz_page_name(QString::fromUtf8(c.vorlage), QString::fromUtf8(c.webcam)),
              QString::fromUtf8(c.expected));
}

// The name is "Konferenz_" plus the webcam name, then the template's extension. Blanks and slashes
// in both parts become underscores. For example, "seite.my page" with "HOF" gives
// "Konferenz_HOF.my_page". The extension comes from the last dot of the file name, never from a
// folder. If that dot is missing or stands at index 0 or 1, the fixed "Konferenz.html" is used and
// the webcam name is dropped: "a.html" falls back, "ab.html" does not.
INSTANTIATE_TEST_SUITE_P(
    Names, PageName,
    ::testing::Values(
        // The shipped template of the first webcam.
        NameCase{"/opt/tavi/Templates/Konferenz_Template.html", "WEBCAM 1",
                 "Konferenz_WEBCAM_1.html"},
        // Two webcams: two names in the same folder.
        NameCase{"/opt/tavi/Templates/Konferenz_Template.html", "WEBCAM 2",
                 "Konferenz_WEBCAM_2.html"},
        // The extension as it stands, blanks in it too.
        NameCase{"/srv/vorlagen/seite.PHP3", "HOF", "Konferenz_HOF.PHP3"},
        NameCase{"/srv/vorlagen/seite.my page", "HOF", "Konferenz_HOF.my_page"},
        NameCase{"/srv/a.b.c.htm", "CAM  X", "Konferenz_CAM__X.htm"},
        // No dot, or the dot among the first two characters.
        NameCase{"/srv/vorlagen/seite", "HOF", "Konferenz.html"},
        NameCase{"", "HOF", "Konferenz.html"}, NameCase{".html", "HOF", "Konferenz.html"},
        NameCase{"a.html", "HOF", "Konferenz.html"},
        NameCase{"ab.html", "HOF", "Konferenz_HOF.html"},
        // A dot in a folder's name is no extension: the page stays in its folder.
        NameCase{"/home/op/vorlagen.alt/seite", "HOF", "Konferenz.html"},
        NameCase{"/tmp/a./../../etc/seite", "HOF", "Konferenz.html"},
        // A name with a slash cannot reach into another folder.
        NameCase{"/srv/seite.html", "A/../B", "Konferenz_A_.._B.html"}));

// %%webcamname2%% is a placeholder of its own with the fixed text REMOTE, not %%webcamname%%
// followed by "2". An unknown name, a lone %% and an unclosed %%Adresse stay as written.
TEST(PagePlaceholders, EachIsReplacedWhereverItStands) {
    const QString tpl = "<title>%%webcamname%%</title>%%webcamname2%%|%%Adresse%%|%%Adresse2%%|"
                        "<a href=\"%%Adresse2%%\">%%webcamname%%</a>%%unknown%% %% %%Adresse";
    const QString page = fill_konferenz_template(
        tpl, {"WEBCAM 1", "http://192.168.7.20:8080", "http://10.0.0.9:8081"});
    EXPECT_EQ(page, "<title>WEBCAM 1</title>REMOTE|http://192.168.7.20:8080|http://10.0.0.9:8081|"
                    "<a href=\"http://10.0.0.9:8081\">WEBCAM 1</a>%%unknown%% %% %%Adresse");
}

TEST(PagePlaceholders, TheDefaultPartnerAddressStandsLiterally) {
    EXPECT_EQ(fill_konferenz_template("[%%Adresse2%%]", {"A", "", "http://?:?"}), "[http://?:?]");
}

// %%TonAn%% takes an optional fourth argument as its label. Without it the text is "Ton an"; a
// given text is escaped like the other values.
TEST(PagePlaceholders, TheSoundButtonsLabelIsTheLanguagesTextEscaped) {
    const KonferenzPageValues v{"A", "http://1.2.3.4:8080", "http://?:?"};
    EXPECT_EQ(fill_konferenz_template("<b>%%TonAn%%</b>", v), "<b>Ton an</b>");
    EXPECT_EQ(fill_konferenz_template("<b>%%TonAn%%</b>", v, "Sound <on>"),
              "<b>Sound &lt;on&gt;</b>");
}

TEST(PagePlaceholders, ValuesAreNotReadAgainAsPlaceholders) {
    // An address (or a name) holding a placeholder's text stays as it is.
    const QString page =
        fill_konferenz_template("%%webcamname%% %%Adresse%% %%Adresse2%%",
                                {"%%Adresse2%%", "http://a/%%Adresse2%%", "http://partner:1"});
    // Replacement is one pass over the template. Inserted text is never scanned again, so a name
    // reading "%%Adresse2%%" is not turned into the partner address.
    EXPECT_EQ(page, "%%Adresse2%% http://a/%%Adresse2%% http://partner:1");
}

// Upper- or lower-case variants of a placeholder are not matched. Non-ASCII text, CR LF, tabs and
// existing entities such as &amp; pass through as they are, and an empty template gives an empty
// page.
TEST(PagePlaceholders, CaseMattersAndTheTemplateIsOtherwiseUntouched) {
    const QString tpl = QString::fromUtf8("Ä %%WEBCAMNAME%% %%adresse%%\r\n&amp; <b>\t");
    EXPECT_EQ(fill_konferenz_template(tpl, {"X", "http://a:1", "http://b:2"}), tpl);
    EXPECT_EQ(fill_konferenz_template("", {"X", "http://a:1", "http://b:2"}), "");
}

// The escaping covers <, >, &, " and ', so one escaped value is valid both between tags and inside
// a double-quoted attribute.
TEST(PageSafety, NamesAreEscapedForTextAndAttributes) {
    const QString page = fill_konferenz_template(
        "<h1 title=\"%%webcamname%%\">%%webcamname%%</h1>",
        {"<script>alert('x')</script> & \"Q\"", "http://a:1", "http://b:2"});
    const QString escaped = "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;Q&quot;";
    EXPECT_EQ(page, "<h1 title=\"" + escaped + "\">" + escaped + "</h1>");
}

// An address that passes is_stream_url is still escaped. Quotes and angle brackets after a valid
// scheme become entities, so the href value cannot end early.
TEST(PageSafety, AnAddressCannotLeaveItsAttribute) {
    const QString page = fill_konferenz_template(
        "<a href=\"%%Adresse2%%\">", {"A", "", "http://x:1/\"onmouseover=\"alert(1)'<b>"});
    EXPECT_EQ(page, "<a href=\"http://x:1/&quot;onmouseover=&quot;alert(1)&#39;&lt;b&gt;\">");
}

// Accepted are http, https, mms and mmsh in any case, with something after "://". Refused are
// other schemes, a leading blank, an embedded blank or line break, nothing after the scheme, and a
// bare host:port.
TEST(PageSafety, OnlyPlainStreamAddressesBecomeLinks) {
    struct Case {
        const char* address;
        bool plain;
    };
    const Case cases[] = {
        {"http://192.168.7.20:8080", true},
        {"HTTP://Host:8080/", true},
        {"https://cam.example.org/live", true},
        {"mms://cam.example.org:8080", true},
        {"MMSH://cam.example.org:8080", true},
        {"http://?:?", true},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)//http://", false},
        {" http://a:1", false},
        {"http://a:1 onclick=x", false},
        {"http://a:1\nb", false},
        {"http://", false},
        {"data:text/html,<b>x</b>", false},
        {"file:///etc/passwd", false},
        {"vbscript:x", false},
        {"rtsp://a:1", false},
        {"192.168.7.20:8080", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const QString address = QString::fromUtf8(c.address);
        SCOPED_TRACE(c.address);
        EXPECT_EQ(is_stream_url(address), c.plain);
        const QString page = fill_konferenz_template("%%Adresse%%", {"A", address, ""});
        // A passing address appears escaped; a refused one is replaced whole by kNoAddress.
        EXPECT_EQ(page, c.plain ? html_escape(address) : QString(kNoAddress));
    }
}

} // namespace
