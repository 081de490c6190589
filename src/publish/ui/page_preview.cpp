/*
 * Shows a local page file in an embedded Qt WebEngine view and keeps track of whether the last
 * load finished and whether it succeeded. The view's loadStarted and loadFinished signals drive
 * the two flags, and showFile clears the done flag itself so that a new request never reads as
 * finished early. The environment step runs in the constructor so that it precedes the first view.
 */
#include "publish/ui/page_preview.h"

#include "core/ui/translate_window.h"

#include <QVBoxLayout>
#include <QWebEngineView>

#include <unistd.h>

namespace {

// Before the first view starts the browser engine.
void allow_engine_as_root() {
    // Only a process with effective user id 0 gets the variable, and a value the user already set
    // is left as it is; qputenv has to run before the engine starts to take effect.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace

PagePreview::PagePreview(QWidget* parent) : QWidget(parent) {
    allow_engine_as_root();
    view_ = new QWebEngineView(this);
    view_->setProperty(kInnerPartProperty, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Any new load, including one started by a link in the page, marks the preview as not done
    // until loadFinished arrives.
    connect(view_, &QWebEngineView::loadStarted, this, [this] { done_ = false; });
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        done_ = true;
        ok_ = ok;
        emit loadFinished(ok);
    });
}

void PagePreview::showFile(const QString& path) {
    // Stopping first ends the pending load, and clearing done_ here keeps loadDone false from the
    // call until the new file's loadFinished, even before loadStarted is emitted.
    view_->stop();
    done_ = false;
    view_->setUrl(QUrl::fromLocalFile(path));
}

QUrl PagePreview::url() const {
    return view_->url();
}
