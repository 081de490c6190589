#pragma once

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class WindowHost;

// The log configuration window "Logfile Konfiguration": one tab page per log of
// all_logs() (0 Status, 1 Error, 2 Debug) with the log's six settings, the current size
// of its file and a button that deletes the file.
//
// Opening the window loads it anew (laden); "OK" stores and closes, "Abbrechen" closes,
// "Übernehmen" stores and reloads. Not protected by the administration password.
class Tavi_Logfiles : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPages = 3;

    // The controls of tab page i (control arrays indexed by the page).
    struct Page {
        QCheckBox* Log_Checks = nullptr;
        QLabel* logfileLabel = nullptr; // "Logfile:"
        QLineEdit* pfad = nullptr;
        QPushButton* Durchsuchen = nullptr;
        QCheckBox* Begrenzung = nullptr;
        QLineEdit* Begrenzung_byte = nullptr;
        QLabel* bytesLabel = nullptr; // "Bytes" after Begrenzung_byte
        QLabel* groesse = nullptr;
        std::array<QRadioButton*, 3> delimiter{}; // Option1 / Option2 / Option3 by page
        QCheckBox* Uncrititical_Show = nullptr;
        QPushButton* loeschen = nullptr;
    };

    explicit Tavi_Logfiles(QWidget* parent = nullptr);

    // Translates, places the window in main's window area (when given), sets the title
    // label and loads.
    void Form_Load(const WindowHost* main);
    // Fills the controls from the logs.
    void laden();
    // Writes the controls back to the logs, page by page; a byte limit that is no number
    // or below Log_Class::kMinBegrenzungBytes stops it at that log with an Error line.
    void speichern();

    const Page& page(int i) const { return pages_.at(size_t(i)); }
    QTabWidget* tabs() const { return tabs_; }
    QLabel* titleLabel() const { return title_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }

    static int designWidth();
    static int designHeight();

private:
    void buildPage(int i);
    void enableByChecks(int i);
    void Log_Checks_Click(int i);
    void Begrenzung_Click(int i);
    void Durchsuchen_Click(int i);
    void loeschen_Click(int i);
    void enableApply();
    void close_window();

    QTabWidget* tabs_;
    QLabel* title_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* apply_;
    std::array<Page, kPages> pages_;
};

// "Konfiguration" of the log files menu: creates the window in main's window area on
// first use, loads it when it is not open yet and shows it in front.
void open_logfiles_window(WindowHost& main);
