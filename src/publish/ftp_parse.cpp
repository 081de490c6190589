/*
 * Reads and writes FTP protocol texts without shared state: reply codes found in LF-ended lines,
 * PASV and PORT addresses, the PWD folder, the lines of a LIST, and the sizes of an upload's
 * pieces. UploadBlocks is built once per upload from the file's length and resume offset, then
 * next() is called until it returns 0, each result being the number of bytes the caller reads from
 * the file and sends.
 */
#include "publish/ftp_parse.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

namespace ftp_parse {

namespace {

bool starts_with_three_digits(const QByteArray& line) {
    if (line.size() < 3) return false;
    for (int i = 0; i < 3; ++i)
        if (line[i] < '0' || line[i] > '9') return false;
    return true;
}

QString without_trailing_cr(QString text) {
    if (text.endsWith(u'\r')) text.chop(1);
    return text;
}

} // namespace

Reply parse_reply(const QByteArray& text) {
    Reply reply;
    // Fewer than three bytes cannot hold a code, so the empty Reply (code 0, not continued) is
    // returned.
    if (text.size() < 3) return reply;
    int firstCode = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = text.indexOf('\n', from);
        // A final line still without its LF leaves code 0, so a reply that began with "-" lines
        // stays incomplete().
        if (end < 0) break; // a line still arriving counts once it is complete
        QByteArray line = text.mid(from, end - from);
        from = end + 1;
        if (line.endsWith('\r')) line.chop(1);
        // Lines without a leading code are text inside a multi-line reply and are skipped; so are
        // coded lines whose fourth character is neither "-" nor a blank.
        if (!starts_with_three_digits(line)) continue;
        const int code = line.left(3).toInt();
        // Three digits alone are treated as a final line.
        const char mark = line.size() > 3 ? line[3] : ' ';
        if (mark == '-') {
            if (!reply.continued) {
                reply.continued = true;
                firstCode = code;
            }
        } else if (mark == ' ') {
            // In "211-a\n200 x\n211 end\n" the "200 x" line belongs to the reply; only "211 end"
            // ends it, with code 211.
            if (reply.continued && code != firstCode) continue;
            reply.code = code;
            return reply;
        }
    }
    return reply;
}

QByteArray drop_first_line(const QByteArray& text) {
    const qsizetype end = text.indexOf('\n');
    return end < 0 ? QByteArray() : text.mid(end + 1);
}

std::optional<PassiveAddress> parse_pasv(const QString& reply) {
    static const QRegularExpression numbers(
        QStringLiteral("(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3})"));
    const QRegularExpressionMatch m = numbers.match(reply);
    if (!m.hasMatch()) return std::nullopt;
    int n[6];
    for (int i = 0; i < 6; ++i) {
        n[i] = m.captured(i + 1).toInt();
        // The pattern lets through up to three digits, so 256 to 999 are refused here; the port is
        // n[4]*256+n[5], so "19,136" gives 4864+136 = 5000.
        if (n[i] > 255) return std::nullopt;
    }
    PassiveAddress result;
    result.address = QStringLiteral("%1.%2.%3.%4").arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3]);
    result.port = quint16(n[4] * 256 + n[5]);
    return result;
}

QString port_argument(const QString& ipv4, quint16 port) {
    QString address = ipv4;
    address.replace(u'.', u',');
    // The port is split into its high and low byte as parse_pasv joins them: 5000 becomes
    // "19,136".
    return address + u',' + QString::number(port / 256) + u',' + QString::number(port % 256);
}

std::optional<QString> parse_pwd(const QString& reply) {
    const qsizetype first = reply.indexOf(u'"');
    if (first < 0) return std::nullopt;
    const qsizetype second = reply.indexOf(u'"', first + 1);
    if (second < 0) return std::nullopt;
    QString folder = reply.mid(first + 1, second - first - 1);
    folder.replace(u'\\', u'/');
    return folder;
}

QString masked_command(const QString& line) {
    static const QString pass = QStringLiteral("PASS ");
    if (!line.startsWith(pass)) return line;
    return pass + QString(line.size() - pass.size(), u'*');
}

QString decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Invalid UTF-8 anywhere sends the whole text through Latin-1, which maps each byte to one
    // character.
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

Listing parse_listing(const QString& text) {
    Listing listing;
    QStringList lines = text.split(u'\n');
    // The piece after the last LF is dropped whether it is empty or not; an empty text leaves no
    // lines at all.
    lines.removeLast(); // the piece after the last LF is no line
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.startsWith(u'd')) {
            const QStringList pieces = line.split(u' ');
            int filled = 0;
            qsizetype nameStart = -1;
            for (qsizetype p = 0; p < pieces.size(); ++p) {
                // Splitting at single blanks leaves empty pieces where blanks run together; only
                // filled pieces are counted, so the ninth field is found, and joining from it
                // keeps the name's inner blanks.
                if (!pieces.at(p).isEmpty() && ++filled == 9) {
                    nameStart = p;
                    break;
                }
            }
            if (nameStart < 0) continue;
            const QString name = without_trailing_cr(pieces.mid(nameStart).join(u' '));
            // Drops ".", "..", hidden folders and one-character names.
            if (name.startsWith(u'.') || name.size() < 2) continue;
            listing.directoryList += name;
            // The CR LF is left out only after a folder on the listing's last line.
            if (i != lines.size() - 1) listing.directoryList += QStringLiteral("\r\n");
        } else if (line.startsWith(u'-')) {
            if (i >= kFileTableSize) continue;
            // Runs of blanks (ls pads its columns) count as one, however long.
            QString collapsed = line;
            // Replacing until no double blank remains shrinks runs of any length to one blank, so
            // the fields can then be split at single blanks.
            while (collapsed.contains(QStringLiteral("  ")))
                collapsed.replace(QStringLiteral("  "), QStringLiteral(" "));
            const QStringList pieces = collapsed.split(u' ');
            if (pieces.size() < 9) continue;
            listing.files[size_t(i)] = {without_trailing_cr(pieces.at(8)), pieces.at(4)};
        }
    }
    return listing;
}

UploadBlocks::UploadBlocks(qint64 length, qint64 start) {
    qint64 rest = length;
    if (start > 0) {
        offset_ = start;
        // A start at or past the length leaves nothing to send.
        rest = qMax<qint64>(0, length - start);
    }
    // For length 10000 and start 0: two full blocks and a remainder of 1808, so next() yields
    // 4096, 4096, 1808, then 0.
    fullBlocks_ = rest / kBlockSize;
    remainder_ = rest % kBlockSize;
}

qint64 UploadBlocks::next() {
    if (!started_) {
        started_ = true;
        if (fullBlocks_ > 0) {
            nextBlock_ = 1;
            return kBlockSize;
        }
        // Without a full block the remainder is the only piece; an empty file gives 0 at once.
        return remainder_;
    }
    // After the first call nextBlock_ equals the number of full blocks handed out; once it reaches
    // fullBlocks_ the remainder follows once and nextBlock_ drops to 0, so every later call
    // returns 0.
    if (nextBlock_ > 0 && nextBlock_ < fullBlocks_) {
        ++nextBlock_;
        return kBlockSize;
    }
    if (nextBlock_ > 0 && nextBlock_ == fullBlocks_) {
        nextBlock_ = 0;
        return remainder_;
    }
    return 0;
}

} // namespace ftp_parse
