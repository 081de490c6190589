#pragma once

#include <QDialog>
#include <QPointer>

#include <array>

class Encoder_Class;
class QProgressBar;
class QPushButton;
class QRadioButton;
class Tip;
class WindowHost;
class mycaptions;

// The optimisation window of a webcam's video source: one of the four optimisations by
// hand, or "Automatisch erkennen", which watches the source for about ten seconds and
// proposes one. OK stores the choice, applies it to the source and shows the result in
// the webcam's preview window. Modal over the main window; discarded when closed.
class Opti_Config : public QDialog {
    Q_OBJECT
public:
    explicit Opti_Config(QWidget* parent = nullptr);

    // Design size (twips, allowance included).
    static int designWidth();
    static int designHeight();

    // Caption from the language, translation, tip boxes; centred over main.
    void Form_Load(const WindowHost* main);
    // The encoder's optimisation: its name, and its option when it is one of the four.
    void init(Encoder_Class& encoder);
    // The code OK would store (0 until an option is chosen).
    qint16 chosen() const { return chosen_; }

    void Auto_Click();
    void ok_Click();

    mycaptions* nameField() const { return name_; }
    QRadioButton* option(int i) const { return options_.at(size_t(i)); }
    QPushButton* autoButton() const { return auto_; }
    QProgressBar* progressBar() const { return bar_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    Tip* tipBox() const { return tip_; }

private:
    void buildControls();
    // Ticks the option of a code 1 … 4 (making it the chosen code); clears all for others.
    void chooseOption(int code);

    QPointer<Encoder_Class> encoder_;
    qint16 chosen_ = 0;
    mycaptions* name_ = nullptr;
    std::array<QRadioButton*, 4> options_{};
    QPushButton* auto_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    Tip* tip_ = nullptr;
};

// "Optimieren" of the configuration window: opens the optimisation window of the webcam
// over main and returns it (nullptr for an unknown webcam). The call returns at once; the
// window stays until OK or Abbrechen.
Opti_Config* open_opti_window(WindowHost& main, const QString& webcam);
Opti_Config* open_opti_window(WindowHost& main, Encoder_Class& encoder);
