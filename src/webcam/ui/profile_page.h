#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

class Encoder_Class;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class mycaptions;

// The "Profile" tab of a webcam's configuration window: the profile family, the profiles
// of the family that fit the stored sources with their description and figures, and the
// profile editor. laden() fills it from the encoder, speichern() stores the chosen profile,
// storeFamily() the family (after the sources are put into the engine). changed() tells the
// window that something was edited. Translated with its window (section "Tavi_Config").
//
// GUI thread only.
class Profile_Page : public QWidget {
    Q_OBJECT
public:
    // owner: the window, the parent of the profile editor.
    Profile_Page(Encoder_Class& encoder, QWidget* owner, QWidget* parent = nullptr);

    void laden();
    void speichern();
    void storeFamily();
    void fill_Profil_Combo(int family);
    // The figures of the profile chosen in cboProfil.
    void show_profile_figures();

    QComboBox* profileList() const { return profil_; }
    QRadioButton* family(int i) const { return family_.at(size_t(i)); }
    QPushButton* editButton() const { return bearbeiten_; }
    QLabel* profileCaption() const { return profCaption_; }
    mycaptions* videoInfo(int i) const { return videoInfos_.at(size_t(i)); }
    mycaptions* audioInfo(int i) const { return audioInfos_.at(size_t(i)); }
    mycaptions* totalBitrate() const { return encoderInfos_; }
    mycaptions* bitrateMode() const { return bitrateMode_; }

signals:
    void changed();

private:
    void buildControls();
    void Profilart_Click(int family);
    void cboProfil_Click();
    void Bearbeiten_Click();

    QPointer<Encoder_Class> encoder_;
    QWidget* owner_;
    QStringList descriptions_; // of the profiles listed in cboProfil
    QComboBox* profil_ = nullptr;
    QButtonGroup* familyGroup_ = nullptr;
    std::array<QRadioButton*, 4> family_{};
    QPushButton* bearbeiten_ = nullptr;
    mycaptions* encoderInfos_ = nullptr;
    mycaptions* bitrateMode_ = nullptr;
    QLabel* profCaption_ = nullptr;
    std::array<mycaptions*, 7> videoInfos_{};
    std::array<mycaptions*, 3> audioInfos_{};
};
