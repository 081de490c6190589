#pragma once

#include "controls/outbar_geometry.h"
#include "controls/outbar_model.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

// The navigation bar: band buttons stacked at the top and bottom, the open band's items as
// large icons with a caption below each, scroll buttons when the items do not fit. It draws
// the model cOutBar and follows its changes; its BandIndex is the model's.
//
// Mouse: the item under the pointer is drawn hot and its tool tip offered through
// hotTooltip (empty when the pointer leaves the items). A left click on an item raises
// ItemMouseDown, ItemMouseUp and ItemClick; releasing over another item gives no click.
// A release on another band's button opens that band (BandChange). The scroll buttons
// scroll once at once, then after 1000 ms every 200 ms while held.
class ucOutbar : public QWidget {
    Q_OBJECT
public:
    // Draws model (not owned; it must outlive the control), or a model of its own.
    explicit ucOutbar(QWidget* parent = nullptr, cOutBar* model = nullptr);

    cOutBar* outbar() const { return model_; }
    cBands& Bands() { return model_->Bands(); }
    cBand* AddBand(const QString& ButtonText, const QString& key = {});

    // Icon lists indexed by cItem::IconIndex: normal, and hot or pressed.
    QList<QPixmap> IconListe1() const { return icons1_; }
    void setIconListe1(const QList<QPixmap>& icons);
    QList<QPixmap> IconListe2() const { return icons2_; }
    void setIconListe2(const QList<QPixmap>& icons);

    QColor BackColor() const { return backColor_; }
    void setBackColor(const QColor& colour);

    // The open band, 1-based, 0 = none. Setting opens it: no hot item, first item on top.
    int BandIndex() const { return model_->BandIndex(); }
    void setBandIndex(int index) { model_->setBandIndex(index); }
    // The first item shown, 1-based; 0 when no band is open or it has no items. Setting a
    // value outside the open band's items is ignored.
    int TopItem() const;
    void setTopItem(int item);

    void Refresh() { update(); }

    // The layout of the current state (also for tests).
    OutbarGeometry layout() const;
    int hotItem() const { return hot_; }
    bool scrollTimerActive() const { return repeat_.isActive(); }
    int scrollTimerInterval() const { return repeat_.interval(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void ItemClick(cItem* item);
    void ItemMouseDown(cItem* item, Qt::MouseButton button, QPoint pos);
    void BandMouseDown(cBand* band, Qt::MouseButton button, QPoint pos);
    void ItemMouseUp(cItem* item, Qt::MouseButton button, QPoint pos);
    void BandMouseUp(cBand* band, Qt::MouseButton button, QPoint pos);
    void BandChange(cBand* band);
    // The tool tip of the item that became hot; empty when no item is hot any more.
    void hotTooltip(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Mode { Idle, ScrollingUp, ScrollingDown, ItemPressed };

    cItem* item(int index) const;
    int itemCount() const;
    void setHot(int index);
    void scrollOnce();
    void scrollOneItem(bool up);
    void repeatTick();
    void bandIndexChanged();

    void paintBands(class QPainter& p, const OutbarGeometry& g);
    void paintItems(QPainter& p, const OutbarGeometry& g);
    void paintScrollButton(QPainter& p, const QRect& r, bool shown, bool pressed, bool up);

    cOutBar* model_ = nullptr;
    QList<QPixmap> icons1_;
    QList<QPixmap> icons2_;
    QPixmap arrows_;
    QColor backColor_{128, 128, 128};
    int topItem_ = 0;
    int hot_ = 0;
    int wheelRest_ = 0; // wheel turn not yet scrolled
    Mode mode_ = Mode::Idle;
    int pressedItem_ = 0;
    QRect pressedRect_;
    bool pressedInside_ = false;
    QTimer repeat_;
};
