/*
 * Wraps a QWebEngineView that shows a LocalPage, passes on its link clicks, and tracks whether the
 * last load has finished and succeeded. Hiding the widget discards the page, which drops its
 * connections until it is shown again.
 */
#include "core/ui/page_preview.h"

#include "core/ui/local_page.h"
#include "core/ui/translate_window.h"

#include <QVBoxLayout>
#include <QWebEngineView>

#include <unistd.h>

namespace {

// Before the first view starts the browser engine.
void allow_engine_as_root() {
    // Applies only to the effective root user, and never overrides a value already set in the
    // environment.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace

PagePreview::PagePreview(QWidget* parent) : QWidget(parent) {
    allow_engine_as_root();
    view_ = new QWebEngineView(this);
    // Marks the view as an inner part, so translate_window leaves it alone.
    view_->setProperty(kInnerPartProperty, true);
    page_ = new LocalPage(view_);
    view_->setPage(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    connect(page_, &LocalPage::linkClicked, this, &PagePreview::linkClicked);
    // done_ goes false on every load start and true, together with the result, when the load
    // finishes.
    connect(view_, &QWebEngineView::loadStarted, this, [this] { done_ = false; });
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        done_ = true;
        ok_ = ok;
        emit loadFinished(ok);
    });
}

void PagePreview::showFile(const QString& path) {
    // Cleared at once so that loadDone is false even before loadStarted arrives.
    done_ = false;
    page_->showFile(path);
}

void PagePreview::hideEvent(QHideEvent* event) {
    // Runs the base handler first, so the view has already hidden the page when the check below is
    // made.
    QWidget::hideEvent(event);
    // The view has hidden the page already (children hear of it first).
    if (!page_->isVisible()) page_->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
}

QUrl PagePreview::url() const {
    return view_->url();
}
