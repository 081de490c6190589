#include "core/ui/local_page.h"

#include <QWebEngineSettings>

LocalPage::LocalPage(QObject* parent) : QWebEnginePage(parent) {
    // Pictures from the webcams' ports. This setting concerns pages from local files only,
    // and this page shows none but its own (acceptNavigationRequest); pages from the
    // network keep every rule, and no page is given more access to files.
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // A move to about:blank (the conference page's link of a missing address) does not ask
    // acceptNavigationRequest: it is reported as well, and the file shown again.
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (file_.isEmpty() || url.isEmpty() || url.adjusted(QUrl::RemoveFragment) == file_) return;
        if (url != refused_) emit linkClicked(url); // else reported already
        refused_ = url;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (this->url().adjusted(QUrl::RemoveFragment) != file_) setUrl(file_);
            },
            Qt::QueuedConnection);
    });
}

void LocalPage::showFile(const QString& path) {
    triggerAction(Stop);
    file_ = QUrl::fromLocalFile(path);
    refused_.clear();
    setUrl(file_);
}

bool LocalPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (!isMainFrame) return true;
    if (!file_.isEmpty() && url.adjusted(QUrl::RemoveFragment) == file_) return true; // its file
    if (type == NavigationTypeLinkClicked) emit linkClicked(url);
    refused_ = url;
    return false;
}
