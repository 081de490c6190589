#pragma once

#include "core/preview_target.h"
#include "webcam/preview_level.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class Encoder_Class;
class Hintergrund;
class PreviewPicture;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class WindowHost;

// A webcam's preview window: the picture of its video source before the encoder starts,
// the encoded picture while it runs (the encoder draws it, Make_Preview), sized by the
// applied profile, and the level of the audio source. The window is the encoder's preview
// target: the encoder finds it through the window library (preview_windows.h).
class Tavi_Vorschau : public QWidget, public PreviewTarget {
    Q_OBJECT
public:
    explicit Tavi_Vorschau(Encoder_Class& encoder, QWidget* parent = nullptr);
    ~Tavi_Vorschau() override;

    // The load handler: translation, the design size and the place in main's window area.
    void Form_Load(const WindowHost* main);
    // Caption "Vorschau" + webcam name, the size from the profile, then laden.
    void init();
    // The caption with the picture size, the picture (Make_Preview) and the level meter.
    void laden();
    // Places the parts for the window's size (also on every resize).
    void layout_controls();
    // Twips between the margins that the heading and the frame's title need.
    int headingWidthTwips();
    // The level timer's tick.
    void levelTick();

    // PreviewTarget: the picture control, the window's visibility, status panel 1.
    void set_preview_feed(Feed feed) override;
    bool preview_shown() const override;
    void set_preview_status(const QString& text) override;

    Encoder_Class* encoder() const { return encoder_; }
    bool discarded() const { return discarded_; }
    bool audioShown() const { return audio_; }
    // The picture size the profile gives (pixels), as the caption shows it.
    QSize pictureSize() const { return picture_size_; }
    QLabel* titleStrip() const { return title_; }
    QFrame* pictureFrame() const { return frame_; }
    PreviewPicture* picture() const { return picture_; }
    QLabel* unavailableLabel() const { return unavailable_; }
    Hintergrund* audioFrame() const { return audioFrame_; }
    QProgressBar* levelBar() const { return level_bar_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* okButton() const { return ok_; }
    QLabel* statusPanel(int i) const { return i == 0 ? panel1_ : panel2_; }
    QStatusBar* statusBar() const { return status_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void ok_Click();
    QSize profilePictureSize();

    QPointer<Encoder_Class> encoder_;
    QString caption_;
    QSize picture_size_;
    bool audio_ = false;
    bool discarded_ = false;
    PreviewLevel level_;
    QTimer timer_;

    QLabel* title_ = nullptr;
    QLabel* icon_ = nullptr;
    QFrame* frame_ = nullptr;
    QLabel* unavailable_ = nullptr;
    PreviewPicture* picture_ = nullptr;
    Hintergrund* audioFrame_ = nullptr;
    QProgressBar* level_bar_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* ok_ = nullptr;
    QStatusBar* status_ = nullptr;
    QLabel* panel1_ = nullptr;
    QLabel* panel2_ = nullptr;
};
