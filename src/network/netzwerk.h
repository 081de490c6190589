#pragma once

#include "core/setting.h"
#include "core/state_record.h"
#include "network/address_sources.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QObject;
struct PageFetch;

// The network object: the addresses under which the webcams are reached (local address,
// computer name, current Internet address), the candidate local addresses, the IP echo
// pages that tell the public address, the online state and the dial-up connection.
//
// Its settings live in the section "Netzwerk Class"; each setter writes its key at once,
// Init_Netzwerk reads them all. Every operation traces itself (Debug "Start"/"Ende" + name)
// and turns its failures into Error lines "Netzwerk Class / <name>".
//
// Thread contract: GUI thread only. Get_ip_from_website and the dial-up operations wait
// through EventWait, so handlers may run (and re-enter) while they wait;
// fetchIpFromWebsite answers by callback instead.
class Netzwerk {
public:
    static constexpr const char* kSection = "Netzwerk Class";
    static constexpr int kIpCount = 10;       // entries of get_IPs
    static constexpr int kMaxIpWebsite = 255; // numbers 0 .. 255 of the echo page list
    static constexpr int kFetchTimeoutMs = 15000;
    static constexpr int kDialChecks = 30; // dialling waits up to 30 x 500 ms
    static constexpr int kDialIntervalMs = 500;

    // The echo pages stored on the first start, and the bare home page of the public
    // service that older settings may hold as page 2.
    static const QString kDefaultEchoPage1;
    static const QString kDefaultEchoPage2;
    static const QString kFormerEchoPage2;

    Netzwerk();

    // --- Stored properties ---------------------------------------------------------------
    QString Onlineverbindung() const { return onlineverbindung_; }
    void set_Onlineverbindung(const QString& v);
    // 1-based position in get_IPs of the Internet address; 0 = choose automatically.
    qint16 wievielte_IP() const { return wievielteIp_; }
    void set_wievielte_IP(qint16 v);
    QString IPWebsite() const { return ipWebsite_; }
    void set_IPWebsite(const QString& v);
    bool auto_online() const { return autoOnline_; }
    void set_auto_online(bool v);
    bool auto_IPcheck() const { return autoIpCheck_; }
    void set_auto_IPcheck(bool v);
    bool auto_IPcheck_website() const { return autoIpCheckWebsite_; }
    void set_auto_IPcheck_website(bool v);
    // The current Internet address; the setter also writes a Status line.
    QString akt_IP() const { return aktIp_; }
    void set_akt_IP(const QString& v);
    // Highest number used in the echo page list.
    qint16 IPWebsiteCount() const { return ipWebsiteCount_; }
    void set_IPWebsiteCount(qint16 v);

    // --- Not stored ----------------------------------------------------------------------
    QString lokal_IP() const { return lokalIp_; }
    QString LAN_Name() const { return lanName_; }

    // --- Operations ----------------------------------------------------------------------
    void Init_Netzwerk();
    // kIpCount candidate local addresses, placeholders in the empty positions.
    QStringList get_IPs();

    // The non-empty echo pages in number order.
    QStringList get_IPWebsites();
    // The echo page stored under number n ("" when unused).
    QString ip_website(int n);
    // Stores the page under the next number (IPWebsiteCount + 1).
    void add_ip_website(const QString& address);
    // Empties the first number (0 .. IPWebsiteCount) holding the page; the count stays.
    void remove_ip_website(const QString& address);

    // The public address an echo page reports, "127.0.0.1" when it tells none.
    QString Get_ip_from_website(const QString& address);
    // The same without waiting: done gets the address from the event loop (the operation's
    // Debug "Ende" line and the normal pointer come with it); nothing runs once context is
    // gone.
    void fetchIpFromWebsite(const QString& address, QObject* context,
                            std::function<void(const QString& ip)> done);
    // Decides akt_IP from the enabled automatic checks.
    void Auto_Set_InternetIP();

    // "ONLINE" (light green) or "OFFLINE" (light red).
    StateRecord get_Onlinestatus();
    // The system's dial-up entries; the placeholder alone when there are none.
    QStringList get_Onlineverbindungen();
    // Dials Onlineverbindung unless it is empty or the computer is online already.
    void make_Onlineverbindung();
    // The host name, "Error" when the system does not tell it.
    QString get_PCName();

    // Opening the network window: Status "Öffne Netzwerk ...", the password check of the
    // network settings (9) and, when it passes, open (loads, shows and focuses the
    // window); clear_statuspanel. Closing it: Status "Unload Netzwerk ...", close.
    void show_Netzwerk(const std::function<void()>& open);
    void unload_Netzwerk(const std::function<void()>& close);

    // --- Seams for tests -----------------------------------------------------------------
    void set_address_sources(AddressSources sources) { sources_ = std::move(sources); }
    void set_online_probe(std::function<bool()> probe) { onlineProbe_ = std::move(probe); }
    void set_fetch_timeout_ms(int ms) { fetchTimeoutMs_ = ms; }
    void set_dial_timing(int checks, int intervalMs) {
        dialChecks_ = checks;
        dialIntervalMs_ = intervalMs;
    }

private:
    bool online();
    // The address in a fetched echo page, loopback with the Error line when it holds none.
    static QString ip_from_page(const QString& address, const PageFetch& page);

    // Before Init_Netzwerk the declared defaults.
    Stored<QString> onlineverbindung_;
    Stored<qint16> wievielteIp_;
    Stored<QString> ipWebsite_;
    Stored<bool> autoOnline_;
    Stored<bool> autoIpCheck_;
    Stored<bool> autoIpCheckWebsite_;
    Stored<QString> aktIp_;
    Stored<qint16> ipWebsiteCount_;
    QString lokalIp_ = QStringLiteral("127.0.0.1");
    QString lanName_;

    AddressSources sources_;
    std::function<bool()> onlineProbe_;
    int fetchTimeoutMs_ = kFetchTimeoutMs;
    int dialChecks_ = kDialChecks;
    int dialIntervalMs_ = kDialIntervalMs;
};

// The one network object of the program.
Netzwerk& netzwerk();
