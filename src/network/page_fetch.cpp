#include "network/page_fetch.h"

#include "core/event_wait.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace {

// The address as a fetchable URL, or the problem.
QString check_address(const QString& address, QUrl* url) {
    *url = QUrl(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url->scheme().toLower();
    if (!url->isValid() || url->host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return QStringLiteral("not an http or https address: ") + address;
    return QString();
}

QString no_answer(int timeoutMs) {
    return QStringLiteral("no answer within %1 ms").arg(timeoutMs);
}

// One running fetch, a child of its caller's context: it goes with the context (the
// manager takes the reply along) and deletes itself once it has answered.
class PageFetcher : public QObject {
public:
    PageFetcher(QObject* context, int timeoutMs, PageFetched done)
        : QObject(context), timeoutMs_(timeoutMs), done_(std::move(done)) {}
    ~PageFetcher() override {
        // Gone with its context: whatever the reply still reports is not answered.
        answered_ = true;
        if (reply_) reply_->disconnect(this);
    }
    PageFetcher(const PageFetcher&) = delete;
    PageFetcher& operator=(const PageFetcher&) = delete;

    void start(const QUrl& url) {
        QNetworkRequest request(url);
        request.setTransferTimeout(timeoutMs_);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        reply_ = manager_.get(request);
        // The reply buffers at most one byte past the limit, so a larger answer is seen (and
        // dropped) without being taken whole.
        reply_->setReadBufferSize(kMaxPageBytes + 1);
        connect(reply_, &QNetworkReply::metaDataChanged, this, &PageFetcher::checkSize);
        connect(reply_, &QNetworkReply::readyRead, this, &PageFetcher::checkSize);
        connect(reply_, &QNetworkReply::finished, this, &PageFetcher::finish);
        // The transfer timeout counts from the last progress; the deadline bounds the whole
        // fetch.
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, [this] {
            late_ = true;
            reply_->abort();
        });
        deadline_.start(timeoutMs_);
    }

    // Answers without a transfer, from the event loop.
    void refuse(const QString& problem) {
        QTimer::singleShot(0, this, [this, problem] { answer(PageFetch{{}, problem}); });
    }

private:
    void checkSize() {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (reply_->bytesAvailable() > kMaxPageBytes ||
            (length.isValid() && length.toLongLong() > kMaxPageBytes)) {
            tooLarge_ = true;
            reply_->abort();
        }
    }

    void finish() {
        deadline_.stop();
        PageFetch result;
        const QString tooLargeProblem =
            QStringLiteral("answer larger than %1 bytes").arg(kMaxPageBytes);
        if (tooLarge_) {
            result.problem = tooLargeProblem;
        } else if (late_ || reply_->error() == QNetworkReply::OperationCanceledError) {
            result.problem = no_answer(timeoutMs_);
        } else if (reply_->error() != QNetworkReply::NoError) {
            result.problem = reply_->errorString();
        } else {
            const QByteArray body = reply_->read(kMaxPageBytes + 1);
            if (body.size() > kMaxPageBytes)
                result.problem = tooLargeProblem;
            else
                result.body = QString::fromUtf8(body);
        }
        answer(result);
    }

    void answer(const PageFetch& result) {
        if (answered_) return;
        answered_ = true;
        deleteLater();
        const PageFetched done = std::move(done_);
        done(result);
    }

    int timeoutMs_;
    PageFetched done_;
    QNetworkAccessManager manager_;
    QNetworkReply* reply_ = nullptr;
    QTimer deadline_;
    bool tooLarge_ = false;
    bool late_ = false;
    bool answered_ = false;
};

} // namespace

void fetch_page_async(const QString& address, int timeoutMs, QObject* context, PageFetched done) {
    if (!QCoreApplication::instance()) {
        done(PageFetch{{}, QStringLiteral("no event loop for the transfer")});
        return;
    }
    QUrl url;
    const QString problem = check_address(address, &url);
    auto* fetcher = new PageFetcher(context, timeoutMs, std::move(done));
    if (problem.isEmpty())
        fetcher->start(url);
    else
        fetcher->refuse(problem);
}

PageFetch fetch_page(const QString& address, int timeoutMs) {
    QUrl url;
    const QString problem = check_address(address, &url);
    if (!problem.isEmpty()) return PageFetch{{}, problem};
    if (!QCoreApplication::instance())
        return PageFetch{{}, QStringLiteral("no event loop for the transfer")};
    std::optional<PageFetch> result;
    {
        QObject context; // a wait that could not start takes the fetch along
        fetch_page_async(address, timeoutMs, &context,
                         [&result](const PageFetch& fetched) { result = fetched; });
        // The fetch's own deadline ends the wait.
        EventWait::until(url.host(), [&result] { return result.has_value(); });
    }
    return result ? *result : PageFetch{{}, no_answer(timeoutMs)};
}
