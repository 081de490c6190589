#include "chat/chat_request_reader.h"

#include <gtest/gtest.h>

namespace {

QList<QByteArray> heads(const QList<ChatRequestReader::Request>& requests) {
    QList<QByteArray> out;
    for (const auto& r : requests)
        out << (r.oversize ? QByteArray("<oversize>") : r.head);
    return out;
}

const QByteArray kGet = "GET /LINKS.HTML HTTP/1.1\r\nHost: x\r\n\r\n";

} // namespace

TEST(ChatRequestReaderTest, ARequestIsCompleteAtItsEmptyLine) {
    ChatRequestReader reader;
    // Split anywhere, also inside the empty line.
    for (qsizetype cut = 1; cut < kGet.size(); ++cut) {
        EXPECT_TRUE(reader.add(kGet.left(cut)).isEmpty()) << cut;
        EXPECT_EQ(heads(reader.add(kGet.mid(cut))), QList<QByteArray>{kGet}) << cut;
        EXPECT_EQ(reader.buffered(), 0);
    }
    // Bare line feeds end a head as well.
    EXPECT_EQ(heads(reader.add("GET /A HTTP/1.0\n\n")), QList<QByteArray>{"GET /A HTTP/1.0\n\n"});
}

TEST(ChatRequestReaderTest, PipelinedRequestsAndBodiesAreSeparated) {
    ChatRequestReader reader;
    const QByteArray post = "POST /UNTEN.HTML HTTP/1.1\r\nContent-Length: 11\r\n\r\n";
    const QByteArray next = "GET /RECHTS.HTML HTTP/1.1\r\n\r\n";
    // The body ("GET /X HTTP") looks like a request and must not be taken for one.
    EXPECT_EQ(heads(reader.add(kGet + post + "GET /X HTTP" + next)),
              (QList<QByteArray>{kGet, post, next}));
    // A body that arrives later is skipped as it comes.
    EXPECT_EQ(heads(reader.add(post + "GET /")), QList<QByteArray>{post});
    EXPECT_TRUE(reader.add("X HT").isEmpty());
    EXPECT_EQ(heads(reader.add("TP" + next)), QList<QByteArray>{next});
    // A Content-Length that is no number counts as none.
    const QByteArray odd = "POST / HTTP/1.1\r\ncontent-length: abc\r\n\r\n";
    EXPECT_EQ(heads(reader.add(odd + next)), (QList<QByteArray>{odd, next}));
}

TEST(ChatRequestReaderTest, OversizeRequestsAreReportedAndNeverBuffered) {
    constexpr qsizetype kMax = ChatRequestReader::kMaxRequestBytes;
    {
        // A head that never ends: reported once it passes the limit, then dropped as it
        // comes; the request after its empty line is read again.
        ChatRequestReader reader;
        const QByteArray line = "X-Filler: " + QByteArray(100, 'a') + "\r\n";
        QList<QByteArray> seen;
        seen += heads(reader.add("GET / HTTP/1.1\r\n"));
        for (int i = 0; i < 1000; ++i) {
            seen += heads(reader.add(line));
            EXPECT_LE(reader.buffered(), kMax + line.size());
        }
        EXPECT_EQ(seen, QList<QByteArray>{"<oversize>"});
        EXPECT_EQ(heads(reader.add("\r\n" + kGet)), QList<QByteArray>{kGet});
    }
    {
        // Head and announced body together above the limit; the body is skipped.
        ChatRequestReader reader;
        const QByteArray head =
            "POST / HTTP/1.1\r\nContent-Length: " + QByteArray::number(kMax) + "\r\n\r\n";
        EXPECT_EQ(heads(reader.add(head)), QList<QByteArray>{"<oversize>"});
        EXPECT_TRUE(reader.add(QByteArray(kMax - 1, 'b')).isEmpty());
        EXPECT_EQ(heads(reader.add("b" + kGet)), QList<QByteArray>{kGet});
    }
    {
        // The largest length a number can announce is oversize too (the sum of head and
        // body must not wrap round); what follows is its body and kept by nobody.
        ChatRequestReader reader;
        const QByteArray head = "POST / HTTP/1.1\r\nContent-Length: 9223372036854775807\r\n\r\n";
        EXPECT_EQ(heads(reader.add(head + kGet)), QList<QByteArray>{"<oversize>"});
        EXPECT_TRUE(reader.add(QByteArray(64 * 1024, 'e')).isEmpty());
        EXPECT_EQ(reader.buffered(), 0);
    }
    {
        // Exactly at the limit is still a request.
        ChatRequestReader reader;
        QByteArray head = "GET /LOGIN.HTML HTTP/1.1\r\nX: ";
        head += QByteArray(kMax - head.size() - 4, 'c') + "\r\n\r\n";
        ASSERT_EQ(head.size(), kMax);
        EXPECT_EQ(heads(reader.add(head)), QList<QByteArray>{head});
        head.insert(20, 'd');
        EXPECT_EQ(heads(reader.add(head)), QList<QByteArray>{"<oversize>"});
    }
}
