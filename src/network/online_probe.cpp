/*
 * Decides whether the computer is online. Qt's network information backend is asked first when it
 * supports reachability. When that is unavailable or the answer is Unknown, the kernel's IPv4
 * routing table in /proc/net/route is read, and an up default route counts as online.
 */
#include "network/online_probe.h"

#include "core/logs.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkInformation>

namespace {

const QString kOwner = QStringLiteral("Netzwerk Class");

// The backend is loaded once; a failure is not retried, nor logged again.
QNetworkInformation* reachability_backend() {
    // Loading is attempted only once per process, and only once an application object exists;
    // later calls reuse whatever instance the first attempt produced.
    static bool tried = false;
    if (!QCoreApplication::instance()) return nullptr;
    if (!tried) {
        tried = true;
        if (!QNetworkInformation::instance() && !QNetworkInformation::loadBackendByFeatures(
                                                    QNetworkInformation::Feature::Reachability)) {
            log_debug(kOwner, QStringLiteral("no network information backend with reachability; "
                                             "the default route decides"));
        }
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    if (info && info->supports(QNetworkInformation::Feature::Reachability)) return info;
    return nullptr;
}

} // namespace

bool has_default_route(const QString& routeTable) {
    const QStringList lines = routeTable.split(u'\n', Qt::SkipEmptyParts);
    // Columns: Iface Destination Gateway Flags ...; the first line is the header.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cols = lines[i].simplified().split(u' ');
        if (cols.size() < 4) continue;
        bool ok = false;
        const uint flags = cols[3].toUInt(&ok, 16);
        // The row must have Destination 00000000 and the RTF_UP bit set. For example, Flags "0003"
        // parses as hex 3, bit 0x1 is set, and the result is true.
        if (ok && cols[1] == u"00000000" && (flags & 0x1u)) return true; // RTF_UP
    }
    return false;
}

bool system_reports_online() {
    if (QNetworkInformation* info = reachability_backend()) {
        switch (info->reachability()) {
        case QNetworkInformation::Reachability::Online:
            return true;
        case QNetworkInformation::Reachability::Disconnected:
        case QNetworkInformation::Reachability::Local:
        case QNetworkInformation::Reachability::Site:
            return false;
        case QNetworkInformation::Reachability::Unknown:
            break;
        }
    }
    // Reached when there is no usable backend or the answer is Unknown. An unreadable route file
    // counts as offline.
    QFile route(QStringLiteral("/proc/net/route"));
    if (!route.open(QIODevice::ReadOnly)) return false;
    return has_default_route(QString::fromLatin1(route.readAll()));
}
