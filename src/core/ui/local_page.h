#pragma once

#include <QUrl>
#include <QWebEnginePage>

// The page of an embedded browser that shows one local page file the program generated
// (the viewer page, the conference page) and nothing else. The file may load pictures
// from the network, the webcams' live pictures on their own ports: Qt WebEngine forbids
// that to pages from files unless the page allows it, and this page allows it for itself.
// So that no other file gets that right, the page stays on its file: the browser follows
// no link out of it, nor a script's move to another address; linkClicked reports either
// (the browser does not tell them apart) for the window to handle. Frames inside the page
// (the chat) load and navigate as in any browser. GUI thread only.
class LocalPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit LocalPage(QObject* parent = nullptr);

    // Stops what is loading and shows the file (anew when it is shown already).
    void showFile(const QString& path);

signals:
    // A click on a link that leads out of the page (or a script's move elsewhere); the page
    // stays where it is.
    void linkClicked(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QUrl file_;
    QUrl refused_; // the last address the page did not go to
};
