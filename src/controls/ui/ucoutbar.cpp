/*
 * A navigation bar that draws a cOutBar model: band buttons, the open band's items as icon and
 * caption, and two scroll buttons. Every rectangle and hit test comes from an OutbarGeometry built
 * afresh by layout() from size, font and model state at each paint and mouse event. Mouse handling
 * is a state machine in mode_: Idle tracks the hot item under the pointer; a left press on a
 * scroll button scrolls once and starts the repeat timer; a left press on an item records it, and
 * ItemClick fires only when the left release lands on that same item. pressedInside_ tracks
 * whether the pointer is still over the pressed target.
 */
#include "controls/ui/ucoutbar.h"

#include "controls/control_layouts.h"
#include "controls/ui/control_colours.h"
#include "controls/ui/outbar_icons.h"
#include "core/themed_frame.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace {

enum class Edge { Raised, SoftRaised, SoftSunken };

// The 3-D edges of the classic controls: a raised button (two lines), and the soft
// one-line edges around hot, pressed and scroll buttons.
void draw_edge(QPainter& p, const QRect& r, Edge edge) {
    // Top and left lines take the first colour, bottom and right the second.
    auto frame = [&p](const QRect& rr, const QColor& topLeft, const QColor& bottomRight) {
        p.setPen(topLeft);
        p.drawLine(rr.topLeft(), rr.topRight());
        p.drawLine(rr.topLeft(), rr.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(rr.bottomLeft(), rr.bottomRight());
        p.drawLine(rr.topRight(), rr.bottomRight());
    };
    const QColor white(255, 255, 255), light(227, 227, 227), shadow(96, 96, 96), dark(64, 64, 64);
    // Raised adds a second ring one pixel inside, making a two-pixel edge; SoftSunken is
    // SoftRaised with the colours swapped.
    switch (edge) {
    case Edge::Raised:
        frame(r, light, dark);
        frame(r.adjusted(1, 1, -1, -1), white, shadow);
        break;
    case Edge::SoftRaised:
        frame(r, white, shadow);
        break;
    case Edge::SoftSunken:
        frame(r, shadow, white);
        break;
    }
}

} // namespace

ucOutbar::ucOutbar(QWidget* parent, cOutBar* model)
    : QWidget(parent), model_(model ? model : new cOutBar(this)) {
    setObjectName(QStringLiteral("Outbar"));
    // Mouse tracking lets move events arrive with no button held, which the hot item needs.
    setMouseTracking(true);
    setMinimumWidth(kOutbarMinWidth);
    arrows_ = load_outbar_arrows();
    // topItem_ starts at 1 only when a band is open.
    topItem_ = model_->BandIndex() > 0 ? 1 : 0;
    connect(model_, &cOutBar::bandsChanged, this, [this] { update(); });
    connect(model_, &cOutBar::bandIndexChanged, this, [this] { bandIndexChanged(); });
    // The first repeat comes after 1000 ms; repeatTick then shortens the interval.
    repeat_.setInterval(1000);
    connect(&repeat_, &QTimer::timeout, this, [this] { repeatTick(); });
}

cBand* ucOutbar::AddBand(const QString& ButtonText, const QString& key) {
    return model_->AddBand(ButtonText, key);
}

void ucOutbar::setIconListe1(const QList<QPixmap>& icons) {
    icons1_ = icons;
    update();
}

void ucOutbar::setIconListe2(const QList<QPixmap>& icons) {
    icons2_ = icons;
    update();
}

void ucOutbar::setBackColor(const QColor& colour) {
    backColor_ = colour;
    update();
}

cItem* ucOutbar::item(int index) const {
    // Items are taken from the open band only; with no open band the result is null.
    const cBand* band = model_->openBand();
    return band ? band->Items().Item(index) : nullptr;
}

int ucOutbar::itemCount() const {
    const cBand* band = model_->openBand();
    return band ? band->Items().count() : 0;
}

int ucOutbar::TopItem() const {
    // An empty band reports 0 whatever topItem_ holds.
    return itemCount() == 0 ? 0 : topItem_;
}

void ucOutbar::setTopItem(int index) {
    // Only 1 … itemCount is accepted: with 5 items, 0 or 6 are ignored.
    if (index < 1 || index > itemCount()) return;
    topItem_ = index;
    update();
}

OutbarGeometry ucOutbar::layout() const {
    // The snapshot is rebuilt on each call, so the geometry follows the current font height, size
    // and model.
    OutbarState s;
    s.textHeight = fontMetrics().height();
    s.size = size();
    s.bandCount = model_->Bands().count();
    s.bandIndex = model_->BandIndex();
    s.topItem = topItem_;
    s.itemCount = itemCount();
    return OutbarGeometry(s);
}

QSize ucOutbar::sizeHint() const {
    // The width of the main window's bar container (2000 twips) less its margin.
    return QSize(std::max(kOutbarMinWidth, twips(2000 - 64)), 400);
}

QSize ucOutbar::minimumSizeHint() const {
    return QSize(kOutbarMinWidth, 0);
}

void ucOutbar::bandIndexChanged() {
    // A new band starts at its first item, with no hot item and no leftover wheel movement.
    setHot(0);
    topItem_ = 1;
    wheelRest_ = 0;
    update();
}

void ucOutbar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing starts again at the first item with nothing hot.
    setHot(0);
    topItem_ = 1;
}

void ucOutbar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) update();
    QWidget::changeEvent(event);
}

void ucOutbar::setHot(int index) {
    // Only a real change emits hotTooltip: the new item's tooltip, or an empty string when nothing
    // is hot.
    if (index == hot_) return;
    hot_ = index;
    const cItem* it = item(index);
    emit hotTooltip(it ? it->Tooltip : QString());
    update();
}

// ---- painting ----

void ucOutbar::paintEvent(QPaintEvent*) {
    // With band index 0 nothing at all is drawn.
    if (model_->BandIndex() == 0) return;
    QPainter p(this);
    const OutbarGeometry g = layout();
    paintBands(p, g);
    // Items are clipped to g.clipArea(); save and restore lift the clip again so the scroll
    // buttons drawn afterwards are not cut.
    p.save();
    p.setClipRect(g.clipArea());
    paintItems(p, g);
    p.restore();
    // A scroll button looks sunken only while its press is active and the pointer is inside it.
    const bool pressed = pressedInside_;
    paintScrollButton(p, g.scrollUpButton(), g.scrollUpShown(),
                      mode_ == Mode::ScrollingUp && pressed, true);
    paintScrollButton(p, g.scrollDownButton(), g.scrollDownShown(),
                      mode_ == Mode::ScrollingDown && pressed, false);
}

void ucOutbar::paintBands(QPainter& p, const OutbarGeometry& g) {
    p.setFont(font());
    for (int k = 1; k <= model_->Bands().count(); ++k) {
        const QRect r = g.bandButton(k);
        p.fillRect(r, vb_colour(kColourSilver));
        draw_edge(p, r, Edge::Raised);
        p.setPen(Qt::black);
        // The caption is elided to leave 6 pixels of margin inside the button.
        const QString text = fontMetrics().elidedText(model_->Bands().Item(k)->ButtonText,
                                                      Qt::ElideRight, r.width() - 6);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
}

void ucOutbar::paintItems(QPainter& p, const OutbarGeometry& g) {
    p.fillRect(g.clipArea(), backColor_);
    const int last = g.lastDrawnItem();
    // Drawing starts at topItem_ but never below 1, up to the last item the geometry can show.
    for (int i = std::max(1, topItem_); i <= last; ++i) {
        const cItem* it = item(i);
        if (!it) continue;
        // A held item is sunken while the pointer is on it and hot once the pointer leaves; both
        // looks use the hot icon list icons2_.
        const bool pressed = mode_ == Mode::ItemPressed && i == pressedItem_ && pressedInside_;
        const bool hot =
            !pressed &&
            (i == hot_ || (mode_ == Mode::ItemPressed && i == pressedItem_ && !pressedInside_));
        const QList<QPixmap>& list = (hot || pressed) ? icons2_ : icons1_;
        const int index = it->IconIndex;
        // An IconIndex outside the list or pointing at a null pixmap just leaves the icon out; the
        // frame and caption are still drawn.
        if (index >= 0 && index < list.size() && !list[index].isNull())
            p.drawPixmap(g.iconRect(i), list[index]);
        if (hot) draw_edge(p, g.iconFrame(i), Edge::SoftRaised);
        if (pressed) draw_edge(p, g.iconFrame(i), Edge::SoftSunken);
        p.setPen(Qt::white);
        const QRect caption = g.captionRect(i);
        p.drawText(caption, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                   fontMetrics().elidedText(it->Text, Qt::ElideRight, caption.width()));
    }
}

void ucOutbar::paintScrollButton(QPainter& p, const QRect& r, bool shown, bool pressed, bool up) {
    // A hidden scroll button's area is filled with the back colour so nothing stale remains.
    if (!shown) {
        p.fillRect(r, backColor_);
        return;
    }
    p.fillRect(r, vb_colour(kColourSilver));
    draw_edge(p, r, pressed ? Edge::SoftSunken : Edge::SoftRaised);
    if (arrows_.isNull()) return;
    const int shift = pressed ? 1 : 0;
    // The 7 × 4 glyph is centred and moved one pixel right and down while pressed. The source
    // rectangle is in device pixels: at ratio 2 the up arrow is taken from (14, 0, 14, 8).
    const QPoint at(r.left() + (r.width() - 7) / 2 + shift, r.top() + (r.height() - 4) / 2 + shift);
    const qreal ratio = arrows_.devicePixelRatio();
    const QRectF source(up ? 7 * ratio : 0, 0, 7 * ratio, 4 * ratio);
    p.drawPixmap(QRectF(at, QSizeF(7, 4)), arrows_, source);
}

// ---- mouse ----

void ucOutbar::scrollOnce() {
    // The direction comes from mode_, so this is meant for use during a scroll press.
    scrollOneItem(mode_ == Mode::ScrollingUp);
}

void ucOutbar::scrollOneItem(bool up) {
    const OutbarGeometry g = layout();
    const int next = up ? g.topItemAfterScrollUp() : g.topItemAfterScrollDown();
    // At either end the top item does not change and nothing is repainted; otherwise the hot item
    // is cleared, since different items now lie under the pointer.
    if (next != topItem_) {
        topItem_ = next;
        hot_ = 0;
        update();
    }
}

void ucOutbar::wheelEvent(QWheelEvent* event) {
    // One item per notch (120 eighths of a degree); fine-grained wheels add up.
    if (model_->BandIndex() == 0 || mode_ != Mode::Idle) return;
    wheelRest_ += event->angleDelta().y();
    while (wheelRest_ >= 120) {
        wheelRest_ -= 120;
        scrollOneItem(true);
    }
    while (wheelRest_ <= -120) {
        wheelRest_ += 120;
        scrollOneItem(false);
    }
    event->accept();
}

void ucOutbar::repeatTick() {
    // The timer stops itself once the scroll press is over.
    if (mode_ != Mode::ScrollingUp && mode_ != Mode::ScrollingDown) {
        repeat_.stop();
        return;
    }
    // The first tick, after 1000 ms, only switches to 200 ms without scrolling, so repeats begin
    // about 1.2 s after the press and then run every 200 ms.
    if (repeat_.interval() != 200) {
        repeat_.setInterval(200);
        return;
    }
    // While the pointer is off the button, ticks pass without scrolling but the timer keeps
    // running.
    if (pressedInside_) scrollOnce();
}

void ucOutbar::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const OutbarGeometry g = layout();
    // The hit test is done before the mode check.
    const OutbarHit hit = g.hitTest(pos);
    // Only a left press on a scroll button starts scrolling; other buttons there do nothing.
    if (mode_ != Mode::Idle) return; // a second button while one is held
    if (button == Qt::LeftButton &&
        (hit.kind == OutbarHit::Kind::ScrollUp || hit.kind == OutbarHit::Kind::ScrollDown)) {
        const bool up = hit.kind == OutbarHit::Kind::ScrollUp;
        mode_ = up ? Mode::ScrollingUp : Mode::ScrollingDown;
        pressedRect_ = up ? g.scrollUpButton() : g.scrollDownButton();
        pressedInside_ = true;
        scrollOnce();
        update();
        // The interval is reset because an earlier repeat left it at 200 ms.
        repeat_.setInterval(1000);
        repeat_.start();
        return;
    }
    // Band buttons act on release, so a press outside the item area does nothing here.
    if (hit.kind != OutbarHit::Kind::Items) return;
    if (cItem* it = item(hit.item)) {
        // Only the left button enters ItemPressed, but every button emits ItemMouseDown; a press
        // on empty item area emits BandMouseDown for the open band.
        if (button == Qt::LeftButton) {
            mode_ = Mode::ItemPressed;
            pressedItem_ = hit.item;
            pressedRect_ = g.iconFrame(hit.item);
            pressedInside_ = true;
            update();
        }
        emit ItemMouseDown(it, button, pos);
    } else {
        emit BandMouseDown(model_->openBand(), button, pos);
    }
}

void ucOutbar::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const OutbarGeometry g = layout();
    switch (mode_) {
    case Mode::ScrollingUp:
    case Mode::ScrollingDown:
    case Mode::ItemPressed: {
        // For an item, inside means the hit test still finds the pressed item anywhere over it; a
        // scroll button compares against the rectangle kept at press time.
        const bool inside = mode_ == Mode::ItemPressed ? g.hitTest(pos).item == pressedItem_
                                                       : pressedRect_.contains(pos);
        if (inside != pressedInside_) {
            pressedInside_ = inside;
            update();
        }
        return;
    }
    case Mode::Idle:
        break;
    }
    const OutbarHit hit = g.hitTest(pos);
    // Outside the item area nothing is hot.
    setHot(hit.kind == OutbarHit::Kind::Items ? hit.item : 0);
}

void ucOutbar::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const OutbarGeometry g = layout();
    const OutbarHit hit = g.hitTest(pos);
    // A non-left release only emits the up events for the item area and leaves mode_ and any held
    // press untouched.
    if (button != Qt::LeftButton) {
        if (hit.kind != OutbarHit::Kind::Items) return;
        if (cItem* it = item(hit.item))
            emit ItemMouseUp(it, button, pos);
        else
            emit BandMouseUp(model_->openBand(), button, pos);
        return;
    }
    // Ending a scroll press stops the repeat; no click event follows.
    if (mode_ == Mode::ScrollingUp || mode_ == Mode::ScrollingDown) {
        repeat_.stop();
        mode_ = Mode::Idle;
        pressedInside_ = false;
        update();
        return;
    }
    // The press is copied and cleared first, so the signals below see an idle bar.
    const bool itemPressed = mode_ == Mode::ItemPressed;
    const int pressed = pressedItem_;
    mode_ = Mode::Idle;
    pressedItem_ = 0;
    pressedInside_ = false;
    switch (hit.kind) {
    case OutbarHit::Kind::UpperBand:
    case OutbarHit::Kind::LowerBand:
        // Releasing on the open band's button, or a band number of 0, changes nothing; any other
        // band opens and BandChange reports it.
        if (hit.band > 0 && hit.band != model_->BandIndex()) {
            model_->setBandIndex(hit.band);
            emit BandChange(model_->openBand());
        }
        break;
    case OutbarHit::Kind::Items:
        if (cItem* it = item(hit.item)) {
            emit ItemMouseUp(it, button, pos);
            // A click needs a left press and a left release on the same item; moving away and back
            // before release still counts.
            if (itemPressed && hit.item == pressed) emit ItemClick(it);
        } else {
            emit BandMouseUp(model_->openBand(), button, pos);
        }
        break;
    default:
        break;
    }
    if (itemPressed) {
        // The pressed item is drawn hot again (or the item now under the pointer).
        setHot(hit.kind == OutbarHit::Kind::Items ? hit.item : 0);
        update();
    }
}

void ucOutbar::leaveEvent(QEvent* event) {
    // During a press the hot state is kept, so leaving does not change the held item's look.
    if (mode_ == Mode::Idle) setHot(0);
    QWidget::leaveEvent(event);
}
