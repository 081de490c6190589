/*
 * Tests HttpResponseReader by feeding raw response bytes in pieces. It checks the body passed on,
 * the problem text reported, and the contentLength, received, complete and refused states. The
 * cases show that the result does not depend on where the bytes are split, which headers are
 * refused and why, and that nothing is read after a refusal. They also cover cutting the body at
 * Content-Length, an endless header, and a length limit given to the constructor.
 */
#include "update/http_response_reader.h"

#include "support/log_lines.h"

#include <gtest/gtest.h>

namespace {

// Feeds the answer in pieces of the given size and collects the body.
struct Fed {
    // The concatenation of the body parts of all feeds.
    QByteArray body;
    // The problem of the last feed; the loop stops at the first one that is not empty.
    QString problem;
};
Fed feed_in_pieces(HttpResponseReader& reader, const QByteArray& answer, qsizetype piece) {
    Fed out;
    // mid clips the last piece, so an answer of 60 bytes in pieces of 7 ends with a piece of 4.
    for (qsizetype at = 0; at < answer.size() && out.problem.isEmpty(); at += piece) {
        const HttpResponseReader::Piece p = reader.feed(answer.mid(at, piece));
        out.body += p.body;
        out.problem = p.problem;
    }
    return out;
}

// The explicit size of 16 is needed because of the NUL byte. Its embedded CRLFCRLF checks that
// body bytes which look like a header end are passed on unchanged.
const QByteArray kBody = QByteArray("MZ\0\x01\r\n\r\nbinary", 16);

} // namespace

TEST(HttpResponseReader, BodyFollowsTheHeaderWhateverTheSizeOfThePieces) {
    const QByteArray answer = "HTTP/1.1 200 OK\r\nServer: x\r\nContent-Length: 16\r\n"
                              "Connection: close\r\n\r\n" +
                              kBody;
    // Piece sizes 1 and 7 split the header and its line ends at many places; answer.size() feeds
    // everything at once.
    for (qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(40), answer.size()}) {
        HttpResponseReader reader;
        const Fed fed = feed_in_pieces(reader, answer, piece);
        EXPECT_TRUE(fed.problem.isEmpty()) << piece;
        EXPECT_EQ(fed.body, kBody) << piece;
        EXPECT_EQ(reader.contentLength(), 16);
        EXPECT_TRUE(reader.complete()) << piece;
    }
}

TEST(HttpResponseReader, HeaderVariants) {
    struct Case {
        const char* name;
        QByteArray header;
        // Missing, chunked, zero and non-numeric lengths all expect the same problem text.
        QString problem; // "" = accepted
    };
    const Case cases[] = {
        {"HTTP/1.0 answer", "HTTP/1.0 200 OK\r\nContent-Length: 16\r\n\r\n", ""},
        {"lower-case field", "HTTP/1.1 200 OK\r\ncontent-length:16\r\n\r\n", ""},
        {"no Content-Length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n",
         "lngContentLength = 0"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         "lngContentLength = 0"},
        {"Content-Length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
         "lngContentLength = 0"},
        {"not a number", "HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n", "lngContentLength = 0"},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 16\r\n\r\n", "HTTP status 404"},
        {"redirect", "HTTP/1.1 301 Moved\r\nContent-Length: 16\r\n\r\n", "HTTP status 301"},
        {"no HTTP", "SSH-2.0-OpenSSH\r\n\r\n", "no HTTP answer"},
    };
    for (const Case& c : cases) {
        HttpResponseReader reader;
        // Pieces of 5 split the header at arbitrary places. kBody follows each header, so the
        // accepted cases also check the body.
        const Fed fed = feed_in_pieces(reader, c.header + kBody, 5);
        EXPECT_EQ(fed.problem, c.problem) << c.name;
        // A refused answer passes on no body byte, although kBody follows its header.
        EXPECT_EQ(fed.body, c.problem.isEmpty() ? kBody : QByteArray()) << c.name;
        EXPECT_EQ(reader.refused(), !c.problem.isEmpty()) << c.name;
    }
}

TEST(HttpResponseReader, RefusedAnswerReadsNothingMore) {
    HttpResponseReader reader;
    EXPECT_FALSE(reader.feed("HTTP/1.1 500 Oops\r\nContent-Length: 3\r\n\r\n").problem.isEmpty());
    // After a refusal, further bytes give neither body nor a new problem, and the reader never
    // becomes complete.
    const HttpResponseReader::Piece later = reader.feed("abc");
    EXPECT_TRUE(later.body.isEmpty());
    EXPECT_TRUE(later.problem.isEmpty());
    EXPECT_FALSE(reader.complete());
}

TEST(HttpResponseReader, BytesPastTheLengthAreDroppedAndACutBodyIsIncomplete) {
    HttpResponseReader over;
    const Fed fed =
        feed_in_pieces(over, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcdEXTRA", 3);
    EXPECT_EQ(fed.body, "abcd");
    EXPECT_TRUE(over.complete());

    HttpResponseReader cut;
    // Only 4 of the 10 announced bytes arrive, so received is 4 and the reader is not complete.
    feed_in_pieces(cut, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd", 100);
    EXPECT_EQ(cut.received(), 4);
    EXPECT_FALSE(cut.complete());
}

TEST(HttpResponseReader, EndlessHeaderIsRefused) {
    HttpResponseReader reader;
    reader.feed("HTTP/1.1 200 OK\r\n");
    QString problem;
    // At most 2000 lines of 22 bytes (44000 bytes) are fed, so the header limit must lie below
    // that for the test to pass.
    for (int i = 0; i < 2000 && problem.isEmpty(); ++i)
        problem = reader.feed("X-Filler: 0123456789\r\n").problem;
    EXPECT_EQ(problem, "HTTP header too long");
}

TEST(HttpResponseReader, LengthAboveTheLimitIsRefusedBeforeAnyBody) {
    struct Case {
        qint64 length;
        QString problem;
    };
    const Case cases[] = {
        {16, ""},
        {17, "the server announces 17 bytes, more than the 16 allowed"},
        {107374182400, "the server announces 107374182400 bytes, more than the 16 allowed"},
    };
    for (const Case& c : cases) {
        // A limit of 16 allows a length of exactly 16 and refuses 17. 107374182400 checks a length
        // beyond 32 bits.
        HttpResponseReader reader(16);
        const Fed fed =
            feed_in_pieces(reader,
                           "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(c.length) +
                               "\r\n\r\n" + kBody + kBody,
                           7);
        EXPECT_EQ(fed.problem, c.problem) << c.length;
        EXPECT_EQ(fed.body, c.problem.isEmpty() ? kBody : QByteArray()) << c.length;
        EXPECT_EQ(reader.refused(), !c.problem.isEmpty()) << c.length;
    }
}
