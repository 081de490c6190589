#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The three system sources of local addresses that the network object collects its
// candidate list from. Each reports its raw data; the limits per source and the rules for
// skipping entries belong to the collector (Netzwerk::get_IPs).
//
// A source that fails sets error to the system's description and returns what it has.
// Thread contract: GUI thread (the host name lookup blocks).

struct AdapterAddresses {
    QList<QStringList> adapters; // per network adapter, in adapter order, its IPv4 addresses
    QString error;
};

struct AddressRows {
    QStringList rows; // every IPv4 address the system has, in table order, dotted form
    QString error;
};

struct AddressSources {
    // 1: the configured adapters (up, running, not loopback) and their IPv4 addresses.
    std::function<AdapterAddresses()> adapters;
    // 2: the system's table of IPv4 addresses, every row.
    std::function<AddressRows()> addressTable;
    // 3: the IPv4 addresses the local host name resolves to.
    std::function<AddressRows()> hostAddresses;
};

// The real sources of this system.
AddressSources system_address_sources();
