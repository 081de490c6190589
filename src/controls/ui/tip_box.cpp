/*
 * A tip box: the widget paints a rounded filled box and carries a word-wrapped label child placed
 * by tip_layout. Colour and style setters store the value and repaint; caption text and font
 * changes re-run the layout, because the wrapped text height can change. apply_tips_setting walks
 * a window's Tip children and shows or hides only the ones with the ordinary fill colour.
 */
#include "controls/ui/tip_box.h"

#include "core/ui/translate_window.h"
#include "controls/control_layouts.h"
#include "controls/ui/control_colours.h"
#include "core/themed_frame.h"

#include <QLabel>
#include <QPainter>

Tip::Tip(QWidget* parent)
    : QWidget(parent), fillColor_(vb_colour(kColourTipYellow)),
      backColor_(palette().color(QPalette::Window)) {
    label_ = new QLabel(QStringLiteral("Tooltip"), this);
    label_->setObjectName(QStringLiteral("Label1"));
    label_->setProperty(kInnerPartProperty, true);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setAutoFillBackground(false);
    // Clicks on the text pass through the label to the box itself.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Pushes the default black into the label's palette.
    setForeColor(foreColor_);
    resize(twips(3000), twips(600));
    applyLayout();
}

QString Tip::Caption() const {
    return label_->text();
}

void Tip::setCaption(const QString& text) {
    label_->setText(text);
    applyLayout();
}

void Tip::setFillColor(const QColor& colour) {
    fillColor_ = colour;
    update();
}

void Tip::setBackColor(const QColor& colour) {
    backColor_ = colour;
    update();
}

void Tip::setForeColor(const QColor& colour) {
    foreColor_ = colour;
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, colour);
    label_->setPalette(pal);
}

void Tip::setBackStyle(int style) {
    backStyle_ = style;
    update();
}

void Tip::setBorderStyle(int style) {
    borderStyle_ = style;
    update();
}

bool Tip::isOrdinaryTip() const {
    // An exact colour comparison: a fill differing by any channel counts as a warning and is left
    // visible.
    return fillColor_ == vb_colour(kColourTipYellow);
}

void Tip::applyLayout() {
    // Pixels become twips at 15 per pixel before tip_layout; the label rectangle is converted back
    // with widths and heights clamped at 0.
    const TipLayout l = tip_layout(width() * 15, height() * 15);
    QRect label(twips(l.label.x()), twips(l.label.y()), std::max(0, twips(l.label.width())),
                std::max(0, twips(l.label.height())));
    // The design's margins suit the font it was drawn with; where the text of this font
    // needs more lines, it takes the room of the margins above and below, up to a pixel
    // from the box's edge.
    const int needed = label_->heightForWidth(label.width());
    // Example: label height 20, needed 35, widget height 40: room = 38 − 20 = 18, grow = min(15,
    // 18) = 15, so the top moves up 8 and the bottom down 7, giving 35. If the top ends above
    // pixel 1 the rectangle is moved down, keeping its height.
    if (needed > label.height()) {
        const int room = std::max(0, height() - 2) - label.height();
        const int grow = std::min(needed - label.height(), room);
        label.adjust(0, -(grow / 2 + grow % 2), 0, grow / 2);
        if (label.top() < 1) label.moveTop(1);
    }
    label_->setGeometry(label);
    update();
}

void Tip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The base handler runs first, then the layout is redone, since the new font changes the
    // wrapped height.
    if (event->type() == QEvent::FontChange) applyLayout();
}

void Tip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // With BackStyle 0 the corners outside the rounded box stay unpainted.
    if (backStyle_ != 0) p.fillRect(rect(), backColor_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fillColor_.darker(150), 1));
    p.setBrush(fillColor_);
    // The half-pixel inset puts the 1-pixel antialiased outline on pixel centres. The radius is at
    // most 8 and at most a quarter of the shorter side: a 19-pixel-high box gets 4.75.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min<qreal>(8, std::min(box.width(), box.height()) / 4);
    p.drawRoundedRect(box, radius, radius);
    if (borderStyle_ != 0) {
        // The square border is drawn without antialiasing so it stays a crisp single pixel line.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void Tip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

void apply_tips_setting(QWidget* window, bool tipsShown) {
    if (!window) return;
    // findChildren searches recursively, so tips nested inside other widgets of the window are
    // reached too.
    for (Tip* tip : window->findChildren<Tip*>())
        if (tip->isOrdinaryTip()) tip->setVisible(tipsShown);
}
