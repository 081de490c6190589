#pragma once

#include "admin/tips.h"

#include <QRandomGenerator>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class WindowHost;

// The tips window "Tips und Tricks": a random tip of the current language's tips file, the
// next one on request, and the check box that shows the window at start-up.
//
// Opening the window runs Form_Load again (like a window loaded anew), which ticks the
// check box and so switches the tips at start-up back on.
class frmTip : public QWidget {
    Q_OBJECT
public:
    explicit frmTip(QWidget* parent = nullptr);

    // Translates, places the window in main's window area (when given), ticks and stores
    // the check box, seeds the random generator and loads the tips file.
    void Form_Load(const WindowHost* main);
    // Reads file into the list and shows a random tip; false when the file name is empty or
    // the file does not exist or cannot be read.
    bool LoadTips(const QString& file);
    // Another random tip (the same may come again); nothing when the list is empty.
    void show_random_tip();

    const TipList& tips() const { return tips_; }
    QLabel* tipLabel() const { return tipText_; }
    QCheckBox* startupBox() const { return startup_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* okButton() const { return ok_; }

    // The design size in twips, with the themed-frame allowance.
    static int designWidth();
    static int designHeight();

private:
    TipList tips_;
    QRandomGenerator random_;
    QLabel* tipText_;
    QCheckBox* startup_;
    QPushButton* next_;
    QPushButton* ok_;
};

// "&Tips und Tricks" and the start-up: creates the window in main's window area on first
// use, loads it and shows it in front.
void open_tips_window(WindowHost& main);
