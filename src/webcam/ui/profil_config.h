#pragma once

#include "webcam/config_rules.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <array>

class Encoder_Class;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class Tip;

// The profile editor ("Profil ändern"): picture size, bitrate mode and the six video
// figures of one profile, each as a text with a slider in tenths. OK hands them to the
// encoder's change_Profil, which writes the profile file; the audio part of the profile
// stays as it is. Modal over the main window, discarded when closed. GUI thread only.
class Profil_Config : public QDialog {
    Q_OBJECT
public:
    explicit Profil_Config(QWidget* parent = nullptr);
    ~Profil_Config() override;

    static int designWidth();
    static int designHeight();
    // Makes the window, loads it for the profile and shows it modal; returns when closed.
    static void open(Encoder_Class& encoder, const QString& profile, QWidget* parent);

    void Form_Load();
    void init(Encoder_Class& encoder, const QString& profile);
    // False when change_Profil refused (Error line).
    bool speichern();

    static const QString kCbr;
    static const QString kVbr;

    QLabel* profileLabel() const { return caption_; }
    QComboBox* sizeList() const { return size_; }
    QComboBox* modeList() const { return mode_; }
    QLineEdit* text(int row) const { return texts_.at(size_t(row)); }
    QSlider* slider(int row) const { return sliders_.at(size_t(row)); }
    QPushButton* okButton() const { return ok_; }

private:
    void buildControls();
    void Combo2_Click();
    void Text1_Validate(int row);
    void setRowVisible(int row, bool shown);
    QString source() const { return windowTitle(); }

    QPointer<Encoder_Class> encoder_;
    QString profile_;
    QLabel* caption_ = nullptr;
    QComboBox* size_ = nullptr;
    QComboBox* mode_ = nullptr;
    std::array<QLineEdit*, kProfileRows> texts_{};
    std::array<QSlider*, kProfileRows> sliders_{};
    std::array<QList<QWidget*>, kProfileRows> rowParts_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    Tip* tip_ = nullptr;
};
