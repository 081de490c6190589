#include "network/page_fetch.h"

#include <QCoreApplication>
#include <QEventLoop>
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
    // The transfer timeout counts from the last progress; the deadline bounds the whole
    // fetch, so a server that trickles bytes cannot hold the caller longer either.
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        late = true;
        reply->abort();
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    if (!reply->isFinished()) loop.exec();
    deadline.stop();

    if (late || reply->error() == QNetworkReply::OperationCanceledError) {
        result.problem = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.problem = reply->errorString();
    } else {
        result.body = QString::fromUtf8(reply->readAll());
    }
    delete reply;
    return result;
}
