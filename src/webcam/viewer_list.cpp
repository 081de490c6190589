/*
 * Keeps three parallel string lists (names, times, kinds) that grow together by one slot per new
 * address. Disconnecting blanks a slot without removing it, and active() counts the non-empty
 * names.
 */
#include "webcam/viewer_list.h"

void ViewerList::reset() {
    names_ = QStringList{QString()};
    times_ = QStringList{QString()};
    kinds_ = QStringList{QString()};
}

void ViewerList::connected(const QString& address, const QString& time, const QString& kind) {
    if (names_.contains(address)) return;
    // At 30000 slots (the initial empty one plus 29999 addresses), the next new address resets the
    // lists and takes slot 0.
    if (names_.size() >= kMaxEntries) {
        reset();
        names_[0] = address;
        times_[0] = time;
        kinds_[0] = kind;
        return;
    }
    names_.append(address);
    times_.append(time);
    kinds_.append(kind);
}

void ViewerList::disconnected(const QString& address) {
    for (qsizetype i = 0; i < names_.size(); ++i) {
        if (names_[i] != address) continue;
        names_[i].clear();
        if (i < times_.size()) times_[i].clear();
        if (i < kinds_.size()) kinds_[i].clear();
    }
}

int ViewerList::active() const {
    int n = 0;
    for (const QString& name : names_)
        n += name.isEmpty() ? 0 : 1;
    return n;
}
