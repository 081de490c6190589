#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The splash window of start-up: picture, progress bar, version and notice.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    // hidden: stays hidden (start with "min").
    explicit SplashWindow(bool hidden);

    // Sets the progress bar (0-100) and refreshes the window.
    void set_progress(int percent);
    // Focus, repaint and one round of pending events, when visible and enabled.
    void refresh();
    int progress() const;
    QString versionText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QProgressBar* progress_;
    QLabel* version_;
    QLabel* warning_;
};
