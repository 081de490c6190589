/*
 * Keeps the settings of the program's single network object and carries out its network
 * operations. get_IPs gathers candidate local addresses from three replaceable sources, and the IP
 * echo pages live in settings as a numbered list. Auto_Set_InternetIP combines the address list
 * and an echo page to decide aktIp_. The online state and dial-up go through a probe and the nmcli
 * helpers. Each setter writes its setting at once, while Init_Netzwerk seeds the echo list and
 * then loads every stored value. get_IPs and Auto_Set_InternetIP share wievielteIp_, and
 * Auto_Set_InternetIP reads it only after get_IPs has run.
 */
#include "network/netzwerk.h"

#include "core/authorization.h"
#include "core/busy_pointer.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/setting.h"
#include "network/host_information.h"
#include "network/nmcli.h"
#include "network/online_probe.h"
#include "network/page_fetch.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// The section name serves both as the owner of every setting here and as the log source.
const QString kOwner = QString::fromLatin1(Netzwerk::kSection);
const QString kLoopback = QStringLiteral("127.0.0.1");

// The system's dial-up list has room for this many entries.
constexpr int kMaxConnections = 256;
// Addresses taken from one adapter and rows read from the address table.
constexpr int kPerAdapter = 9;
constexpr int kTableRows = 11;
// The password protection of the network settings.
constexpr int kNetworkProtection = 9;

// Keys of the section with the defaults used until a value has been stored.
const Setting<QString> kOnlineverbindung{kOwner, "mvarOnlineverbindung", QString()};
const Setting<qint16> kWievielteIp{kOwner, "mvarwievielte_IP", 0};
const Setting<QString> kIpWebsite{kOwner, "mvarIPWebsite", QString()};
const Setting<bool> kAutoOnline{kOwner, "mvarauto_online", false};
const Setting<bool> kAutoIpCheck{kOwner, "mvarauto_IPcheck", true};
const Setting<bool> kAutoIpCheckWebsite{kOwner, "mvarauto_IPcheck_website", false};
const Setting<QString> kAktIp{kOwner, "mvarakt_IP", kLoopback};
const Setting<qint16> kIpWebsiteCount{kOwner, "mvarIPWebsiteCount", 0};
// The echo page list: page n under kIpWebsites.numbered(n), "" when unused.
const Setting<QString> kIpWebsites{kOwner, "IPWebsites", QString()};

// Collects distinct addresses up to the list's size.
class Collector {
public:
    void take(const QString& address) {
        if (full() || address.isEmpty() || address == kLoopback || found_.contains(address)) return;
        found_.append(address);
    }
    // Full at kIpCount (10) entries, so sources read later only fill the positions that remain.
    bool full() const { return found_.size() >= Netzwerk::kIpCount; }
    QStringList& found() { return found_; }

private:
    QStringList found_;
};

} // namespace

const QString Netzwerk::kDefaultEchoPage1 = QStringLiteral("http://checkip.amazonaws.com/");
const QString Netzwerk::kDefaultEchoPage2 = QStringLiteral("https://api.ipify.org/");
const QString Netzwerk::kFormerEchoPage2 = QStringLiteral("http://www.ipify.org/");

// The address sources and the online probe start as the real system ones; the test seams replace
// them afterwards.
Netzwerk::Netzwerk()
    : onlineverbindung_(kOnlineverbindung), wievielteIp_(kWievielteIp), ipWebsite_(kIpWebsite),
      autoOnline_(kAutoOnline), autoIpCheck_(kAutoIpCheck, true),
      autoIpCheckWebsite_(kAutoIpCheckWebsite), aktIp_(kAktIp, kLoopback),
      ipWebsiteCount_(kIpWebsiteCount), sources_(system_address_sources()),
      onlineProbe_(system_reports_online) {}

// --- Stored properties -------------------------------------------------------------------

void Netzwerk::set_Onlineverbindung(const QString& v) {
    onlineverbindung_.set(v);
}

void Netzwerk::set_wievielte_IP(qint16 v) {
    wievielteIp_.set(v);
}

void Netzwerk::set_IPWebsite(const QString& v) {
    ipWebsite_.set(v);
}

void Netzwerk::set_auto_online(bool v) {
    autoOnline_.set(v);
}

void Netzwerk::set_auto_IPcheck(bool v) {
    autoIpCheck_.set(v);
}

void Netzwerk::set_auto_IPcheck_website(bool v) {
    autoIpCheckWebsite_.set(v);
}

void Netzwerk::set_akt_IP(const QString& v) {
    aktIp_.set(v);
    log_status(kOwner, QStringLiteral("setze aktuelle IP auf: ") + v);
}

void Netzwerk::set_IPWebsiteCount(qint16 v) {
    ipWebsiteCount_.set(v);
}

// --- Start-up ----------------------------------------------------------------------------

void Netzwerk::Init_Netzwerk() {
    Trace trace(kOwner, QStringLiteral("Init_Netzwerk"));
    log_status(QStringLiteral("Tavi"), QStringLiteral("Initialisieren Netzwerk Class ..."));
    // lokalIp_ is reset to loopback on every start, and lanName_ is taken from the host name, or
    // "Error" when that cannot be read.
    lokalIp_ = kLoopback;
    lanName_ = get_PCName();

    // The count must be loaded first because add_ip_website numbers from it. On a first start it
    // is 0, so the two defaults go under numbers 1 and 2 and the count becomes 2.
    ipWebsiteCount_.load();
    if (ipWebsiteCount_ == 0) {
        add_ip_website(kDefaultEchoPage1);
        add_ip_website(kDefaultEchoPage2);
    }
    // Settings of older versions name the public service's home page, which no longer
    // answers with the bare address; its automation page replaces it.
    if (ip_website(2) == kFormerEchoPage2) {
        // The old page's number is emptied and the replacement goes under the next number. For
        // example, with count 2 it lands under 3, and number 2 stays empty, so get_IPWebsites
        // skips it.
        kIpWebsites.numbered(2).write(QString());
        add_ip_website(kDefaultEchoPage2);
    }

    // The remaining settings are loaded after the echo list handling, which touches only the count
    // and the page keys.
    aktIp_.load();
    autoOnline_.load();
    autoIpCheck_.load();
    autoIpCheckWebsite_.load();
    onlineverbindung_.load();
    wievielteIp_.load();
    ipWebsite_.load();
    clear_statuspanel();
}

// --- Local addresses ---------------------------------------------------------------------

QStringList Netzwerk::get_IPs() {
    Trace trace(kOwner, QStringLiteral("get_IPs"));
    Collector ips;

    {
        // A failure of the adapter query is no surprise on every system: Debug only.
        log_debug(kOwner, QStringLiteral("Start get_IPs1"));
        // A missing source function is treated as a source that returned nothing and reported no
        // error.
        const AdapterAddresses source =
            sources_.adapters ? sources_.adapters() : AdapterAddresses{};
        for (const QStringList& adapter : source.adapters) {
            int taken = 0;
            for (const QString& address : adapter) {
                if (address.isEmpty()) continue;
                // Only non-empty entries count, duplicates included. An adapter with 12 addresses
                // offers its first 9 to the collector and stops at the tenth.
                if (++taken > kPerAdapter) break;
                ips.take(address);
            }
        }
        if (source.error.isEmpty())
            log_debug(kOwner, QStringLiteral("Ende get_IPs1"));
        else
            log_debug(kOwner + QStringLiteral(" / get_IPs1"), source.error);
    }
    {
        Trace step(kOwner, QStringLiteral("get_IPs2"));
        const AddressRows source = sources_.addressTable ? sources_.addressTable() : AddressRows{};
        // mid(0, 11) also copes with tables shorter than 11 rows.
        for (const QString& row : source.rows.mid(0, kTableRows))
            if (row != u"0.0.0.0") ips.take(row);
        if (!source.error.isEmpty()) step.fail(source.error);
    }
    {
        Trace step(kOwner, QStringLiteral("get_IPs3"));
        const AddressRows source =
            sources_.hostAddresses ? sources_.hostAddresses() : AddressRows{};
        for (const QString& address : source.rows)
            ips.take(address);
        if (!source.error.isEmpty()) step.fail(source.error);
    }

    // Source order sets the positions: adapter addresses first, then table rows, then host-name
    // addresses. Positions left empty get the placeholder, so the list always has 10 entries.
    QStringList list = ips.found();
    while (list.size() < kIpCount)
        list.append(languages().platzhalter());

    // Choosing automatically: the last public address wins, else the first position. The
    // choice is not stored; the operator's own choice is.
    if (wievielteIp_ == 0) {
        // Each public address overwrites the choice, so the last one wins. For example, with
        // public addresses at indices 1 and 3 the choice is 4; with none it stays 1.
        qint16 chosen = 1;
        for (int i = 0; i < list.size(); ++i)
            if (is_public_ip(list[i])) chosen = qint16(i + 1);
        wievielteIp_.keep(chosen);
    }
    return list;
}

// --- IP echo pages -----------------------------------------------------------------------

QStringList Netzwerk::get_IPWebsites() {
    Trace trace(kOwner, QStringLiteral("get_IPWebsites"));
    QStringList pages;
    // Numbers 0 up to 255, or up to the count when the count is higher, are read. Number 0 is read
    // too, although add_ip_website starts at 1.
    const int last = std::max<int>(kMaxIpWebsite, ipWebsiteCount_);
    for (int n = 0; n <= last; ++n) {
        const QString page = kIpWebsites.numbered(n).read();
        if (!page.isEmpty()) pages.append(page);
    }
    return pages;
}

QString Netzwerk::ip_website(int n) {
    return kIpWebsites.numbered(n).read();
}

void Netzwerk::add_ip_website(const QString& address) {
    Trace trace(kOwner, QStringLiteral("add_ip_website"));
    // Refusing at the qint16 maximum keeps the count from wrapping to a negative number.
    if (ipWebsiteCount_ == std::numeric_limits<qint16>::max()) {
        trace.fail(QStringLiteral("no free number for another IP echo page"));
        return;
    }
    // The count is raised and stored first, then the page is written under the new count. For
    // example, count 3 stores the page as number 4.
    set_IPWebsiteCount(qint16(ipWebsiteCount_ + 1));
    kIpWebsites.numbered(ipWebsiteCount_).write(address);
}

void Netzwerk::remove_ip_website(const QString& address) {
    Trace trace(kOwner, QStringLiteral("remove_ip_website"));
    // Scans numbers 0 to the count and empties only the first match, so a duplicate under a higher
    // number stays.
    for (int n = 0; n <= ipWebsiteCount_; ++n) {
        const Setting<QString> page = kIpWebsites.numbered(n);
        if (page.read() == address) {
            page.write(QString());
            return;
        }
    }
}

QString Netzwerk::Get_ip_from_website(const QString& address) {
    Trace trace(kOwner, QStringLiteral("Get_ip_from_website"));
    // The busy pointer lasts until the page has been fetched and parsed, because it is destroyed
    // on return.
    BusyPointer busy;
    return ip_from_page(address, fetch_page(address, fetchTimeoutMs_));
}

void Netzwerk::fetchIpFromWebsite(const QString& address, QObject* context,
                                  std::function<void(const QString& ip)> done) {
    // Both end when the answer has been handed on, or when the fetch goes with its context.
    auto trace = std::make_shared<Trace>(kOwner, QStringLiteral("Get_ip_from_website"));
    // Shared ownership lets the callback keep the trace and the busy pointer alive. They end when
    // the callback is destroyed, after it runs or when the fetch is dropped with its context.
    auto busy = std::make_shared<BusyPointer>();
    fetch_page_async(address, fetchTimeoutMs_, context,
                     [address, trace, busy, done = std::move(done)](const PageFetch& page) {
                         const QString ip = ip_from_page(address, page);
                         if (done) done(ip);
                     });
}

QString Netzwerk::ip_from_page(const QString& address, const PageFetch& page) {
    if (!page.problem.isEmpty())
        log_debug(kOwner, QStringLiteral("Get_ip_from_website ") + address + QStringLiteral(": ") +
                              page.problem);

    // The prefix lets an address at the very start of the page be found.
    const QString text = QStringLiteral("-----") + page.body;
    // The prefix alone is 5 characters, so a text shorter than 6 means the page body was empty.
    if (text.size() < 6) {
        log_debug(kOwner, QString());
        log_error(kOwner, languages().text(82));
        return kLoopback;
    }
    const QString ip = extract_ip(text);
    // An extracted text shorter than 5 characters is taken as no address and logged before
    // loopback is returned.
    if (ip.size() < 5) {
        log_debug(kOwner, ip);
        log_error(kOwner, languages().text(81));
        return kLoopback;
    }
    return ip;
}

void Netzwerk::Auto_Set_InternetIP() {
    Trace trace(kOwner, QStringLiteral("Auto_Set_InternetIP"));
    const QString placeholder = languages().platzhalter();
    QString candidate;
    if (autoIpCheck_) {
        const QStringList ips = get_IPs();
        // get_IPs has already replaced a 0 setting with its automatic choice, so the 1-based
        // position is checked against the list size before indexing.
        if (wievielteIp_ >= 1 && wievielteIp_ <= ips.size()) {
            const QString& entry = ips[wievielteIp_ - 1];
            if (!entry.isEmpty() && entry != placeholder) candidate = entry;
        }
    }
    // A usable answer from the configured echo page replaces the list's candidate. The page is
    // asked only while at least one echo page is stored.
    if (autoIpCheckWebsite_ && !get_IPWebsites().isEmpty()) {
        const QString answer = Get_ip_from_website(ipWebsite_);
        if (!answer.isEmpty() && answer != placeholder) candidate = answer;
    }
    // With no candidate, the stored value is read again and no Status line is written.
    if (candidate.isEmpty())
        aktIp_.load();
    else
        set_akt_IP(candidate);
}

// --- Online state and dial-up ------------------------------------------------------------

bool Netzwerk::online() {
    // With no probe set, the computer counts as offline.
    return onlineProbe_ && onlineProbe_();
}

StateRecord Netzwerk::get_Onlinestatus() {
    Trace trace(kOwner, QStringLiteral("get_Onlinestatus"));
    if (online()) return {QStringLiteral("ONLINE"), state_colour::kGood};
    return {QStringLiteral("OFFLINE"), state_colour::kBad};
}

QStringList Netzwerk::get_Onlineverbindungen() {
    Trace trace(kOwner, QStringLiteral("get_Onlineverbindungen"));
    const ConnectionList list = nmcli_connections(false);
    if (!list.problem.isEmpty())
        log_debug(kOwner, QStringLiteral("no dial-up entries: ") + list.problem);
    QStringList names;
    for (const QString& name : list.names) {
        // Stops at the 256 entries the list has room for; empty names are dropped without counting
        // toward that limit.
        if (names.size() >= kMaxConnections) break;
        if (!name.isEmpty()) names.append(name);
    }
    if (names.isEmpty()) names.append(languages().platzhalter());
    return names;
}

void Netzwerk::make_Onlineverbindung() {
    Trace trace(kOwner, QStringLiteral("make_Onlineverbindung"));
    const QString name = onlineverbindung_;
    // With no connection chosen, nothing is logged and nothing is dialled.
    if (name.isEmpty()) return;
    const QString source = QStringLiteral("Tavi");
    if (online()) {
        log_status(source, QStringLiteral("PC ist schon Online"));
        return;
    }
    log_status(source, QStringLiteral("Starte Onlineverbindung: ") + name);
    const DialResult dial = nmcli_dial(name, dialChecks_, dialIntervalMs_);
    if (!dial.problem.isEmpty())
        log_debug(kOwner, QStringLiteral("make_Onlineverbindung: ") + dial.problem);
    // Either the connection showing as active or nmcli's clean exit counts as success.
    if (dial.active || dial.dialSucceeded)
        log_status(source, QStringLiteral("Online verbindung wurde hergestellt."));
    else
        log_status(source, QStringLiteral("Online Verbindung konnte nicht hergestellt werden."));
}

QString Netzwerk::get_PCName() {
    Trace trace(kOwner, QStringLiteral("get_PCName"));
    const clsHostInformation host;
    if (host.HostName().isEmpty()) {
        log_error(kOwner, QStringLiteral("Windows Sockets error: gethostname "));
        return QStringLiteral("Error");
    }
    // Surrounding whitespace is trimmed from the name the system reports.
    return host.HostName().trimmed();
}

// --- The network window ------------------------------------------------------------------

void Netzwerk::show_Netzwerk(const std::function<void()>& open) {
    Trace trace(kOwner, QStringLiteral("show_Netzwerk"));
    log_status(kOwner, QStringLiteral("Öffne Netzwerk ..."));
    // The window opens only after the password check for protection 9 passes; the status panel is
    // cleared either way.
    if (verifiziere_authentification(kNetworkProtection) && open) open();
    clear_statuspanel();
}

void Netzwerk::unload_Netzwerk(const std::function<void()>& close) {
    Trace trace(kOwner, QStringLiteral("unload_Netzwerk"));
    log_status(kOwner, QStringLiteral("Unload Netzwerk ..."));
    if (close) close();
    clear_statuspanel();
}

Netzwerk& netzwerk() {
    // Created on the first call and shared by every later caller.
    static Netzwerk instance;
    return instance;
}
