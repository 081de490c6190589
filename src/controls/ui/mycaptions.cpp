/*
 * A captioned field made of a caption label and a frameless line edit as children, with the
 * caption part, value part and optional border painted by the widget itself. Geometry comes from
 * captions_layout, fed with the widget size in twips and the percent share; applyLayout places the
 * children and remembers the two painted parts in pixels. The setters store a value and then
 * re-run applyLayout (geometry), applyValueLook (the edit's font, colours and alignment) or just
 * repaint. Layout runs at construction, on resize and when a positive share is set; the value look
 * runs at construction, from its setters and on a font change of this widget.
 */
#include "controls/ui/mycaptions.h"

#include "core/ui/translate_window.h"
#include "controls/control_layouts.h"
#include "controls/ui/control_colours.h"
#include "core/themed_frame.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {

// A twips rectangle in pixels; a negative size becomes empty.
QRect to_pixels(const QRect& r) {
    // Each side goes through twips() on its own, and std::max turns a negative converted width or
    // height into 0, so the result is at worst an empty rectangle.
    return QRect(twips(r.x()), twips(r.y()), std::max(0, twips(r.width())),
                 std::max(0, twips(r.height())));
}

} // namespace

// Both children must exist before applyValueLook and applyLayout run, since both dereference them;
// the designed size is set first so the first layout works on it.
mycaptions::mycaptions(QWidget* parent)
    : QWidget(parent), backColor_(vb_colour(kColourDarkGrey)), foreColor_(vb_colour(kColourWhite)) {
    caption_ = new QLabel(QStringLiteral("Label1:"), this);
    caption_->setObjectName(QStringLiteral("Label1"));
    caption_->setProperty(kInnerPartProperty, true);
    caption_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    caption_->setAutoFillBackground(false);
    value_ = new QLineEdit(QStringLiteral("Text1"), this);
    value_->setObjectName(QStringLiteral("Text1"));
    value_->setProperty(kInnerPartProperty, true);
    value_->setFrame(false);
    // QLineEdit::textChanged also fires for programmatic changes, so setText raises Change as well
    // as typing does.
    connect(value_, &QLineEdit::textChanged, this, [this] { emit Change(); });
    applyValueLook();
    resize(twips(3000), twips(285));
    applyLayout();
}

QString mycaptions::Caption() const {
    return caption_->text();
}

void mycaptions::setCaption(const QString& text) {
    caption_->setText(text);
}

QString mycaptions::Text() const {
    return value_->text();
}

void mycaptions::setText(const QString& text) {
    value_->setText(text);
}

// The share is stored even when it is 0 or negative; applyLayout then leaves the previous geometry
// in place.
void mycaptions::setProzent_Text(int percent) {
    percent_ = percent;
    applyLayout();
}

void mycaptions::setBackColor(const QColor& colour) {
    backColor_ = colour;
    applyValueLook();
    update();
}

// No update() of this widget: only the edit's palette changes and the edit repaints itself.
void mycaptions::setForeColor(const QColor& colour) {
    foreColor_ = colour;
    applyValueLook();
}

void mycaptions::setBackStyle(int style) {
    backStyle_ = style;
    update();
}

void mycaptions::setBorderStyle(int style) {
    borderStyle_ = style;
    update();
}

void mycaptions::setFontBold(bool bold) {
    fontBold_ = bold;
    applyValueLook();
}

void mycaptions::setFontSize(int points) {
    fontSize_ = points;
    applyValueLook();
}

// Locked is the edit's read-only state, so it needs no field of its own.
bool mycaptions::Locked() const {
    return value_->isReadOnly();
}

void mycaptions::setLocked(bool locked) {
    value_->setReadOnly(locked);
}

void mycaptions::setAlignment(int alignment) {
    alignment_ = alignment;
    applyValueLook();
}

// A share of 0 or less keeps the old layout. Otherwise pixels become twips at 15 per pixel, e.g.
// 200 × 19 pixels gives 3000 × 285 twips, and captions_layout returns four twips rectangles: the
// two painted parts and the places of the label and the edit.
void mycaptions::applyLayout() {
    if (percent_ <= 0) return;
    const CaptionsLayout l = captions_layout(width() * 15, height() * 15, percent_);
    captionPart_ = to_pixels(l.captionPart);
    valuePart_ = to_pixels(l.valuePart);
    caption_->setGeometry(to_pixels(l.captionLabel));
    value_->setGeometry(to_pixels(l.valueBox));
    update();
}

void mycaptions::applyValueLook() {
    // Starting from this widget's font carries the container's inherited font into the edit; a
    // FontSize of 0 or less keeps that font's point size.
    QFont f = font();
    if (fontSize_ > 0) f.setPointSize(fontSize_);
    f.setBold(fontBold_);
    value_->setFont(f);
    QPalette pal = value_->palette();
    pal.setColor(QPalette::Base, backColor_);
    pal.setColor(QPalette::Text, foreColor_);
    value_->setPalette(pal);
    // Alignment 0, 1 and 2 map to left, right and centre; any other value, e.g. 5, falls back to
    // left, always with vertical centring.
    static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    value_->setAlignment((alignment_ >= 0 && alignment_ <= 2 ? kAlign[alignment_] : Qt::AlignLeft) |
                         Qt::AlignVCenter);
}

// BackStyle 0 paints nothing under the children; any other value fills the caption part silver and
// the value part with BackColor. The border rectangle is shrunk by one pixel on the right and
// bottom so the line stays inside rect().
void mycaptions::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (backStyle_ != 0) {
        p.fillRect(captionPart_, vb_colour(kColourSilver));
        p.fillRect(valuePart_, backColor_);
    }
    if (borderStyle_ != 0) {
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// Resize is emitted only after the children have been placed, so listeners see the new layout.
void mycaptions::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
    emit Resize();
}

// applyValueLook copies font() into the edit explicitly, so a font change here has to be pushed on
// again.
void mycaptions::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) applyValueLook();
    QWidget::changeEvent(event);
}
