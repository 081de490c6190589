/*
 * Turns a viewer-page template into page text. fill_template walks the template once with a
 * regular expression, copying the text between placeholders and putting in escaped values from
 * PageValues; without a chat address it then cuts the chat block. cut_chat_block finds that block
 * by kChatStart and kChatEnd, which match the chat comment lines of script_block only after
 * %%STATUS%% has become kChatInactive, so those lines and the two constants must change together.
 * page_file_name and url_file_name give the page's name on disk and the offline video's name
 * inside a URL. Nothing keeps state beyond function-local statics.
 */
#include "publish/webclient_page.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace webpage {

namespace {

// Searched case-sensitively and without the reference block's three leading blanks, so an indented
// comment is found as well.
const QString kChatStart =
    QStringLiteral("<!-- Tavicam Tavi Chat START (%1) //-->").arg(QLatin1String(kChatInactive));
// Note the two blanks before the parenthesis, as in the reference block's ENDE line; a template
// that drops one is not cut.
const QString kChatEnd =
    QStringLiteral("<!-- Tavicam Tavi Chat ENDE  (%1) //-->").arg(QLatin1String(kChatInactive));

} // namespace

// Built once. The empty entries become blank lines once joined.
QString script_block() {
    static const QStringList lines = {
        QStringLiteral("<!-- Tavicam Tavi Script START (Kopieren und Einfuegen) //-->"),
        QString(),
        QStringLiteral(
            R"(<object id="%%webcamname%%" width="%%Breite%%" height="%%Hoehe%%" )"
            R"(classid="CLSID:22D6F312-B0F6-11D0-94AB-0080C74C7E95" )"
            R"(standby="Loading Microsoft(r) Windows(r) Media Player <\l> components..." )"
            R"(type="application/x-oleobject" )"
            R"(codebase="http://activex.microsoft.com/activex/controls/mplayer/en/nsmp2inf.cab)"
            R"(#Version=6,4,7,1112">)"),
        QStringLiteral(R"(<PARAM NAME="filename" VALUE="%%Adresse%%">)"),
        QStringLiteral(R"(<PARAM NAME="url" VALUE="%%Adresse%%">)"),
        QStringLiteral(R"(<PARAM NAME="autoStart" VALUE="true">)"),
        QStringLiteral(R"(<PARAM NAME="showControls" VALUE="%%Anzeige%%">)"),
        QStringLiteral(R"(<PARAM NAME="ShowStatusBar" value="true">)"),
        QStringLiteral(R"(<PARAM NAME="Autorewind" VALUE="true">)"),
        QStringLiteral(R"(<PARAM NAME="ShowDisplay" VALUE="false">)"),
        QStringLiteral(R"(<PARAM NAME="AutoStart" VALUE="true">)"),
        QStringLiteral(R"(<PARAM NAME="stretchToFit" VALUE="%%Stretch%%">)"),
        QStringLiteral(R"(<PARAM NAME="Playcount" VALUE="999">)"),
        QStringLiteral(
            R"(<EMBED SRC="%%Adresse%%" WIDTH="%%Breite%%" HEIGHT="%%Hoehe%%" )"
            R"(type="application/x-mplayer2" name="%%webcamname%%" Playcount=999 autostart=1 )"
            R"(showcontrols="%%Anzeige%%" showstatusbar=1 autorewind=1 showdisplay=0>)"),
        QStringLiteral("</EMBED>"),
        QStringLiteral("</object>"),
        QString(),
        QStringLiteral("</SCRIPT>"),
        QString(),
        QStringLiteral("   <!-- Tavicam Tavi Chat START (%%STATUS%%) //-->"),
        QStringLiteral("       <br><br>"),
        QStringLiteral(R"(       <IFrame src="%%ChatAdresse%%" frameborder=0 marginheight=0 )"
                       R"(marginwidth=0 SCROLLING=no width="70%" height="400">)"),
        QStringLiteral("   <!-- Tavicam Tavi Chat ENDE  (%%STATUS%%) //-->"),
        QString(),
        QStringLiteral("<!-- Tavicam Tavi Script ENDE  (Kopieren und Einfuegen) //-->"),
    };
    // No line break follows the last line.
    return lines.join(QStringLiteral("\r\n"));
}

QString page_file_name(const QString& vorlage, const QString& webcam) {
    // The extension is looked for in the file name only: a dot in a folder's name is none.
    const qsizetype dot = vorlage.lastIndexOf(u'.');
    const qsizetype slash = std::max(vorlage.lastIndexOf(u'/'), vorlage.lastIndexOf(u'\\'));
    // Falls back when there is no dot (-1), when the dot is at index 0 or 1 (".htm", "a.htm"), or
    // when the last dot lies in a folder name, as in "C:\web.d\page" where dot < slash.
    if (dot + 1 < 3 || dot < slash) return QStringLiteral("WebClient.html");
    QString name = QStringLiteral("WebClient_") + webcam + u'.' + vorlage.mid(dot + 1);
    // The whole name is scanned, extension included: "page.htm" with webcam "Cam 1" gives
    // "WebClient_Cam_1.htm", and a "/" in the webcam name cannot reach into another folder.
    for (QChar& c : name)
        if (c == u' ' || c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) c = u'_';
    return name;
}

// Example: "my cam#1.wmv" becomes "my%20cam%231.wmv"; letters, digits, "-._~" and the listed
// characters stay.
QString url_file_name(const QString& fileName) {
    // RFC 3986 path segment characters stay; everything else (blanks, "#", "?", "%",
    // non-ASCII) is percent-encoded.
    return QString::fromLatin1(QUrl::toPercentEncoding(fileName, "!$&'()*+,;=:@"));
}

// With the reference block the three kept characters are CR LF and one blank, and the two
// characters before ENDE are blanks, so "   <!-- START …//-->" is followed by a line starting "
// <!-- ENDE": the block's inner lines vanish and the indentation stays.
QString cut_chat_block(const QString& text) {
    const qsizetype start = text.indexOf(kChatStart);
    const qsizetype end = text.lastIndexOf(kChatEnd, -1, Qt::CaseInsensitive);
    if (start < 0 || end < 0) return text;
    // Clamped when the START comment ends the text.
    const qsizetype keepTo = std::min(start + kChatStart.size() + 3, text.size());
    const qsizetype resumeAt = std::max<qsizetype>(end - 2, 0);
    // ENDE starting inside the START comment, or before it, leaves the text unchanged. The max
    // below keeps a resume point inside the three kept characters from copying them twice.
    if (resumeAt < start + kChatStart.size()) return text;
    return text.left(keepTo) + text.mid(std::max(resumeAt, keepTo));
}

QString fill_template(const QString& text, const PageValues& v) {
    // One pass over the template: a value that holds a placeholder's name stays as it is.
    static const QRegularExpression placeholder(QStringLiteral(
        "%%(webcamname|Adresse|ChatAdresse|Breite|Hoehe|Anzeige|Stretch|STATUS|TonAn)%%"));
    // One flag decides %%ChatAdresse%%, %%STATUS%% and the cut at the end.
    const bool chat = !v.chatAddress.isEmpty();
    QString page;
    page.reserve(text.size() + 256);
    qsizetype from = 0;
    // Each match first copies the literal stretch between the previous match and this one, then
    // the value for the placeholder.
    for (QRegularExpressionMatchIterator it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        page += QStringView(text).mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        const QStringView name = m.capturedView(1);
        if (name == u"webcamname")
            page += html_escape(v.webcamName);
        else if (name == u"Adresse")
            page += v.address.isEmpty() ? m.captured()
                    : v.addressIsFile   ? html_escape(url_file_name(v.address))
                                        : html_escape(v.address);
        else if (name == u"ChatAdresse")
            page += chat ? html_escape(v.chatAddress) : m.captured();
        else if (name == u"Breite")
            page += QString::number(v.width);
        else if (name == u"Hoehe")
            page += QString::number(v.height);
        else if (name == u"Anzeige")
            page += QLatin1String(v.controls ? "1" : "0");
        else if (name == u"Stretch")
            page += QLatin1String(v.stretch ? "1" : "0");
        else if (name == u"TonAn")
            page += html_escape(v.soundOn.isEmpty() ? QString::fromLatin1(kSoundOn) : v.soundOn);
        else // STATUS
            page += QLatin1String(chat ? kChatActive : kChatInactive);
    }
    // The text after the last placeholder, or the whole template when it has none.
    page += QStringView(text).mid(from);
    return chat ? page : cut_chat_block(page);
}

} // namespace webpage
