#include "network/page_fetch.h"

#include "core/event_wait.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

PageFetch fetch_page(const QString& address, int timeoutMs) {
    PageFetch result;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        result.problem = QStringLiteral("not an http or https address: ") + address;
        return result;
    }
    if (!QCoreApplication::instance()) {
        result.problem = QStringLiteral("no event loop for the transfer");
        return result;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    // The reply buffers at most one byte past the limit, so a larger answer is seen (and
    // dropped) without being taken whole.
    reply->setReadBufferSize(kMaxPageBytes + 1);
    bool tooLarge = false;
    const auto checkSize = [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (reply->bytesAvailable() > kMaxPageBytes ||
            (length.isValid() && length.toLongLong() > kMaxPageBytes)) {
            tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, checkSize);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, checkSize);
    // The transfer timeout counts from the last progress; the deadline bounds the whole
    // fetch, so a server that trickles bytes cannot hold the caller longer either.
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        late = true;
        reply->abort();
    });
    deadline.start(timeoutMs);
    if (!EventWait::until(url.host(), [reply] { return reply->isFinished(); })) reply->abort();
    deadline.stop();

    const QString tooLargeProblem =
        QStringLiteral("answer larger than %1 bytes").arg(kMaxPageBytes);
    if (tooLarge) {
        result.problem = tooLargeProblem;
    } else if (late || reply->error() == QNetworkReply::OperationCanceledError) {
        result.problem = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.problem = reply->errorString();
    } else {
        const QByteArray body = reply->read(kMaxPageBytes + 1);
        if (body.size() > kMaxPageBytes)
            result.problem = tooLargeProblem;
        else
            result.body = QString::fromUtf8(body);
    }
    delete reply;
    return result;
}
