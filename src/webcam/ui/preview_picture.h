#pragma once

#include "core/preview_target.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

// A picture control an encoder draws into (Make_Preview): it asks its feed for a picture
// ten times a second while it is shown and paints the latest one, scaled to fit and
// centred. Where it has no picture it paints nothing, so what lies behind it shows.
class PreviewPicture : public QWidget, public PreviewTarget {
    Q_OBJECT
public:
    explicit PreviewPicture(QWidget* parent = nullptr);

    void set_preview_feed(Feed feed) override;
    bool preview_shown() const override { return isVisible(); }

    bool hasFeed() const { return bool(feed_); }
    // The picture painted now (null when none).
    QImage picture() const { return image_; }
    // Asks the feed now.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Feed feed_;
    QImage image_;
    QTimer timer_;
};
