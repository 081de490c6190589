// The chat server's side of what a browser sends: the request reader, fed the input in pieces,
// and the request line functions on each request it gives.

#include "chat/chat_pages.h"
#include "chat/chat_request_reader.h"
#include "fuzz_pieces.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace {

using Request = ChatRequestReader::Request;

// A whole head ends with its first empty line.
bool is_one_head(const QByteArray& head) {
    const qsizetype crlf = head.indexOf("\r\n\r\n");
    const qsizetype lf = head.indexOf("\n\n");
    const qsizetype end = crlf < 0 ? lf + 2 : (lf < 0 ? crlf + 4 : std::min(crlf + 4, lf + 2));
    return end == head.size();
}

void check_request(const Request& r) {
    if (r.oversize) {
        FUZZ_CHECK(r.head.isEmpty());
        return;
    }
    FUZZ_CHECK(!r.head.isEmpty());
    FUZZ_CHECK(r.head.size() <= ChatRequestReader::kMaxRequestBytes);
    FUZZ_CHECK(is_one_head(r.head));

    // What the server does with it (chat_sockets.cpp, chat_answer.cpp).
    const QString text = QString::fromUtf8(r.head);
    const QString path = request_path(text);
    FUZZ_CHECK(path.size() <= text.size());
    FUZZ_CHECK(path.isEmpty() || text.contains(path));
    const ChatRequest request = split_request_path(path);
    FUZZ_CHECK(request.page == request.page.trimmed());
    FUZZ_CHECK(request.page.size() <= path.size() * 3); // upper case may lengthen a character
    chat_page(request.page);
}

bool same(const Request& a, const Request& b) {
    return a.oversize == b.oversize && a.head == b.head;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // In pieces, as a connection receives it.
    ChatRequestReader reader;
    QList<Request> pieced;
    FuzzPieces pieces(input);
    for (std::string_view piece; pieces.next(&piece);) {
        const QList<Request> got = reader.add(QByteArray(piece.data(), qsizetype(piece.size())));
        for (const Request& r : got)
            check_request(r);
        pieced += got;
        FUZZ_CHECK(reader.buffered() <= ChatRequestReader::kMaxRequestBytes);
    }

    // At once: the same requests, up to the first oversize one (the body an oversize head
    // announces cannot be known when the head came in pieces and was dropped as it came).
    ChatRequestReader whole;
    const QList<Request> once = whole.add(QByteArray(input.data(), qsizetype(input.size())));
    FUZZ_CHECK(whole.buffered() <= ChatRequestReader::kMaxRequestBytes);
    for (qsizetype i = 0; i < std::min(pieced.size(), once.size()); ++i) {
        FUZZ_CHECK(same(pieced.at(i), once.at(i)));
        if (once.at(i).oversize) return 0;
    }
    FUZZ_CHECK(pieced.size() == once.size());

    // A query as the pages read it, straight from the input.
    const ChatQuery query = parse_query(QString::fromUtf8(input.data(), qsizetype(input.size())));
    FUZZ_CHECK(query.nickname.size() <= qsizetype(size) && query.text.size() <= qsizetype(size));
    return 0;
}
