#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// Cuts a fuzzer input into pieces as a socket might deliver it. The pieces' sizes come from a
// generator seeded with a hash of the input itself: each input is cut the same way on every
// run (a crash replays), and each mutation of it is cut differently. Most pieces are small,
// some cross the readers' 8 KB limits.
class FuzzPieces {
public:
    explicit FuzzPieces(std::string_view input) : input_(input) {
        state_ = 14695981039346656037ull; // FNV-1a
        for (const char c : input)
            state_ = (state_ ^ uint8_t(c)) * 1099511628211ull;
        state_ |= 1;
    }
    // The next piece; false when the input is used up.
    bool next(std::string_view* piece) {
        if (at_ >= input_.size()) return false;
        const uint64_t r = draw();
        size_t size = 0;
        switch (r % 4) {
        case 0:
        case 1:
            size = 1 + (r >> 8) % 8;
            break;
        case 2:
            size = 1 + (r >> 8) % 512;
            break;
        default:
            size = 1 + (r >> 8) % 20000;
        }
        *piece = input_.substr(at_, size);
        at_ += piece->size();
        return true;
    }

private:
    uint64_t draw() { // xorshift64
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::string_view input_;
    size_t at_ = 0;
    uint64_t state_ = 0;
};

// Stops the run with a message when an invariant does not hold (the fuzzer reports the input).
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
