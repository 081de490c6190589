#pragma once

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class WindowHost;
class Tip;

// The administration window: the administration password (typed twice) and, per
// protection number, whether that action asks for it.
//
// The stored password is a hash, so the two boxes cannot show it: while a password is set
// they show kUnchanged, which saving leaves as it is. Clearing both boxes and saving
// removes the password; typing a new one in both stores it.
class Tavi_Admin : public QWidget {
    Q_OBJECT
public:
    // What the password boxes hold while the stored password is kept: eight characters
    // nobody types (private use area).
    static const QString kUnchanged;
    // The protection numbers that have a check box, in the order shown.
    static constexpr std::array<int, 15> kNumbers = {0, 1, 2,  3,  4,  5,  6, 7,
                                                     8, 9, 10, 11, 13, 14, 15};

    explicit Tavi_Admin(QWidget* parent = nullptr);

    // The load handler: translation, tip boxes and, with main, the place in its window
    // area. (The window has its design size from the start.)
    void Form_Load(const WindowHost* main);
    // Caption and title label from the language, then laden.
    void init();
    // Fills the controls from the administration object.
    void laden();
    // Writes the controls back: the password from box 0 (unless unchanged), every flag.
    void speichern();

    QLineEdit* passwordBox(int i) const { return passwords_.at(size_t(i)); }
    // The check box of protection number n, nullptr for numbers without one.
    QCheckBox* checkBox(int n) const;
    Tip* tipBox(int i) const { return tips_.at(size_t(i)); }
    QLabel* titleLabel() const { return title_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }

    static int designWidth();
    static int designHeight();

private:
    bool passwordsMatch();
    void passwordEdited(int i);
    void close_window();

    QLabel* title_;
    std::array<QLineEdit*, 2> passwords_{};
    std::array<QCheckBox*, 16> checks_{};
    std::array<Tip*, 2> tips_{};
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* apply_;
};

// The navigation bar's "Administration" (the password check has passed): creates the
// window in main's window area on first use, runs its load handler when it is not open,
// initialises it and shows it in front.
void open_admin_window(WindowHost& main);
