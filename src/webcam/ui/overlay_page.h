#pragma once

#include "filters/filter_class.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The "Overlay" tab of a webcam's configuration window: the text over the picture (on or
// off, free text or date and time, font, colours, position), kept by the webcam's
// Filter_Class. laden() fills it from the filter, speichern() writes it back and saves the
// filter's settings. Translated with its window.
//
// GUI thread only.
class Overlay_Page : public QWidget {
    Q_OBJECT
public:
    // owner: the window, the parent of the font dialog.
    Overlay_Page(QWidget* owner, QWidget* parent = nullptr);

    // The webcam's filter (nullptr: the page shows and stores nothing).
    void laden(Filter_Class* filter);
    void speichern();

    QCheckBox* overlayCheck() const { return overlayCheck_; }
    QRadioButton* overlayMode(int i) const { return overlayMode_.at(size_t(i)); }
    QLineEdit* overlayText() const { return overlayText_; }
    QPushButton* fontButton() const { return fontButton_; }
    QRadioButton* colourChoice(int i) const { return colours_.at(size_t(i)); }
    QRadioButton* positionChoice(int i) const { return positions_.at(size_t(i)); }

signals:
    void changed();

private:
    void buildControls();
    void Option_OT_Click(int mode);
    void btn_f_Click();

    QWidget* owner_;
    QPointer<Filter_Class> filter_;
    QCheckBox* overlayCheck_ = nullptr;
    QButtonGroup* modeGroup_ = nullptr;
    std::array<QRadioButton*, 2> overlayMode_{};
    QLineEdit* overlayText_ = nullptr;
    QPushButton* fontButton_ = nullptr;
    QButtonGroup* colourGroup_ = nullptr;
    std::array<QRadioButton*, 4> colours_{};
    QButtonGroup* positionGroup_ = nullptr;
    std::array<QRadioButton*, 4> positions_{};
};
