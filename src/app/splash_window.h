#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QProgressBar;

// The splash window of start-up: picture, progress bar, version and notice.
//
// It stays on top of the other windows, but never above a box that asks the operator
// something (the start password, an error box): while a modal window is open the splash
// steps aside, and comes back when the last one has closed.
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> boxes_; // modal windows open while the splash stepped aside

    QProgressBar* progress_;
    QLabel* version_;
    QLabel* warning_;
};
