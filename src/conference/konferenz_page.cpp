/*
 * Builds the conference page's text and file name from a template. is_stream_url decides which
 * addresses may appear in the page, and page_address turns every other address into kNoAddress.
 * fill_konferenz_template copies the template once and splices in a value at each placeholder
 * match, so the inserted values are never scanned again.
 */
#include "conference/konferenz_page.h"

#include <QRegularExpression>

bool is_stream_url(const QString& text) {
    // Compiled once. The ^ and $ anchors make the whole string match, so an address with a blank
    // or a control character anywhere is rejected.
    static const QRegularExpression plain(
        QStringLiteral("^(?:https?|mmsh?)://[^\\s\\x{0}-\\x{1f}\\x{7f}]+$"),
        QRegularExpression::CaseInsensitiveOption);
    return plain.match(text).hasMatch();
}

QString page_address(const QString& address) {
    return is_stream_url(address) ? html_escape(address) : QString::fromLatin1(kNoAddress);
}

QString fill_konferenz_template(const QString& text, const KonferenzPageValues& values,
                                const QString& soundOn) {
    static const QRegularExpression placeholder(
        QStringLiteral("%%(webcamname2|webcamname|Adresse2|Adresse|TonAn)%%"));
    QString out;
    out.reserve(text.size());
    // Index of the first template character not yet copied to out.
    qsizetype done = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the literal text between the previous placeholder and this one.
        out += QStringView(text).mid(done, m.capturedStart() - done);
        const QStringView name = m.capturedView(1);
        if (name == u"webcamname")
            out += html_escape(values.webcamName);
        else if (name == u"webcamname2")
            out += QLatin1String(kRemoteName);
        else if (name == u"Adresse")
            out += page_address(values.ownAddress);
        else if (name == u"TonAn")
            out += html_escape(soundOn.isEmpty() ? QStringLiteral("Ton an") : soundOn);
        else
            out += page_address(values.partnerAddress);
        done = m.capturedEnd();
    }
    // Copies the tail after the last match, or the whole text when there was no match;
    // "a%%TonAn%%b" with an empty soundOn gives "aTon anb".
    out += QStringView(text).mid(done);
    return out;
}

QString konferenz_page_name(const QString& vorlage, const QString& webcamName) {
    const qsizetype dot = vorlage.lastIndexOf(QLatin1Char('.'));
    // lastIndexOf gives -1 when a separator is absent, so a path without one never counts as slash
    // > dot.
    const qsizetype slash =
        std::max(vorlage.lastIndexOf(QLatin1Char('/')), vorlage.lastIndexOf(QLatin1Char('\\')));
    if (dot < 2 || slash > dot) return QStringLiteral("Konferenz.html");
    QString name = QStringLiteral("Konferenz_") + webcamName + vorlage.mid(dot);
    static const QRegularExpression unsafe(QStringLiteral("[ /\\\\]"));
    // Runs over the whole name, including the webcam name and the extension: "C:\Web\page.htm" for
    // "Cam 2" gives "Konferenz_Cam_2.htm".
    name.replace(unsafe, QStringLiteral("_"));
    return name;
}
