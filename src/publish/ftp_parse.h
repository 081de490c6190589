#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The texts of the FTP protocol, read and written: reply codes, the PASV and PORT
// addresses, the PWD folder, the LIST lines, the upload's blocks. Pure functions.
namespace ftp_parse {

// A reply as far as it has arrived.
struct Reply {
    int code = 0;           // the code of the final line; 0 while there is none
    bool continued = false; // continuation lines ("123-") came before (or without) it
    // The reply is still arriving: continuation lines and no final line yet.
    bool incomplete() const { return continued && code == 0; }
};

// Splits text at CR LF. A line of three digits and "-" continues a reply, a line of three
// digits and a blank (or three digits alone) ends it with its code; in a reply that began
// with continuation lines only the final line with the first line's code ends it (lines of
// other text in between are part of the reply). The first complete reply counts; a text
// shorter than 3 characters has code 0.
Reply parse_reply(const QByteArray& text);

// The text without its first line (everything after the first CR LF; "" without one).
QByteArray drop_first_line(const QByteArray& text);

// The address and port of a 227 reply: the six numbers between "(" and ")".
struct PassiveAddress {
    QString address; // "192.168.1.5"
    quint16 port = 0;
};
std::optional<PassiveAddress> parse_pasv(const QString& reply);

// The argument of PORT: the address's numbers and the port's two bytes, joined by ",".
QString port_argument(const QString& ipv4, quint16 port);

// The folder of a 257 reply: the text between the first and the second double quote with
// "\" turned into "/"; nullopt without two quotes.
std::optional<QString> parse_pwd(const QString& reply);

// A command line as observers see it: the password of PASS as one "*" per character.
QString masked_command(const QString& line);

// A reply as text: UTF-8 when the bytes are UTF-8, else one character per byte.
QString decode(const QByteArray& bytes);

// A directory listing (LIST).
inline constexpr int kFileTableSize = 255;
struct FileEntry {
    QString name;
    QString size;
};
struct Listing {
    QString directoryList;                         // folder names, separated by CR LF
    std::array<FileEntry, kFileTableSize> files{}; // at the position of their line
};
// Lines beginning "d" are folders, named from the ninth field to the line's end (runs of
// blanks inside kept); names beginning "." and names shorter than 2 characters are left
// out. Lines beginning "-" are files: size from the fifth field, name from the ninth
// (its first word only), fields separated by runs of blanks. A trailing CR is taken off
// each name.
Listing parse_listing(const QString& text);

// The pieces an upload sends: blocks of 4096 bytes, then the remainder.
inline constexpr qint64 kBlockSize = 4096;
class UploadBlocks {
public:
    UploadBlocks() = default;
    // length: the file's length; start > 0 resumes at that offset.
    UploadBlocks(qint64 length, qint64 start);
    // The size of the next piece; 0 when everything has been handed out.
    qint64 next();
    qint64 offset() const { return offset_; } // where reading starts

private:
    qint64 offset_ = 0;
    qint64 fullBlocks_ = 0;
    qint64 remainder_ = 0;
    qint64 nextBlock_ = 0; // index of the next block; 0 when done
    bool started_ = false;
};

} // namespace ftp_parse
