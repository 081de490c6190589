#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

// The tip box: a filled rounded box with a help text. Boxes in the ordinary light yellow
// follow the operator's tips setting (apply_tips_setting); boxes of another colour
// (warnings in light red) are always shown.
class Tip : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
public:
    explicit Tip(QWidget* parent = nullptr);

    QString Caption() const;
    void setCaption(const QString& text);
    QColor FillColor() const { return fillColor_; }
    void setFillColor(const QColor& colour);
    QColor BackColor() const { return backColor_; }
    void setBackColor(const QColor& colour);
    QColor ForeColor() const { return foreColor_; }
    void setForeColor(const QColor& colour);
    int BackStyle() const { return backStyle_; } // 0 transparent corners, 1 opaque
    void setBackStyle(int style);
    int BorderStyle() const { return borderStyle_; } // 0 none, 1 single line
    void setBorderStyle(int style);

    // The ordinary tip colour (as opposed to a warning).
    bool isOrdinaryTip() const;

    void Refresh() { update(); }

    QLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLayout();

    QLabel* label_ = nullptr;
    QColor fillColor_;
    QColor backColor_;
    QColor foreColor_{Qt::black};
    int backStyle_ = 0;
    int borderStyle_ = 0;
};

// Shows or hides every ordinary tip box of a window (the general tips setting).
void apply_tips_setting(QWidget* window, bool tipsShown);
