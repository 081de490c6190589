/*
 * Tests Netzwerk's dial-up handling with a shell script installed in the temporary folder in place
 * of nmcli. The script logs every argument list to args.log and answers from files that each test
 * writes with put(). SetUp writes the script and points set_nmcli_program at it, and TearDown
 * clears that setting so the default lookup applies again. runs() turns the log back into one
 * argument list per run, so tests can check exactly what was run and in which order. The tests
 * cover listing connection names with nmcli's escapes, falling back to the placeholder, dialling a
 * name as a single argument, skipping when already online, the outcome and number of checks of a
 * dial, event handling while waiting, and the program name taken from the environment.
 */
#include "network/nmcli.h"
#include "network_fixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

namespace {

// The source name under which Netzwerk writes its log lines.
const QString kSection = QStringLiteral("Netzwerk Class");

// A stand-in for NetworkManager's client: it records its arguments (one per line, runs
// separated by "---") and answers from files in its folder: "connections" and "active"
// (terse lists, escapes included), "dial" (what "connection up" does: ok, fail, hang,
// hang-active), "exit" (an exit code for every call, like nmcli without NetworkManager).
const char* const kFakeNmcli = R"(#!/bin/sh
dir=$(dirname "$0")
for a in "$@"; do printf '%s\n' "$a"; done >> "$dir/args.log"
echo --- >> "$dir/args.log"
if [ -f "$dir/exit" ]; then echo "Error: NetworkManager is not running." >&2; exit $(cat "$dir/exit"); fi
case "$*" in
"-t -f NAME connection show") cat "$dir/connections" 2>/dev/null ;;
"-t -f NAME connection show --active") cat "$dir/active" 2>/dev/null ;;
"connection up id "*)
  mode=$(cat "$dir/dial" 2>/dev/null)
  if [ "$mode" = fail ]; then echo "Error: Connection activation failed." >&2; exit 4; fi
  if [ "$mode" = hang ]; then exec sleep 60; fi
  printf '%s\n' "$4" | sed 's/[\\:]/\\&/g' >> "$dir/active"
  if [ "$mode" = hang-active ]; then exec sleep 60; fi
  echo "Connection successfully activated" ;;
*) exit 2 ;;
esac
)";

class DialupTest : public NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        dir_ = env_.root() + "/nm";
        QDir().mkpath(dir_);
        write_all(dir_ + "/nmcli", kFakeNmcli);
        // The script needs the owner's execute bit to be started directly.
        QFile::setPermissions(dir_ + "/nmcli", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        set_nmcli_program(dir_ + "/nmcli");
    }
    void TearDown() override {
        // An empty program makes nmcli_program fall back to TAVI_NMCLI or plain "nmcli", as the
        // last test shows.
        set_nmcli_program(QString());
        NetworkFixture::TearDown();
    }
    void put(const QString& file, const QByteArray& content) {
        write_all(dir_ + "/" + file, content);
    }
    // The argument lists of every run, in order.
    QList<QStringList> runs() const {
        // Starts with one open list; each "---" closes it and opens the next. For example,
        // "a\nb\n---\n" gives [[a, b], []], and removing the trailing empty list leaves [[a, b]].
        // With no log the result is empty.
        QList<QStringList> out{{}};
        for (const QString& line : QString::fromUtf8(read_all(dir_ + "/args.log")).split('\n')) {
            if (line == "---")
                out.append(QStringList());
            else if (!line.isEmpty())
                out.last().append(line);
        }
        out.removeLast();
        return out;
    }
    // Dial-up status lines are logged under the source "Tavi", not under kSection.
    bool status(const QString& text) const { return has_line(status_log(), "Tavi", text); }

    QString dir_;
};

const QStringList kList{"-t", "-f", "NAME", "connection", "show"};
const QStringList kActive = kList + QStringList{"--active"};

} // namespace

TEST_F(DialupTest, EntriesAreTheConnectionNamesUnescaped) {
    // In C++ source, "VPN\\: Büro" is "VPN\: Büro" in the file and reads as "VPN: Büro", while
    // "Back\\\\slash" is "Back\\slash" and reads as "Back\slash". The empty line is dropped.
    put("connections", "DSL Provider\nVPN\\: Büro\nBack\\\\slash\n\nWired connection 1\n");
    Netzwerk net;
    EXPECT_EQ(net.get_Onlineverbindungen(),
              (QStringList{"DSL Provider", "VPN: Büro", "Back\\slash", "Wired connection 1"}));
    EXPECT_EQ(runs(), QList<QStringList>{kList});
    // A lone backslash at the end has nothing to escape and is kept.
    EXPECT_EQ(nmcli_unescape("a\\:b\\\\c\\"), "a:b\\c\\");
}

TEST_F(DialupTest, NoEntriesGiveThePlaceholderAlone) {
    const struct {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"empty list", [&] { put("connections", ""); }},
        {"NetworkManager not running", [&] { put("exit", "8"); }},
        {"no NMClient", [&] { put("exit", "1"); }},
        {"nmcli missing", [&] { set_nmcli_program(dir_ + "/no-such-nmcli"); }},
    };
    for (const auto& c : cases) {
        // Each case first undoes what earlier cases arranged: the exit file and the missing
        // program.
        QFile::remove(dir_ + "/exit");
        set_nmcli_program(dir_ + "/nmcli");
        debug_log().clear_entries();
        c.arrange();
        Netzwerk net;
        EXPECT_EQ(net.get_Onlineverbindungen(), QStringList{placeholder()}) << c.what;
        EXPECT_TRUE(has_line(debug_log(), kSection, "Ende get_Onlineverbindungen")) << c.what;
        // None of these cases is treated as an error. The reason goes to the Debug log only.
        EXPECT_EQ(error_log().entries().size(), 0) << c.what;
    }
    // The reason is in the Debug log.
    bool explained = false;
    for (const LogEntry& e : debug_log().entries())
        explained |= e.text.startsWith("no dial-up entries: ") && e.text.contains("no-such-nmcli");
    EXPECT_TRUE(explained);
}

TEST_F(DialupTest, DialsTheNamedConnectionWithTheNameAsOneLiteralArgument) {
    // The name holds shell metacharacters. If it were passed through a shell, "touch …/pwned"
    // would run, so a missing file shows the name arrived as one argument.
    const QString name = "Mobil; touch " + dir_ + "/pwned $(id) \"'";
    Netzwerk net;
    net.set_online_probe([] { return false; });
    net.set_Onlineverbindung(name);
    net.make_Onlineverbindung();

    ASSERT_GE(runs().size(), 2);
    EXPECT_EQ(runs()[0], (QStringList{"connection", "up", "id", name}));
    // After dialling, the connection is checked through the list of active connections.
    EXPECT_EQ(runs()[1], kActive);
    EXPECT_FALSE(QFileInfo::exists(dir_ + "/pwned"));
    EXPECT_TRUE(status("Starte Onlineverbindung: " + name));
    EXPECT_TRUE(status("Online verbindung wurde hergestellt."));
}

TEST_F(DialupTest, NothingIsDialledWithoutANameOrWhenOnline) {
    Netzwerk net;
    net.set_online_probe([] { return true; });
    net.make_Onlineverbindung(); // no name
    // Without a name, nothing is done, not even the online check's status line.
    EXPECT_FALSE(status("PC ist schon Online"));

    net.set_Onlineverbindung("DSL Provider");
    net.make_Onlineverbindung();
    EXPECT_TRUE(status("PC ist schon Online"));
    // Being online already skips dialling, so nmcli is never run.
    EXPECT_TRUE(runs().isEmpty());
}

TEST_F(DialupTest, OutcomeOfTheDial) {
    const struct {
        const char* dial; // the stand-in's behaviour
        int checks;
        bool connected; // outcome reported
        int maxRuns;    // nmcli runs at most (dial + checks)
    } cases[] = {
        {"fail", 30, false, 10},     // gives up once nmcli has failed, not after 30 checks
        {"hang", 3, false, 4},       // still dialling after the last check: stopped
        {"hang-active", 3, true, 4}, // active before nmcli returns
        {"ok", 3, true, 4},
    };
    for (const auto& c : cases) {
        status_log().clear_entries();
        // Each case starts from an empty log and no active connections, so runs and results do not
        // carry over.
        QFile::remove(dir_ + "/args.log");
        QFile::remove(dir_ + "/active");
        put("dial", c.dial);
        Netzwerk net;
        net.set_online_probe([] { return false; });
        // 100 ms between checks keeps each case short.
        net.set_dial_timing(c.checks, 100);
        net.set_Onlineverbindung("DSL: Provider");
        net.make_Onlineverbindung();
        EXPECT_EQ(status("Online verbindung wurde hergestellt."), c.connected) << c.dial;
        EXPECT_EQ(status("Online Verbindung konnte nicht hergestellt werden."), !c.connected)
            << c.dial;
        EXPECT_LE(runs().size(), c.maxRuns) << c.dial;
        EXPECT_TRUE(has_line(debug_log(), kSection, "Ende make_Onlineverbindung")) << c.dial;
    }
}

TEST_F(DialupTest, MissingClientMeansNotConnected) {
    set_nmcli_program(dir_ + "/no-such-nmcli");
    Netzwerk net;
    net.set_online_probe([] { return false; });
    net.set_Onlineverbindung("DSL Provider");
    net.make_Onlineverbindung();
    EXPECT_TRUE(status("Online Verbindung konnte nicht hergestellt werden."));
    // A missing client is reported as not connected, without an Error log entry.
    EXPECT_EQ(error_log().entries().size(), 0);
}

TEST_F(DialupTest, WaitingForTheConnectionLetsEventsRun) {
    put("dial", "hang");
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    Netzwerk net;
    net.set_online_probe([] { return false; });
    // 4 checks at 100 ms with a dial that never finishes gives at least 400 ms of waiting.
    net.set_dial_timing(4, 100);
    net.set_Onlineverbindung("DSL Provider");
    QElapsedTimer elapsed;
    elapsed.start();
    net.make_Onlineverbindung();
    EXPECT_GE(elapsed.elapsed(), 400);
    // The 20 ms timer can only tick if events are handled during that wait.
    EXPECT_GE(ticks, 4);
}

TEST_F(DialupTest, ProgramNameFromTheEnvironment) {
    set_nmcli_program(QString());
    // The environment variable is used only while no program has been set explicitly.
    qputenv("TAVI_NMCLI", "/opt/fake/nmcli");
    EXPECT_EQ(nmcli_program(), "/opt/fake/nmcli");
    qunsetenv("TAVI_NMCLI");
    EXPECT_EQ(nmcli_program(), "nmcli");
}
