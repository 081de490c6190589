#pragma once

#include <QString>
#include <QStringList>

// The viewers an encoder has seen since its start: parallel lists, the address of each
// viewer (ClientNames), the time of day it connected (ClientTimes) and its kind (ClientKinds:
// "player", "Windows Media" or "browser", see media::viewerKindName). An address is
// listed once; a disconnect empties its entries but keeps their slots. At most kMaxEntries
// entries: a viewer that would pass the limit starts the lists anew at position 0.
// Plain data, GUI thread.
class ViewerList {
public:
    static constexpr int kMaxEntries = 30000;

    // One empty entry in each list (the state after a start).
    void reset();
    // A viewer of `kind` connected at the time of day `time`; an address already listed is
    // ignored.
    void connected(const QString& address, const QString& time, const QString& kind = {});
    // Empties every entry of the address.
    void disconnected(const QString& address);

    const QStringList& ClientNames() const { return names_; }
    const QStringList& ClientTimes() const { return times_; }
    const QStringList& ClientKinds() const { return kinds_; }
    // Addresses listed now (not emptied).
    int active() const;

private:
    QStringList names_{QString()};
    QStringList times_{QString()};
    QStringList kinds_{QString()};
};
