/*
 * A frame widget that draws a border with an optional caption label. The border segments come from
 * frame_lines in twips and are scaled to pixels while painting. Each setter stores its flag or
 * text and calls applyLook, which sizes and colours the label, shows it only with the frame, and
 * schedules a repaint. Mouse presses, moves and releases are passed on as signals in pixel
 * coordinates, plus Click for a left release inside the widget.
 */
#include "controls/ui/hintergrund.h"

#include "core/ui/translate_window.h"
#include "core/themed_frame.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Grey is used for every frame line that is not white; the blue colours the caption in the themed
// look.
const QColor kLineGrey(172, 168, 153);
const QColor kThemedCaption(0, 70, 213);

// Twips to pixels, rounded so that lines 20 twips apart stay on different pixels.
int px(int t) {
    // Example: 30 twips become 2 pixels, and 40 twips (2.67) become 3.
    return static_cast<int>(std::lround(t / 15.0));
}

} // namespace

Hintergrund::Hintergrund(QWidget* parent) : QWidget(parent) {
    caption_ = new QLabel(QStringLiteral("Caption"), this);
    caption_->setObjectName(QStringLiteral("Label1"));
    caption_->setProperty(kInnerPartProperty, true);
    caption_->setAutoFillBackground(false);
    // The label lets mouse events through, so clicks on the caption still reach this widget's
    // handlers and signals.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption_->move(twips(kFrameCaptionLeft), 0);
    resize(twips(3000), twips(2000));
    applyLook();
}

QString Hintergrund::Caption() const {
    return caption_->text();
}

void Hintergrund::setCaption(const QString& text) {
    caption_->setText(text);
    applyLook();
}

void Hintergrund::setFrame(bool on) {
    frame_ = on;
    applyLook();
}

void Hintergrund::setXP_Style(bool on) {
    xpStyle_ = on;
    applyLook();
}

bool Hintergrund::themedLook() const {
    // The themed look applies when this widget asks for it or when the shared frame setting is
    // themed.
    return xpStyle_ || themed_frame().themed;
}

void Hintergrund::applyLook() {
    caption_->adjustSize();
    // adjustSize leaves some width even without text; zero width keeps an empty label from taking
    // space.
    if (caption_->text().isEmpty()) caption_->resize(0, caption_->height());
    QPalette pal = caption_->palette();
    pal.setColor(QPalette::WindowText, themedLook() ? kThemedCaption : QColor(Qt::black));
    caption_->setPalette(pal);
    caption_->setVisible(frame_);
    update();
}

QList<FrameLine> Hintergrund::lines() const {
    if (!frame_) return {};
    const bool hasCaption = !caption_->text().isEmpty();
    // Label pixels become twips for frame_lines; an 80-pixel caption is 1200 twips wide.
    const int captionWidth = hasCaption ? caption_->width() * 15 : 0;
    const int captionHeight = hasCaption ? caption_->height() * 15 : 0;
    return frame_lines(width() * 15, height() * 15, captionWidth, captionHeight, themedLook());
}

void Hintergrund::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (const FrameLine& l : lines()) {
        p.setPen(l.colour == FrameLine::Colour::White ? QColor(Qt::white) : kLineGrey);
        p.drawLine(px(l.x1), px(l.y1), px(l.x2), px(l.y2));
    }
}

void Hintergrund::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The lines depend on the size, so a resize repaints them.
    update();
}

void Hintergrund::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
}

void Hintergrund::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseMove(event->buttons(), event->modifiers(), pos.x(), pos.y());
}

void Hintergrund::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseUp(event->button(), event->modifiers(), pos.x(), pos.y());
    // A press followed by a release outside the widget emits MouseUp but no Click.
    if (event->button() == Qt::LeftButton && rect().contains(pos)) emit Click();
}
