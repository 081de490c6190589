/*
 * Collects the machine's IPv4 addresses in three ways: grouped per up, running, non-loopback
 * adapter, from the flat list of all interface addresses, and by resolving the host name.
 * system_address_sources hands the three collectors out together, and each keeps only IPv4 entries
 * through is_ipv4.
 */
#include "network/address_sources.h"

#include "network/host_information.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace {

bool is_ipv4(const QHostAddress& a) {
    return a.protocol() == QAbstractSocket::IPv4Protocol;
}

AdapterAddresses adapter_addresses() {
    AdapterAddresses out;
    const auto wanted = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if ((nic.flags() & wanted) != wanted) continue;
        if (nic.flags() & QNetworkInterface::IsLoopBack) continue;
        QStringList addresses;
        for (const QNetworkAddressEntry& entry : nic.addressEntries())
            if (is_ipv4(entry.ip())) addresses.append(entry.ip().toString());
        // An adapter without IPv4 addresses still adds an empty list, so the list count equals the
        // number of interfaces that passed both flag checks.
        out.adapters.append(addresses);
    }
    return out;
}

AddressRows address_table() {
    AddressRows out;
    // Unlike adapter_addresses, this skips the up, running and loopback checks and does not group
    // addresses by adapter.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (is_ipv4(a)) out.rows.append(a.toString());
    return out;
}

AddressRows host_addresses() {
    AddressRows out;
    const QString name = clsHostInformation().HostName();
    if (name.isEmpty()) {
        out.error = QStringLiteral("gethostname failed");
        return out;
    }
    // fromName blocks until the lookup finishes; on failure rows stay empty and error holds the
    // resolver's message.
    const QHostInfo info = QHostInfo::fromName(name);
    if (info.error() != QHostInfo::NoError) {
        out.error = info.errorString();
        return out;
    }
    for (const QHostAddress& a : info.addresses())
        if (is_ipv4(a)) out.rows.append(a.toString());
    return out;
}

} // namespace

AddressSources system_address_sources() {
    return {adapter_addresses, address_table, host_addresses};
}
