#pragma once

#include "controls/control_layouts.h"

#include <QList>
#include <QWidget>

class QLabel;

// The frame: a group frame with its caption near the top left, drawn in the classic etched
// look or in the themed look (when XP_Style is set or the desktop is themed). With Frame
// off it draws nothing and hides the caption. Mouse events of its surface are passed on.
class Hintergrund : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
public:
    explicit Hintergrund(QWidget* parent = nullptr);

    QString Caption() const;
    void setCaption(const QString& text);
    bool Frame() const { return frame_; }
    void setFrame(bool on);
    bool XP_Style() const { return xpStyle_; }
    void setXP_Style(bool on);
    WId hwnd() { return winId(); }

    // Whether the themed look is drawn.
    bool themedLook() const;
    // The lines drawn now, in twips (empty with Frame off).
    QList<FrameLine> lines() const;

    QLabel* captionLabel() const { return caption_; }

signals:
    void Click();
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::MouseButtons button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyLook();

    QLabel* caption_ = nullptr;
    bool frame_ = true;
    bool xpStyle_ = false;
};
