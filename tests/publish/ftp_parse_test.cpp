/*
 * Checks the FTP client's pure helpers with no network. It covers reply parsing over buffered
 * control bytes, PASV and PORT argument conversion, PWD folders, password masking, reply decoding,
 * LIST parsing, upload block sizes, the mapping of replies and socket errors to error codes and
 * messages, and status texts. Each test feeds literal inputs and compares exact outputs, so the
 * cases also fix the edge behaviour: partial lines, LF-only line ends and out-of-range numbers.
 * The reply cases share one parameterised test. The listing tests share one sample listing, and
 * the file entries are indexed by its line positions.
 */
#include "publish/ftp_codes.h"
#include "publish/ftp_event_texts.h"
#include "publish/ftp_parse.h"

#include "support/log_lines.h"

#include <gtest/gtest.h>

using namespace ftp_parse;

namespace {

// One input buffer and what parse_reply must make of it: the code of the first complete reply (0
// when there is none) and whether a multi-line reply was opened but not yet closed.
struct ReplyCase {
    const char* text;
    int code;
    bool incomplete;
};

class ReplyParse : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyParse, CodeOfTheFirstCompleteReply) {
    const ReplyCase& c = GetParam();
    const Reply r = parse_reply(QByteArray(c.text));
    // The case text is streamed into each failure, so the output shows which buffer failed.
    EXPECT_EQ(r.code, c.code) << c.text;
    EXPECT_EQ(r.incomplete(), c.incomplete) << c.text;
}

// The incomplete flag turns true only after a hyphen line has opened a multi-line reply. "220 rea"
// lacks its line end and reports 0 but not incomplete, while "220-a\r\n220 rea" reports
// incomplete.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReplyParse,
    ::testing::Values(
        ReplyCase{"220 ready\r\n", 220, false},
        // continuation lines: the reply counts once its final line is there
        ReplyCase{"220-Welcome\r\n220-to the server\r\n", 0, true},
        ReplyCase{"220-Welcome\r\n220 ready\r\n", 220, false},
        // text lines inside a multi-line reply, even ones that look like a final line of
        // another code, belong to it
        ReplyCase{"211-Features:\r\n MDTM\r\n123 not the end\r\n211 End\r\n", 211, false},
        ReplyCase{"211-Features:\r\n123 not the end\r\n", 0, true},
        // a final line still arriving does not count yet
        ReplyCase{"220 rea", 0, false}, ReplyCase{"220-a\r\n220 rea", 0, true},
        // the first of two replies counts (a preliminary one before the final one)
        ReplyCase{"150 Opening data connection\r\n226 Transfer complete\r\n", 150, false},
        // three digits alone end a reply too (the client puts "226" CR LF after ABOR)
        ReplyCase{"226\r\n", 226, false},
        // servers that end lines with LF alone
        ReplyCase{"230 Login successful.\n", 230, false},
        // no code at all, and texts shorter than three characters
        ReplyCase{"hello\r\n", 0, false}, ReplyCase{"22", 0, false}, ReplyCase{"", 0, false}));

// Drops the reply already handled, such as the 150 before 226. A buffer with no line end counts as
// one unfinished line and leaves nothing behind.
TEST(ReplyParse, DropFirstLineKeepsWhatFollows) {
    EXPECT_EQ(drop_first_line("150 ok\r\n226 done\r\n"), QByteArray("226 done\r\n"));
    EXPECT_EQ(drop_first_line("150 ok\r\n"), QByteArray());
    EXPECT_EQ(drop_first_line("150 ok"), QByteArray());
}

TEST(PassiveReply, AddressAndPortFromTheSixNumbers) {
    const auto a = parse_pasv(QStringLiteral("227 Entering Passive Mode (192,168,1,5,19,137)."));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->address, QStringLiteral("192.168.1.5"));
    // 19 * 256 + 137 = 5001: the fifth number is the port's high byte and the sixth its low byte.
    EXPECT_EQ(a->port, 19 * 256 + 137);

    // Without the parentheses (allowed by the RFC) and with the highest port.
    const auto b = parse_pasv(QStringLiteral("227 =127,0,0,1,255,255"));
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->address, QStringLiteral("127.0.0.1"));
    // 255 * 256 + 255 = 65535, the largest port.
    EXPECT_EQ(b->port, 65535);

    // Five numbers, a number above 255 and no numbers at all each give no address.
    EXPECT_FALSE(parse_pasv(QStringLiteral("227 Entering Passive Mode (1,2,3,4,5)")));
    EXPECT_FALSE(parse_pasv(QStringLiteral("227 Entering Passive Mode (1,2,3,4,256,1)")));
    EXPECT_FALSE(parse_pasv(QStringLiteral("227 ok")));
}

TEST(PortCommand, AddressNumbersThenPortBytes) {
    // 11001 = 42 * 256 + 249, so the port follows the four address numbers as its high byte 42 and
    // low byte 249.
    EXPECT_EQ(port_argument(QStringLiteral("127.0.0.1"), 11001),
              QStringLiteral("127,0,0,1,42,249"));
    EXPECT_EQ(port_argument(QStringLiteral("192.168.17.4"), 11000),
              QStringLiteral("192,168,17,4,42,248"));
    // 255 fits in the low byte alone, so the high byte is 0.
    EXPECT_EQ(port_argument(QStringLiteral("10.0.0.1"), 255), QStringLiteral("10,0,0,1,0,255"));
}

TEST(PwdReply, FolderBetweenTheFirstTwoQuotes) {
    EXPECT_EQ(parse_pwd(QStringLiteral("257 \"/pub/www\" is the current directory.")),
              QStringLiteral("/pub/www"));
    // Backslashes in the quoted folder come back as forward slashes.
    EXPECT_EQ(parse_pwd(QStringLiteral("257 \"\\htdocs\\cam\" is current")),
              QStringLiteral("/htdocs/cam"));
    EXPECT_EQ(parse_pwd(QStringLiteral("257 \"/\"")), QStringLiteral("/"));
    // Without a closing quote there is no folder at all, not the rest of the line.
    EXPECT_FALSE(parse_pwd(QStringLiteral("257 \"/unterminated")));
    EXPECT_FALSE(parse_pwd(QStringLiteral("257 no quotes")));
}

TEST(CommandMask, PasswordShownAsOneStarPerCharacter) {
    // "geheim 42" has nine characters including the blank, hence nine stars; everything after
    // "PASS " counts as the password.
    EXPECT_EQ(masked_command(QStringLiteral("PASS geheim 42")), QStringLiteral("PASS *********"));
    EXPECT_EQ(masked_command(QStringLiteral("PASS ")), QStringLiteral("PASS "));
    // Only a command that begins with PASS is masked; PASS later in the line or as the start of a
    // file name stays visible.
    EXPECT_EQ(masked_command(QStringLiteral("USER PASS x")), QStringLiteral("USER PASS x"));
    EXPECT_EQ(masked_command(QStringLiteral("STOR PASS.txt")), QStringLiteral("STOR PASS.txt"));
}

// Bytes that form valid UTF-8 are decoded as UTF-8.
TEST(ReplyText, Utf8OrOneCharacterPerByte) {
    EXPECT_EQ(decode(QByteArray("257 \"/\xc3\x9c"
                                "bersicht\"")),
              QString::fromUtf8("257 \"/\xc3\x9c"
                                "bersicht\""));
    // This text holds a byte that is not valid UTF-8 here, so the whole reply falls back to
    // Latin-1, one character per byte.
    EXPECT_EQ(decode(QByteArray("257 \"/\xdc"
                                "bersicht\"")),
              QString::fromLatin1("257 \"/\xdc"
                                  "bersicht\""));
}

// A listing as servers send it (CR LF), one line of each kind.
const char* const kListing =
    "total 12\r\n"
    "drwxr-xr-x   2 owner    group        4096 Mar 01 12:00 www\r\n"
    "-rw-r--r--   1 owner    group       10000 Mar 01 12:00 index.html\r\n"
    "drwxr-xr-x   2 owner    group        4096 Mar 01 12:00 two  blanks inside\r\n"
    "drwxr-xr-x   2 owner    group        4096 Mar 01 12:00 .hidden\r\n"
    "drwxr-xr-x   2 owner    group        4096 Mar 01 12:00 x\r\n"
    "lrwxrwxrwx   1 owner    group          12 Mar 01 12:00 link -> www\r\n"
    "-rw-r--r--   1 owner    group         512 Mar 01 12:00 my video.wmv\r\n"
    "drwxr-xr-x   2 owner    group        4096 Mar 01 12:00 last\r\n";

// Three of the nine lines count as folders. .hidden and the single-character x are left out, the
// link line is no folder, and the doubled blank inside a name is kept.
TEST(Listing, FoldersWithBlanksKeptDotAndSingleCharacterNamesLeftOut) {
    const Listing l = parse_listing(QString::fromLatin1(kListing));
    // The last line's folder is not followed by CR LF.
    EXPECT_EQ(l.directoryList, QStringLiteral("www\r\ntwo  blanks inside\r\nlast"));
}

TEST(Listing, FilesAtTheirLinePositionWithSizeAndFirstWordOfTheName) {
    const Listing l = parse_listing(QString::fromLatin1(kListing));
    EXPECT_EQ(l.files[2].name, QStringLiteral("index.html"));
    EXPECT_EQ(l.files[2].size, QStringLiteral("10000"));
    EXPECT_EQ(l.files[7].name, QStringLiteral("my")); // a name with blanks: its first word
    EXPECT_EQ(l.files[7].size, QStringLiteral("512"));
    EXPECT_TRUE(l.files[1].name.isEmpty()); // folder lines leave their position empty
    EXPECT_TRUE(l.files[6].name.isEmpty()); // links are no files
}

TEST(Listing, LinesEndingInLfAloneLoseNoCharacter) {
    const Listing l = parse_listing(QStringLiteral(
        "drwxr-xr-x 2 o g 4096 Mar 01 12:00 folder\n-rw-r--r-- 1 o g 7 Mar 01 12:00 file.txt\n"));
    // Here the folder is not on the last line, so it keeps its CR LF although no other folder
    // follows; the LF-only line end costs the name no character.
    EXPECT_EQ(l.directoryList, QStringLiteral("folder\r\n"));
    EXPECT_EQ(l.files[1].name, QStringLiteral("file.txt"));
}

TEST(Listing, TextAfterTheLastLineFeedAndShortLinesAreNoEntries) {
    const Listing l =
        parse_listing(QStringLiteral("-rw-r--r-- 1 o g 7 Mar 01 12:00 a.txt\r\n"
                                     "-rw-r--r-- 1 o g 7 Mar\r\n"
                                     "drwxr-xr-x 2 o g 4096 Mar 01 12:00 unfinished"));
    EXPECT_EQ(l.files[0].name, QStringLiteral("a.txt"));
    EXPECT_TRUE(l.files[1].name.isEmpty());
    EXPECT_TRUE(l.directoryList.isEmpty());
}

TEST(Listing, FilesBeyondPosition254AreLeftOut) {
    // 257 lines, f0 to f256, run past the last kept position; position 254 still holds its name
    // and size.
    QString text;
    for (int i = 0; i < 257; ++i)
        text += QStringLiteral("-rw-r--r-- 1 o g %1 Mar 01 12:00 f%1\r\n").arg(i);
    const Listing l = parse_listing(text);
    EXPECT_EQ(l.files[254].name, QStringLiteral("f254"));
    EXPECT_EQ(l.files[254].size, QStringLiteral("254"));
}

// Drains an UploadBlocks as an upload loop would: next() gives the size of the next block, and a
// value of 0 or less ends it.
std::vector<qint64> pieces(qint64 length, qint64 start) {
    UploadBlocks blocks(length, start);
    std::vector<qint64> out;
    for (qint64 n = blocks.next(); n > 0; n = blocks.next())
        out.push_back(n);
    return out;
}

TEST(UploadBlocks, FullBlocksOf4096ThenTheRemainder) {
    // 10000 = 4096 + 4096 + 1808. A length that is an exact multiple of 4096 ends without an empty
    // block, and a zero length gives none.
    EXPECT_EQ(pieces(10000, 0), (std::vector<qint64>{4096, 4096, 1808}));
    EXPECT_EQ(pieces(100, 0), (std::vector<qint64>{100}));
    EXPECT_EQ(pieces(4096, 0), (std::vector<qint64>{4096}));
    EXPECT_EQ(pieces(8192, 0), (std::vector<qint64>{4096, 4096}));
    EXPECT_EQ(pieces(0, 0), (std::vector<qint64>{}));
    // Resumed: the rest from the offset.
    EXPECT_EQ(pieces(10000, 5000), (std::vector<qint64>{4096, 904}));
    EXPECT_EQ(UploadBlocks(10000, 5000).offset(), 5000);
    EXPECT_EQ(pieces(100, 200), (std::vector<qint64>{}));
}

TEST(ErrorCodes, RepliesSocketErrorsAndTheirMessages) {
    using namespace ftp_codes;
    // reply_error_code turns a server reply code into the client's error code, or nothing for
    // positive and unknown replies.
    EXPECT_EQ(reply_error_code(530), 52);
    EXPECT_EQ(reply_error_code(550), 54);
    EXPECT_EQ(reply_error_code(421), 41);
    EXPECT_EQ(reply_error_code(331), 38); // where it is no success
    EXPECT_EQ(reply_error_code(553), 57);
    for (int positive : {110, 150, 200, 220, 226, 227, 230, 250, 257})
        EXPECT_FALSE(reply_error_code(positive)) << positive;
    EXPECT_FALSE(reply_error_code(599)); // unknown: the last error stays
    EXPECT_FALSE(reply_error_code(0));

    EXPECT_EQ(*fixed_message(52), QStringLiteral("Not logged in."));
    EXPECT_EQ(*fixed_message(58),
              QStringLiteral("A time-out occurred while communicating with the server."));
    EXPECT_FALSE(fixed_message(37)); // its message stays as it was

    // Socket errors as the classic socket layer numbered them, and the codes of the
    // run-time table they map to.
    EXPECT_EQ(socket_error_number(QAbstractSocket::ConnectionRefusedError), 10061);
    EXPECT_EQ(socket_error_number(QAbstractSocket::HostNotFoundError), 11001);
    EXPECT_EQ(socket_error_number(QAbstractSocket::SslHandshakeFailedError), 10053);
    // run_time_code maps the socket numbers above to codes of the run-time table; 53 has no
    // mapping.
    EXPECT_EQ(run_time_code(10061), 6);
    EXPECT_EQ(run_time_code(10048), 0);
    EXPECT_EQ(run_time_code(10057), 23);
    EXPECT_EQ(run_time_code(40026), 36);
    EXPECT_FALSE(run_time_code(53)); // raised to the caller
}

TEST(EventTexts, StatesListingAndUpload) {
    // ftp_state_text takes a state number plus, for state 8, the folder, in which doubled slashes
    // collapse to one.
    EXPECT_EQ(ftp_state_text(0, QString()), QStringLiteral("Resolving host..."));
    EXPECT_EQ(ftp_state_text(8, QStringLiteral("//pub//www")), QStringLiteral("/pub/www"));
    EXPECT_EQ(ftp_state_text(10, QString()), QStringLiteral("Transfer completed."));
    // The listing text groups its byte count in threes with blanks, as grouped_number does, while
    // the upload text below prints 4096 ungrouped.
    EXPECT_EQ(ftp_listing_text(1234567),
              QStringLiteral("Retrieving the current directory listing (1 234 567 bytes ) ..."));
    EXPECT_EQ(grouped_number(12), QStringLiteral("12"));
    EXPECT_EQ(grouped_number(123456), QStringLiteral("123 456"));
    EXPECT_EQ(grouped_number(1234567890), QStringLiteral("1 234 567 890"));
    EXPECT_EQ(ftp_upload_text(4096), QStringLiteral("Uploading 4096 bytes ..."));
}

} // namespace
