#pragma once

#include <QList>
#include <QWidget>

#include <array>
#include <functional>

class Encoder_Class;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class WindowHost;
class Tip;

// The general settings window: tip boxes on or off, start with the desktop session
// (optionally minimised), and which encoders start after the program has loaded.
//
// Check boxes (allgem_check): 0 tip boxes, 1 start encoders (enables the list), 2 start
// with the session, 3 minimised (only while 2 is ticked).
class Tavi_Allgemein : public QWidget {
    Q_OBJECT
public:
    // The encoders listed, in registry order.
    using EncoderSource = std::function<QList<Encoder_Class*>()>;

    // encoders: by default the webcam registry's encoders.
    explicit Tavi_Allgemein(QWidget* parent = nullptr, EncoderSource encoders = {});

    // The load handler: translation, tip boxes and, with main, the place in its window
    // area. (The window has its design size from the start.)
    void Form_Load(const WindowHost* main);
    // Caption and title label from the language, then laden.
    void init();
    void laden();
    void speichern();

    QCheckBox* checkBox(int i) const { return checks_.at(size_t(i)); }
    QListWidget* list() const { return list_; }
    Tip* tipBox(int i) const { return tips_.at(size_t(i)); }
    QLabel* titleLabel() const { return title_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }

    static int designWidth();
    static int designHeight();

private:
    void applyEnabling();
    void enableApply();
    void close_window();

    EncoderSource encoders_;
    QLabel* title_;
    std::array<QCheckBox*, 4> checks_{};
    QListWidget* list_;
    std::array<Tip*, 3> tips_{};
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* apply_;
    bool loading_ = false;
};

// The navigation bar's "Allgemeines" (the password check has passed): creates the window
// in main's window area on first use, runs its load handler when it is not open,
// initialises it and shows it in front.
void open_allgemein_window(WindowHost& main);
