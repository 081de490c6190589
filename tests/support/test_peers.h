#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

// Peers that the test command installs (a private sound server, Xvfb): under the test
// command (TAVI_TEST_PEERS=required, set by scripts/test.sh) a peer that does not start is
// a failure, since a silent skip would hide a broken peer; run by hand without the peer
// installed, the test is skipped.
inline bool test_peers_required() {
    return qgetenv("TAVI_TEST_PEERS") == "required";
}

#define TAVI_PEER_MISSING(reason)                                                                  \
    do {                                                                                           \
        if (test_peers_required()) {                                                               \
            GTEST_FAIL() << "test peer missing: " << (reason);                                     \
        } else {                                                                                   \
            GTEST_SKIP() << (reason);                                                              \
        }                                                                                          \
    } while (false)
