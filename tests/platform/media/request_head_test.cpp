/*
 * Tests RequestHead, which gathers bytes handed to add() in pieces until the first empty line and
 * reports Incomplete, Complete or TooLong. Once the state is Complete or TooLong, further add()
 * calls return it unchanged. release() drops the bytes but keeps the state.
 */
#include "platform/media/request_head.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace media;
using State = RequestHead::State;

TEST(RequestHead, GathersAHeadUpToItsEmptyLineWhateverThePieces) {
    // This line alone is longer than kMaxBytes, so any head holding it is too long.
    const std::string longLine = "X-Filler: " + std::string(RequestHead::kMaxBytes, 'f') + "\r\n";
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        State state;
        std::string head; // when complete
    };
    // With kMaxBytes - 2 bytes, the two line feeds bring the head to exactly kMaxBytes and it is
    // accepted; one byte more is TooLong.
    const std::vector<Case> cases = {
        {"one piece", {"GET / HTTP/1.0\r\n\r\n"}, State::Complete, "GET / HTTP/1.0\r\n\r\n"},
        {"bare line feeds",
         {"GET / HTTP/1.0\nA: b\n\n"},
         State::Complete,
         "GET / HTTP/1.0\nA: b\n\n"},
        {"the empty line split over pieces",
         {"GET / HTTP/1.0\r", "\n", "\r", "\n"},
         State::Complete,
         "GET / HTTP/1.0\r\n\r\n"},
        {"the first empty line ends it, of either kind",
         {"GET / HTTP/1.0\n\nmore\r\n\r\n"},
         State::Complete,
         "GET / HTTP/1.0\n\n"},
        {"what follows the head is dropped",
         {"GET / HTTP/1.0\r\n\r\nbody", "more"},
         State::Complete,
         "GET / HTTP/1.0\r\n\r\n"},
        {"no empty line yet", {"GET / HTTP/1.0\r\n", "Host: x\r\n"}, State::Incomplete, ""},
        {"a lone carriage return is no empty line", {"GET /\r\r\r\r"}, State::Incomplete, ""},
        {"exactly as long as allowed",
         {std::string(RequestHead::kMaxBytes - 2, 'a'), "\n\n"},
         State::Complete,
         std::string(RequestHead::kMaxBytes - 2, 'a').append("\n\n")},
        {"one byte too long",
         {std::string(RequestHead::kMaxBytes - 1, 'a'), "\n\n"},
         State::TooLong,
         ""},
        {"too long in one piece",
         {std::string("GET / HTTP/1.0\r\n").append(longLine).append("\r\n")},
         State::TooLong,
         ""},
        {"too long, then complete", {"GET / HTTP/1.0\r\n", longLine, "\r\n"}, State::TooLong, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RequestHead head;
        EXPECT_TRUE(head.empty());
        State state = State::Incomplete;
        for (const std::string& piece : c.pieces) {
            state = head.add(piece);
            // The head never grows past kMaxBytes, even partway through and even when the overflow
            // arrives in one piece.
            EXPECT_LE(head.head().size(), RequestHead::kMaxBytes);
        }
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(head.state(), c.state);
        // Every case adds at least one non-empty piece, so the head is no longer empty whatever
        // its state.
        EXPECT_FALSE(head.empty());
        const std::string expectedHead = c.state == State::Complete ? c.head : "";
        // Once decided, nothing changes it.
        if (c.state != State::Incomplete) {
            EXPECT_EQ(head.head(), expectedHead);
            // A whole new request added after the decision returns the same state and leaves the
            // head as it was.
            EXPECT_EQ(head.add("GET / HTTP/1.0\r\n\r\n"), c.state);
            EXPECT_EQ(head.head(), expectedHead);
        }
    }
}

TEST(RequestHead, ReleaseFreesTheBytesAndKeepsTheState) {
    RequestHead head;
    ASSERT_EQ(head.add("GET / HTTP/1.0\r\n\r\n"), State::Complete);
    // Only the bytes go, so the head no longer holds them but the decision stays readable.
    head.release();
    EXPECT_EQ(head.head(), "");
    EXPECT_EQ(head.state(), State::Complete);
    EXPECT_FALSE(head.empty());
}
