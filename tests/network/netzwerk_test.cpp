/*
 * Tests the Netzwerk class against the settings store and the logs kept in memory. Settings are
 * either written by setters or stored directly before Init_Netzwerk reads them. Each test then
 * reads the result back through getters, `stored` or the log lines. The candidate-address tests
 * install scripted address sources through `feed`, so that get_IPs sees fixed adapter, table and
 * host lists. Auto_Set_InternetIP is tested by combining stored flags with such sources. One test
 * per area uses the real system sources or host name instead.
 */
#include "network/host_information.h"
#include "network/online_probe.h"
#include "network_fixture.h"

#include <QSet>
#include <QSysInfo>

namespace {

class NetzwerkTest : public NetworkFixture {};

// Each setting and most log lines in these tests use this section name as their source.
const QString kSection = QStringLiteral("Netzwerk Class");

} // namespace

// --- Settings and start-up -----------------------------------------------------------------

TEST_F(NetzwerkTest, SettersWriteTheirKeyAtOnce) {
    Netzwerk net;
    net.set_Onlineverbindung("DSL Provider");
    net.set_wievielte_IP(3);
    net.set_IPWebsite("http://example.org/ip");
    net.set_auto_online(true);
    net.set_auto_IPcheck(false);
    net.set_auto_IPcheck_website(true);
    net.set_IPWebsiteCount(7);
    EXPECT_EQ(stored("mvarOnlineverbindung"), "DSL Provider");
    EXPECT_EQ(stored("mvarwievielte_IP"), "3");
    EXPECT_EQ(stored("mvarIPWebsite"), "http://example.org/ip");
    EXPECT_EQ(stored("mvarauto_online"), "1");
    EXPECT_EQ(stored("mvarauto_IPcheck"), "0");
    EXPECT_EQ(stored("mvarauto_IPcheck_website"), "1");
    EXPECT_EQ(stored("mvarIPWebsiteCount"), "7");

    net.set_akt_IP("84.1.2.3");
    EXPECT_EQ(stored("mvarakt_IP"), "84.1.2.3");
    // Besides storing the key, set_akt_IP writes a line to the Status log.
    EXPECT_TRUE(has_line(status_log(), kSection, "setze aktuelle IP auf: 84.1.2.3"));
}

// With an empty settings folder, Init_Netzwerk writes the two default echo pages and a count of 2.
// The remaining values come back as the defaults checked below: the loopback address, the machine
// name, only the plain IP check switched on, and position 0.
TEST_F(NetzwerkTest, FirstStartStoresTwoEchoPagesAndReadsTheDefaults) {
    Netzwerk net;
    net.Init_Netzwerk();

    EXPECT_TRUE(has_line(status_log(), "Tavi", "Initialisieren Netzwerk Class ..."));
    EXPECT_EQ(net.IPWebsiteCount(), 2);
    EXPECT_EQ(stored("mvarIPWebsiteCount"), "2");
    EXPECT_EQ(net.ip_website(1), Netzwerk::kDefaultEchoPage1);
    EXPECT_EQ(net.ip_website(2), Netzwerk::kDefaultEchoPage2);
    EXPECT_EQ(net.get_IPWebsites(),
              (QStringList{Netzwerk::kDefaultEchoPage1, Netzwerk::kDefaultEchoPage2}));

    EXPECT_EQ(net.lokal_IP(), "127.0.0.1");
    EXPECT_EQ(net.LAN_Name(), QSysInfo::machineHostName());
    EXPECT_EQ(net.akt_IP(), "127.0.0.1");
    EXPECT_FALSE(net.auto_online());
    EXPECT_TRUE(net.auto_IPcheck());
    EXPECT_FALSE(net.auto_IPcheck_website());
    EXPECT_EQ(net.Onlineverbindung(), "");
    EXPECT_EQ(net.wievielte_IP(), 0);
    EXPECT_EQ(net.IPWebsite(), "");
    EXPECT_TRUE(has_line(debug_log(), kSection, "Start Init_Netzwerk"));
    EXPECT_TRUE(has_line(debug_log(), kSection, "Ende Init_Netzwerk"));
}

TEST_F(NetzwerkTest, InitReadsStoredValuesWithTheFlagRule) {
    store("mvarakt_IP", "84.9.9.9");
    store("mvarauto_online", "1");
    // Only the stored value 2 is false here, while " 1.0", with a leading space and a decimal,
    // reads as true below.
    store("mvarauto_IPcheck", "2"); // only 1 is true
    store("mvarauto_IPcheck_website", " 1.0");
    store("mvarOnlineverbindung", "Mobil");
    store("mvarwievielte_IP", "4");
    store("mvarIPWebsite", "http://example.org/");
    store("mvarIPWebsiteCount", "5");
    Netzwerk net;
    net.Init_Netzwerk();
    EXPECT_EQ(net.akt_IP(), "84.9.9.9");
    EXPECT_TRUE(net.auto_online());
    EXPECT_FALSE(net.auto_IPcheck());
    EXPECT_TRUE(net.auto_IPcheck_website());
    EXPECT_EQ(net.Onlineverbindung(), "Mobil");
    EXPECT_EQ(net.wievielte_IP(), 4);
    EXPECT_EQ(net.IPWebsite(), "http://example.org/");
    EXPECT_EQ(net.IPWebsiteCount(), 5);
    // A count of 5 with no IPWebsitesN keys yields an empty page list, so the list is built from
    // the stored pages and not from the count.
    EXPECT_TRUE(net.get_IPWebsites().isEmpty()); // a count without pages adds none
}

// Page 2 holds the former echo page, so Init clears it and appends the current default page as
// number 3, raising the count to 3.
TEST_F(NetzwerkTest, SecondStartReplacesTheFormerHomePageOfPageTwo) {
    store("mvarIPWebsiteCount", "2");
    store("IPWebsites1", "http://mine.example/ip.php4");
    store("IPWebsites2", Netzwerk::kFormerEchoPage2);
    Netzwerk net;
    net.Init_Netzwerk();
    EXPECT_EQ(net.ip_website(2), "");
    EXPECT_EQ(net.ip_website(3), Netzwerk::kDefaultEchoPage2);
    EXPECT_EQ(net.IPWebsiteCount(), 3);
    EXPECT_EQ(net.get_IPWebsites(),
              (QStringList{"http://mine.example/ip.php4", Netzwerk::kDefaultEchoPage2}));

    // Done once: the next start finds nothing to replace.
    Netzwerk again;
    // A second object reading the same settings finds page 2 already empty, so the count stays 3
    // and the list still has two pages.
    again.Init_Netzwerk();
    EXPECT_EQ(again.IPWebsiteCount(), 3);
    EXPECT_EQ(again.get_IPWebsites().size(), 2);
}

TEST_F(NetzwerkTest, EchoPagesAddedAtTheEndAndRemovedByAddress) {
    Netzwerk net;
    net.Init_Netzwerk();
    // Stored directly after Init, so add_ip_website must not reuse number 0.
    store("IPWebsites0", "http://zero.example/"); // number 0 is part of the list too

    net.add_ip_website("http://a.example/");
    net.add_ip_website("http://b.example/");
    net.add_ip_website("http://a.example/");
    // After Init there are pages 1 and 2, so a, b and a again become numbers 3, 4 and 5, and a
    // duplicate address is accepted.
    EXPECT_EQ(net.IPWebsiteCount(), 5);
    EXPECT_EQ(stored("IPWebsites5"), "http://a.example/");

    // Removing by address empties the key of the first match (number 3) and leaves number 5. An
    // address that is not listed changes nothing.
    net.remove_ip_website("http://a.example/"); // only the first of the two
    net.remove_ip_website("http://zero.example/");
    net.remove_ip_website("http://unknown.example/");
    // Removal only blanks keys, so the list skips the holes while the count stays at the highest
    // number given out.
    EXPECT_EQ(net.IPWebsiteCount(), 5); // the count is not lowered
    EXPECT_EQ(stored("IPWebsites3"), "");
    EXPECT_EQ(stored("IPWebsites0"), "");
    EXPECT_EQ(net.get_IPWebsites(),
              (QStringList{Netzwerk::kDefaultEchoPage1, Netzwerk::kDefaultEchoPage2,
                           "http://b.example/", "http://a.example/"}));

    // New pages get count + 1 = 6, so the blanked number 3 is not filled again.
    net.add_ip_website("http://c.example/"); // a new number, the hole stays
    EXPECT_EQ(net.ip_website(6), "http://c.example/");
    EXPECT_EQ(net.ip_website(3), "");
}

// --- Candidate addresses -------------------------------------------------------------------

TEST_F(NetzwerkTest, AutomaticChoiceTakesThePositionOfThePublicAddress) {
    Netzwerk net;
    feed(net, {{"192.168.1.10", "84.1.2.3"}});
    const QStringList ips = net.get_IPs();
    // The list always has ten entries, with the placeholder text in the unused ones.
    ASSERT_EQ(ips.size(), 10);
    EXPECT_EQ(ips[0], "192.168.1.10");
    EXPECT_EQ(ips[1], "84.1.2.3");
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(ips[i], placeholder()) << i;
    // Position 0 means automatic. get_IPs replaces it with the 1-based position of the public
    // address, here 2, in memory only.
    EXPECT_EQ(net.wievielte_IP(), 2);
    EXPECT_EQ(stored("mvarwievielte_IP"), "<none>"); // the choice is not stored
}

// Each case starts from a fresh object. `before` is the position set beforehand and `after` is the
// position get_IPs leaves behind.
TEST_F(NetzwerkTest, AutomaticChoiceRules) {
    const struct {
        QList<QStringList> adapters;
        qint16 before;
        qint16 after;
    } cases[] = {
        {{{"192.168.1.10", "10.0.0.2"}}, 0, 1},             // nothing public: position 1
        {{{"84.1.2.3", "192.168.1.10", "85.1.1.1"}}, 0, 3}, // the last public one
        {{{"192.168.1.10", "84.1.2.3"}}, 1, 1},             // the operator's choice stays
        {{}, 0, 1},
    };
    // In the second case two addresses are public, and the later one (position 3) wins. An empty
    // adapter list falls back to position 1, as when nothing is public.
    for (const auto& c : cases) {
        Netzwerk net;
        feed(net, c.adapters);
        net.set_wievielte_IP(c.before);
        net.get_IPs();
        EXPECT_EQ(net.wievielte_IP(), c.after) << c.adapters.value(0).join(",").toStdString();
    }
}

TEST_F(NetzwerkTest, SourcesAreMergedWithoutLoopbackDuplicatesOrEmptyEntries) {
    Netzwerk net;
    feed(net, {{"192.168.1.10", "", "127.0.0.1"}, {"10.1.1.1", "192.168.1.10"}},
         {"0.0.0.0", "127.0.0.1", "10.1.1.1", "172.20.0.5"},
         {"127.0.0.1", "172.20.0.5", "84.1.2.3", ""});
    const QStringList ips = net.get_IPs();
    EXPECT_EQ(ips.mid(0, 4), (QStringList{"192.168.1.10", "10.1.1.1", "172.20.0.5", "84.1.2.3"}));
    EXPECT_EQ(ips.mid(4), QStringList(6, placeholder()));
    EXPECT_EQ(net.wievielte_IP(), 4);
}

TEST_F(NetzwerkTest, LimitsPerSourceAndOfTheWholeList) {
    auto range = [](const QString& prefix, int from, int to) {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out.append(prefix + QString::number(i));
        return out;
    };
    {
        // Nine addresses of an adapter at most; the next adapter still counts.
        Netzwerk net;
        feed(net, {range("10.0.0.", 1, 12), {"10.0.1.1"}});
        EXPECT_EQ(net.get_IPs(), range("10.0.0.", 1, 9) + QStringList{"10.0.1.1"});
    }
    {
        // Eleven rows of the address table at most, the skipped ones included.
        Netzwerk net;
        feed(net, {}, QStringList{"0.0.0.0", "127.0.0.1"} + range("10.0.0.", 1, 12), {"84.1.2.3"});
        EXPECT_EQ(net.get_IPs(), range("10.0.0.", 1, 9) + QStringList{"84.1.2.3"});
    }
    {
        // Surplus addresses beyond ten are ignored, whichever source they come from.
        Netzwerk net;
        // Six adapter and six table addresses fill the ten slots as 6 + 4, so the public host
        // address is cut off and the automatic choice falls back to position 1.
        feed(net, {range("10.0.0.", 1, 6)}, range("10.0.1.", 1, 6), {"84.1.2.3"});
        const QStringList ips = net.get_IPs();
        EXPECT_EQ(ips, range("10.0.0.", 1, 6) + range("10.0.1.", 1, 4));
        EXPECT_EQ(net.wievielte_IP(), 1);
    }
}

// Each source reports an error text next to its rows. Rows that come with an error are still
// merged.
TEST_F(NetzwerkTest, AFailingSourceIsLoggedAndTheOthersStillCount) {
    Netzwerk net;
    AddressSources s;
    s.adapters = [] { return AdapterAddresses{{{"10.0.0.1"}}, "adapter query failed"}; };
    s.addressTable = [] { return AddressRows{{"10.0.0.2"}, "table unreadable"}; };
    s.hostAddresses = [] { return AddressRows{{}, "Host not found"}; };
    net.set_address_sources(s);
    const QStringList ips = net.get_IPs();
    EXPECT_EQ(ips.mid(0, 2), (QStringList{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(ips.size(), 10);

    // The adapter query goes to the Debug log only, the other two to the Error log.
    EXPECT_TRUE(has_line(debug_log(), kSection + " / get_IPs1", "adapter query failed"));
    EXPECT_EQ(count_source(error_log(), kSection + " / get_IPs1"), 0);
    EXPECT_TRUE(has_line(error_log(), kSection + " / get_IPs2", "table unreadable"));
    EXPECT_TRUE(has_line(error_log(), kSection + " / get_IPs3", "Host not found"));
    EXPECT_TRUE(has_line(debug_log(), kSection, "Ende get_IPs"));
}

// Runs against the real system sources, so only properties that hold on any machine are checked:
// ten entries, no loopback, no repeated real address, and no table error.
TEST_F(NetzwerkTest, RealSourcesGiveTenEntriesWithoutLoopback) {
    Netzwerk net;
    const QStringList ips = net.get_IPs();
    ASSERT_EQ(ips.size(), 10);
    EXPECT_FALSE(ips.contains("127.0.0.1"));
    QStringList real = ips;
    real.removeAll(placeholder());
    // Comparing the length with the size of a set shows that the real addresses contain no
    // duplicates.
    EXPECT_EQ(real.size(), QSet<QString>(real.begin(), real.end()).size());
    EXPECT_EQ(count_source(error_log(), kSection + " / get_IPs2"), 0);
}

// --- Internet address ------------------------------------------------------------------------

TEST_F(NetzwerkTest, WithBothChecksOffTheStoredAddressStays) {
    store("mvarakt_IP", "84.9.9.9");
    store("mvarauto_IPcheck", "0");
    Netzwerk net;
    net.Init_Netzwerk();
    feed(net, {{"84.1.2.3"}});
    // Clearing here keeps the lines written by Init and feed out of the count below.
    status_log().clear_entries();
    // Both checks are off (the plain check stored as 0, the website check left at its default
    // false), so the address fed in is ignored and nothing is logged.
    net.Auto_Set_InternetIP();
    EXPECT_EQ(net.akt_IP(), "84.9.9.9");
    EXPECT_EQ(stored("mvarakt_IP"), "84.9.9.9");
    EXPECT_EQ(count_source(status_log(), kSection), 0);
}

TEST_F(NetzwerkTest, ListOneGivesTheAddressAtTheChosenPosition) {
    const struct {
        QString position; // stored mvarwievielte_IP
        QString akt;      // resulting akt_IP
    } cases[] = {
        {"0", "84.1.2.3"},     // chosen automatically: the public one
        {"1", "192.168.1.10"}, // the operator's choice
        {"5", "84.9.9.9"},     // a placeholder there: the stored address stays
        {"11", "84.9.9.9"},    // beyond the list
    };
    // Each case stores the position and the fallback address before Init, so every object starts
    // from the same settings.
    for (const auto& c : cases) {
        store("mvarakt_IP", "84.9.9.9");
        store("mvarwievielte_IP", c.position);
        Netzwerk net;
        net.Init_Netzwerk();
        feed(net, {{"192.168.1.10", "84.1.2.3"}});
        net.Auto_Set_InternetIP();
        EXPECT_EQ(net.akt_IP(), c.akt) << c.position.toStdString();
        EXPECT_EQ(stored("mvarakt_IP"), c.akt) << c.position.toStdString();
    }
}

// --- Online state and host name ---------------------------------------------------------------

TEST_F(NetzwerkTest, OnlineStatusTextAndColour) {
    Netzwerk net;
    // The probe decides the state alone: true gives ONLINE on a light green, false gives OFFLINE
    // on a light red.
    net.set_online_probe([] { return true; });
    StateRecord s = net.get_Onlinestatus();
    EXPECT_EQ(s.text, "ONLINE");
    EXPECT_EQ(s.colour, (StateColour{192, 255, 192}));
    net.set_online_probe([] { return false; });
    s = net.get_Onlinestatus();
    EXPECT_EQ(s.text, "OFFLINE");
    EXPECT_EQ(s.colour, (StateColour{255, 192, 192}));
}

// has_default_route reads a routing table in the text layout given by `header`, one tab-separated
// row per route.
TEST(OnlineProbe, DefaultRouteInTheRoutingTable) {
    const QString header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
    const struct {
        QString rows;
        bool online;
    } cases[] = {
        {"eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\n"
         "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n",
         true},
        {"eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n", false}, // LAN only
        {"eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\n", false}, // default route down
        {"", false},
    };
    // The first and third cases have the same zero Destination and Mask and differ only in the
    // Flags column, which alone decides the result. Rows for the local network only, a header with
    // no rows, and an empty text all give false.
    for (const auto& c : cases)
        EXPECT_EQ(has_default_route(header + c.rows), c.online) << c.rows.toStdString();
    EXPECT_FALSE(has_default_route(""));
}

TEST_F(NetzwerkTest, HostNameIsTheSystemsName) {
    EXPECT_EQ(clsHostInformation().HostName(), QSysInfo::machineHostName());
    Netzwerk net;
    // get_PCName matches both clsHostInformation and the system's host name, and it logs its end
    // line in the Debug log.
    EXPECT_EQ(net.get_PCName(), QSysInfo::machineHostName());
    EXPECT_TRUE(has_line(debug_log(), kSection, "Ende get_PCName"));
}
