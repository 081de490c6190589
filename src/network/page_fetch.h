#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class QObject;

// One HTTP(S) GET of a page as text, for the IP echo pages and the update's version file.
//
// The fetch ends when the page has arrived, the request failed, or timeoutMs has passed
// (then it is aborted; the limit bounds the whole fetch, so a server that trickles bytes
// cannot hold it longer). Redirects are followed as far as they do not leave HTTPS for HTTP.
// Thread contract: GUI thread; needs a QCoreApplication.

struct PageFetch {
    QString body;    // the page as UTF-8 text; empty after any failure
    QString problem; // the failure's description; empty on success
};

// The largest page taken; a larger answer (announced or as it arrives) is a failure and is
// not read further.
constexpr qint64 kMaxPageBytes = 64 * 1024;

using PageFetched = std::function<void(const PageFetch&)>;

// Starts the fetch and returns at once; done gets the result exactly once, from the event
// loop (never inside this call), and no wait of ours runs around it. The fetch belongs to
// context: once context is gone the transfer is aborted and done never runs. Without a
// QCoreApplication, done runs at once with the problem.
//
// Only http and https addresses are fetched; an answer with an HTTP error status counts as
// a failure (its body is an error page, not the page asked for).
void fetch_page_async(const QString& address, int timeoutMs, QObject* context, PageFetched done);

// The same, waiting through EventWait (pending events run, handlers may re-enter) for the
// result. For callers that need the page before they can go on.
PageFetch fetch_page(const QString& address, int timeoutMs);
