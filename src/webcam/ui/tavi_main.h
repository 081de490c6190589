#pragma once

#include "webcam/encoder_class.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>

class Hintergrund;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Tip;
class WindowHost;
class mycaptions;

// The control window of one webcam's encoder ("Hauptsteuerung"): its sources, profile and
// the five states of the encoder plus the Internet state; Start and Stop; recording to a
// file on or off, the file's name, browsing for it and playing it. A thin window: the
// encoder does the work, the window shows it and passes the operator's clicks on.
//
// The window is made for its encoder (one per encoder, see encoder_windows.h); its tag is
// the webcam name, given by the encoder's Show_Encoder before init. It starts collapsed and
// is expanded while recording is switched on.
//
// Implementation: tavi_main.cpp (controls, layout, load and unload), tavi_main_actions.cpp
// (laden, refresh_anzeige and the buttons). GUI thread only.
class Tavi_Main : public QWidget {
    Q_OBJECT
public:
    // The captioned fields of the "Status" frame.
    enum StatusField { Profil, Encoder, Datei, Video, Audio, Internet, Weiterleitung };

    explicit Tavi_Main(Encoder_Class& encoder, QWidget* parent = nullptr);
    ~Tavi_Main() override;

    // The window's design sizes in twips, themed-frame allowance included.
    static int windowWidth();
    static int collapsedHeight();
    static int expandedHeight();

    // The load handler: translation, tip boxes by the general setting, collapsed; with
    // main, the place in its window area.
    void Form_Load(const WindowHost* main);
    // The webcam the window shows; empty until the encoder opens it.
    QString tag() const { return tag_; }
    void setTag(const QString& webcam) { tag_ = webcam; }
    // Caption "Encoder " + webcam name on the window and its title strip, then laden.
    void init();
    // Fills the window from the encoder, then refresh_anzeige.
    void laden();
    // States and their colours, the Internet state, the enabled state of the controls.
    void refresh_anzeige();
    // The push's state in its status field (refresh_anzeige, and whenever it changes).
    void show_push_state();
    // The file name box, written by the encoder when the engine names its archive.
    void setLocalFilename(const QString& file);
    bool expanded() const { return expanded_; }
    // Closed by the operator and about to go.
    bool discarded() const { return discarded_; }

    Encoder_Class* encoder() const { return encoder_; }
    QLabel* titleStrip() const { return title_; }
    mycaptions* videoField() const { return video_; }
    mycaptions* audioField() const { return audio_; }
    mycaptions* profileField() const { return profile_; }
    mycaptions* statusField(StatusField f) const { return status_.at(size_t(f)); }
    QCheckBox* sessionCheck() const { return sessionCheck_; }
    QLabel* autowachLabel() const { return autowach_; }
    Hintergrund* sessionInfoFrame() const { return sessionFrame_; }
    Hintergrund* mainFrame() const { return frameQ_; }
    QLineEdit* localFilename() const { return localFilename_; }
    QPushButton* playButton() const { return play_; }
    QPushButton* browseButton() const { return browse_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* closeButton() const { return close_; }
    Tip* tipBox(int i) const { return tips_.at(size_t(i)); }

protected:
    // Closed by the operator: Form_Unload, hidden and discarded (the next use makes a new
    // window).
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // Collapsed or expanded: the frame's height, the row of buttons and the recording
    // frame; the window's own height only while it is neither minimised nor maximised.
    void setExpanded(bool on);
    // The window caption, source of the window's log lines.
    QString source() const { return windowTitle(); }

    void btn_Start_Encoder_Click();
    void btn_Stop_Encoder_Click();
    void Session_Check_Click();
    void LocalFilename_Change();
    void Durchsuchen_Click();
    void Play_Click();
    void Schliessen_Click();
    void Form_Unload();

    QPointer<Encoder_Class> encoder_;
    QString tag_;
    bool expanded_ = false;
    bool discarded_ = false;

    QLabel* title_ = nullptr;
    Hintergrund* frameQ_ = nullptr;
    mycaptions* video_ = nullptr;
    mycaptions* audio_ = nullptr;
    mycaptions* profile_ = nullptr;
    Hintergrund* statusFrame_ = nullptr;
    std::array<mycaptions*, 7> status_{};
    QCheckBox* sessionCheck_ = nullptr;
    QLabel* autowach_ = nullptr;
    Hintergrund* sessionFrame_ = nullptr;
    QLabel* sessionLabel_ = nullptr;
    QLineEdit* localFilename_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* close_ = nullptr;
    std::array<Tip*, 2> tips_{};
};
