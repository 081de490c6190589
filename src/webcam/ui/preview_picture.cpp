/*
 * Polls the feed function every 100 ms while the widget is visible, deep-copies each returned
 * 32-bit RGB picture into image_, and paints it scaled and centred. set_preview_feed drops the
 * current picture, then starts or stops the polling.
 */
#include "webcam/ui/preview_picture.h"

#include <QPainter>

namespace {
constexpr int kIntervalMs = 100;
} // namespace

PreviewPicture::PreviewPicture(QWidget* parent) : QWidget(parent) {
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (isVisible()) refresh();
    });
}

void PreviewPicture::set_preview_feed(Feed feed) {
    feed_ = std::move(feed);
    // Dropping the old image keeps the previous feed's last frame from showing until the new feed
    // answers.
    image_ = QImage();
    if (feed_)
        timer_.start();
    else
        timer_.stop();
    update();
}

void PreviewPicture::refresh() {
    const media::Picture p = feed_ ? feed_(width(), height()) : media::Picture{};
    if (p.isNull()) {
        // When nothing was shown and nothing is returned, the repaint is skipped.
        if (image_.isNull()) return;
        image_ = QImage();
    } else {
        // A deep copy: the pixels belong to the picture, which goes at the end of this call.
        image_ = QImage(reinterpret_cast<const uchar*>(p.pixels.constData()), p.width, p.height,
                        p.bytesPerLine(), QImage::Format_RGB32)
                     .copy();
    }
    update();
}

void PreviewPicture::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize size = image_.size().scaled(this->size(), Qt::KeepAspectRatio);
    // The offsets centre the scaled image. For example, a 320x240 image in a 400x200 widget scales
    // to 266x200 and starts at x 67, y 0.
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, image_);
}
