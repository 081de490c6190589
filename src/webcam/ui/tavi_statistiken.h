#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

class Encoder_Class;
class Hintergrund;
class QCheckBox;
class QLabel;
class QPushButton;
class QLabel;
class QTreeWidget;
class Tip;
class WindowHost;
class mycaptions;
struct EncoderStatistics;

// A webcam's statistics window: once a second, while the encoder runs, the encoder's
// figures (time, viewers now and at most, recording and its limits, the video and audio
// streams) and the list of connected viewers; "-" everywhere while it does not run. The
// beep box switches the connect beep of all webcams.
class Tavi_Statstistiken : public QWidget {
    Q_OBJECT
public:
    // The fields infos(0) … infos(26), in the order of their indexes.
    static constexpr int kFieldCount = 27;

    explicit Tavi_Statstistiken(Encoder_Class& encoder, QWidget* parent = nullptr);

    // The load handler: translation, tip boxes, the beep box from the beeper option, the
    // place in main's window area.
    void Form_Load(const WindowHost* main);
    // Caption "Statistik" + webcam name, then clear.
    void init();
    // Empties the viewer list; every field shows "-".
    void clear();
    // The timer's tick: the figures of a running encoder, else clear (when shown).
    void tick();
    // Shows a statistics record.
    void show_statistics(const EncoderStatistics& s);

    static int designWidth();
    static int designHeight();

    Encoder_Class* encoder() const { return encoder_; }
    bool discarded() const { return discarded_; }
    mycaptions* info(int i) const { return infos_.at(size_t(i)); }
    QTreeWidget* clientList() const { return list_; }
    QCheckBox* beepCheck() const { return beep_; }
    QPushButton* okButton() const { return ok_; }
    QLabel* titleStrip() const { return title_; }
    Tip* tipBox() const { return tip_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void beep_Click();

    QPointer<Encoder_Class> encoder_;
    bool discarded_ = false;
    QTimer timer_;
    QLabel* title_ = nullptr;
    std::array<Hintergrund*, 4> frames_{};
    std::array<mycaptions*, kFieldCount> infos_{};
    QTreeWidget* list_ = nullptr;
    QLabel* push_ = nullptr; // the push's figures, shown while the session pushes
    QCheckBox* beep_ = nullptr;
    QPushButton* ok_ = nullptr;
    Tip* tip_ = nullptr;
};
