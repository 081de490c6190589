#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QWebEngineView;

// The embedded browser of the web client window: shows a local page file. Chromium (Qt
// WebEngine) refuses to run as root with its sandbox; as root the program runs it without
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

signals:
    void loadFinished(bool ok);

private:
    QWebEngineView* view_ = nullptr;
    bool done_ = false;
    bool ok_ = false;
};
