#pragma once

#include <QString>
#include <QWidget>

#include <array>

class Filter_Class;
class Hintergrund;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTreeWidget;
class Tip;
class WindowHost;
class mycaptions;

// A webcam's snapshot window: the grabber switch, the snapshot browser with its preview
// (tab "Browser"), the snapshot folder, schedule, limits and JPEG quality (tab
// "Konfiguration") and the motion detection (tab "Bewegungsmelder"). It edits the settings of
// the webcam's Filter_Class: laden fills the controls from them, speichern writes them back
// and hands them to the running filters (IGsave, MDsave). Attaching or detaching the grabber
// and motion filters takes effect at the next encoder start, as the red tip says.
class Tavi_Grabber : public QWidget {
    Q_OBJECT
public:
    explicit Tavi_Grabber(QWidget* parent = nullptr);

    // The load handler: translation, tip boxes, the place in main's window area.
    void Form_Load(const WindowHost* main);
    // Prepares the window for a webcam: caption, tabs, laden, the snapshot list.
    void init(const QString& webcam);
    QString webcam() const { return webcam_; }

    void laden();
    // False when a box holds no number (Error line; what was stored before stays stored).
    bool speichern();
    // Fills the snapshot list (newest first) and selects its last row when selectLast, else
    // its first; shows that snapshot.
    void list_files(bool selectLast);
    void show_preview();

    static int designWidth();
    static int designHeight();

    // The controls, for the tests.
    QTabWidget* tabs() const { return tabs_; }
    QCheckBox* grabberCheck() const { return igmdCheck_; }
    QCheckBox* scheduleCheck() const { return igCheck_; }
    QCheckBox* motionCheck() const { return mdCheck_; }
    QCheckBox* redCheck() const { return redCheck_; }
    QTreeWidget* fileList() const { return list_; }
    QLabel* preview() const { return preview_; }
    QLineEdit* folderBox() const { return pfad_; }
    // Text4 … Text7: days, hours, minutes, seconds.
    QLineEdit* intervalBox(int i) const { return interval_.at(size_t(i)); }
    // Text2(0): number of snapshots, Text2(1): days.
    QLineEdit* limitBox(int i) const { return limits_.at(size_t(i)); }
    QRadioButton* limitOption(int i) const { return options_.at(size_t(i)); }
    // Slider1(0) / Text1(0): JPEG quality; Slider1(1) / Text1(1): sensitivity.
    QSlider* slider(int i) const { return sliders_.at(size_t(i)); }
    QLineEdit* percentBox(int i) const { return percents_.at(size_t(i)); }
    mycaptions* targetCaption(int i) const { return targets_.at(size_t(i)); }
    QPushButton* snapshotButton() const { return snapshot_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* browseButton() const { return browse_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }
    Tip* tipBox(int i) const { return tips_.at(size_t(i)); }

private:
    Filter_Class* filter() const;
    QString caption() const { return windowTitle(); }
    void grabberRule();
    void scheduleRule();
    void motionRule();
    void limitRule();
    void validatePercent(int i);
    void enableApply();
    void refresh_Click();
    void snapshot_Click();
    void delete_Click();
    void open_Click();
    void browse_Click();
    void close_window();

    QString webcam_;
    QLabel* title_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QCheckBox* igmdCheck_ = nullptr;
    QCheckBox* igCheck_ = nullptr;
    QCheckBox* mdCheck_ = nullptr;
    QCheckBox* redCheck_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* preview_ = nullptr;
    QLineEdit* pfad_ = nullptr;
    std::array<QLineEdit*, 4> interval_{};
    std::array<QLineEdit*, 2> limits_{};
    std::array<QRadioButton*, 2> options_{};
    std::array<QSlider*, 2> sliders_{};
    std::array<QLineEdit*, 2> percents_{};
    std::array<mycaptions*, 2> targets_{};
    std::array<Tip*, 6> tips_{};
    std::array<Hintergrund*, 4> frames_{}; // Frame1, Hintergrund1 … 3
    QPushButton* refresh_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* snapshot_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
};

// The navigation bar's "Grabber" of a webcam band: the webcam's Grabber_Class checks the
// password (protection number 6) and the window opens: created in main's window area on
// first use (one per webcam), loaded when not open, initialised for the webcam, shown in
// front.
void show_grabber_window(WindowHost& main, const QString& webcam);
// The same without the password check.
Tavi_Grabber* open_grabber_window(WindowHost& main, const QString& webcam);
