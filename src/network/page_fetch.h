#pragma once

#include <QString>
#include <QtGlobal>

// One HTTP(S) GET of a page as text, for the IP echo pages.
//
// Waits through EventWait (pending events run, handlers may re-enter) until the page
// has arrived, the request failed, or timeoutMs has passed (then it is aborted).
// Redirects are followed as far as they do not leave HTTPS for HTTP.
// Thread contract: GUI thread; needs a QCoreApplication.

struct PageFetch {
    QString body;    // the page as UTF-8 text; empty after any failure
    QString problem; // the failure's description; empty on success
};

// The largest page taken; a larger answer (announced or as it arrives) is a failure and is
// not read further.
constexpr qint64 kMaxPageBytes = 64 * 1024;

// Only http and https addresses are fetched; an answer with an HTTP error status counts as
// a failure (its body is an error page, not the page asked for).
PageFetch fetch_page(const QString& address, int timeoutMs);
