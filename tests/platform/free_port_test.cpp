// The tests' free ports: below the kernel's range for outgoing connections, so that a test
// beside it (a flood of connections) cannot take one between its pick and its listen, and
// never the same one twice in a row within a test program.

#include "support/media_support.h"

#include <QFile>
#include <QSet>
#include <QTcpServer>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

int ephemeralLow() {
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!range.open(QIODevice::ReadOnly)) return 65536;
    return range.readAll().simplified().split(' ').value(0).toInt();
}

} // namespace

TEST(FreePort, PortsAreListenableApartAndOutsideTheOutgoingRange) {
    media_test::ensureApp();
    const int low = ephemeralLow();
    QSet<int> seen;
    for (int i = 0; i < 50; ++i) {
        const int port = media_test::freePort();
        ASSERT_GT(port, 0);
        if (low - 10000 >= 1000) {
            EXPECT_LT(port, low) << port;
        }
        EXPECT_FALSE(seen.contains(port)) << port;
        seen.insert(port);
        QTcpServer server;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, quint16(port))) << port;
    }
}

// A port some listener holds is never given out.
TEST(FreePort, AHeldPortIsSkipped) {
    media_test::ensureApp();
    std::vector<std::unique_ptr<QTcpServer>> held;
    QSet<int> heldPorts;
    // Hold the next few ports the picker would try (it counts upwards from where it is).
    const int start = media_test::freePort();
    for (int p = start + 1; p <= start + 5; ++p) {
        auto s = std::make_unique<QTcpServer>();
        if (s->listen(QHostAddress::Any, quint16(p))) {
            heldPorts.insert(p);
            held.push_back(std::move(s));
        }
    }
    ASSERT_FALSE(heldPorts.isEmpty());
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(heldPorts.contains(media_test::freePort()));
}
