#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

// The captioned field: a caption on a light grey part beside a value box on a dark part.
// Prozent_Text is the share of the width, in percent, that the value part gets; the parts
// are laid out again on every resize and whenever the share is set (only when it is
// above 0). Enabled and Font are the widget's own (font: the container's, inherited); the
// value text takes that font at FontSize points, bold with FontBold.
class mycaptions : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QString Text READ Text WRITE setText)
public:
    explicit mycaptions(QWidget* parent = nullptr);

    QString Caption() const;
    void setCaption(const QString& text);
    QString Text() const;
    void setText(const QString& text);
    int Prozent_Text() const { return percent_; }
    void setProzent_Text(int percent);
    QColor BackColor() const { return backColor_; }
    void setBackColor(const QColor& colour);
    QColor ForeColor() const { return foreColor_; }
    void setForeColor(const QColor& colour);
    int BackStyle() const { return backStyle_; } // 0 transparent, 1 opaque
    void setBackStyle(int style);
    int BorderStyle() const { return borderStyle_; } // 0 none, 1 single line
    void setBorderStyle(int style);
    bool FontBold() const { return fontBold_; }
    void setFontBold(bool bold);
    int FontSize() const { return fontSize_; }
    void setFontSize(int points);
    bool Locked() const;
    void setLocked(bool locked);
    int Alignment() const { return alignment_; } // 0 left, 1 right, 2 centre
    void setAlignment(int alignment);
    bool MultiLine() const { return false; }

    void Refresh() { update(); }

    QLabel* captionLabel() const { return caption_; }
    QLineEdit* valueBox() const { return value_; }

signals:
    void Change();
    void Resize();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLayout();
    void applyValueLook();

    QLabel* caption_ = nullptr;
    QLineEdit* value_ = nullptr;
    int percent_ = 70;
    QColor backColor_;
    QColor foreColor_;
    int backStyle_ = 1;
    int borderStyle_ = 0;
    bool fontBold_ = false;
    int fontSize_ = 9;
    int alignment_ = 0;
    QRect captionPart_; // pixels
    QRect valuePart_;
};
