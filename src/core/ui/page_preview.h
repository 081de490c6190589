#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class LocalPage;
class QWebEngineView;

// The embedded browser of a window that shows a page file the program generated, with the
// live pictures the page loads from the webcams' ports (see LocalPage: the view stays on
// its file and reports clicks on links that lead elsewhere). Each live picture is a viewer
// of its webcam, whose pictures are made while someone watches: a hidden view lets its page
// go, connections and all, and loads it anew when it is shown again. Chromium (Qt WebEngine)
// refuses to run as root with its sandbox; as root the program runs it without
// (QTWEBENGINE_DISABLE_SANDBOX), as any other user with it. GUI thread only.
class PagePreview : public QWidget {
    Q_OBJECT
public:
    explicit PagePreview(QWidget* parent = nullptr);

    // Stops what is loading and shows the file.
    void showFile(const QString& path);
    QUrl url() const;
    // Whether the last load has finished, and whether it succeeded.
    bool loadDone() const { return done_; }
    bool loadOk() const { return ok_; }
    QWebEngineView* view() const { return view_; }
    LocalPage* page() const { return page_; }

signals:
    void loadFinished(bool ok);
    // A click on a link that leads out of the page; the view stays on the page.
    void linkClicked(const QUrl& url);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWebEngineView* view_ = nullptr;
    LocalPage* page_ = nullptr;
    bool done_ = false;
    bool ok_ = false;
};
