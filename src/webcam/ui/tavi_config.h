#pragma once

#include "filters/filter_class.h"
#include "webcam/config_rules.h"
#include "webcam/ui/config_page.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

class Encoder_Class;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class Tip;
class WindowHost;
class mycaptions;

// The configuration window of one webcam's encoder ("Konfiguration"): sources, profile,
// port, text overlay, recordings and the description fields, in six tabs (a seventh from
// config_page.h when one is registered). Laden fills the controls from the encoder and the
// webcam's Filter_Class, Speichern writes them back and puts them into the engine; the
// encoder takes them at its next start. The window opens the profile editor, the driver
// window and the optimisation window.
//
// Made for its encoder (see tavi_config_windows.h); its tag is the webcam name, set before
// init. Implementation: tavi_config.cpp (controls), tavi_config_actions.cpp (Laden,
// Speichern, the profile list and the click behaviour). GUI thread only.
class Tavi_Config : public QWidget {
    Q_OBJECT
public:
    explicit Tavi_Config(Encoder_Class& encoder, QWidget* parent = nullptr);
    ~Tavi_Config() override;

    // Design size in twips, themed-frame allowance included.
    static int designWidth();
    static int designHeight();

    void Form_Load(const WindowHost* main);
    QString tag() const { return tag_; }
    void setTag(const QString& webcam) { tag_ = webcam; }
    // Caption "Konfiguration " + webcam name on the window and the title strip, Laden.
    void init();
    // False when a step failed (its Error line is written, the rest skipped).
    bool Laden();
    bool Speichern();
    void fill_Profil_Combo(int family);
    // The figures of the profile chosen in cboProfil.
    void show_profile_figures();
    bool discarded() const { return discarded_; }

    Encoder_Class* encoder() const { return encoder_; }
    Filter_Class* filter() const { return filter_; }

    // The controls, for the tests and the screenshots.
    QTabWidget* tabs() const { return tabs_; }
    QLabel* titleStrip() const { return title_; }
    QCheckBox* videoCheck() const { return videoCheck_; }
    QCheckBox* audioCheck() const { return audioCheck_; }
    QCheckBox* dateiCheck() const { return dateiCheck_; }
    QCheckBox* loopCheck() const { return loopCheck_; }
    QComboBox* videoSource() const { return videoSource_; }
    QComboBox* audioSource() const { return audioSource_; }
    QLineEdit* dateiPfad() const { return dateiPfad_; }
    QPushButton* browseFile() const { return browseFile_; }
    QPushButton* driverButton() const { return treibers_; }
    QPushButton* optimiseButton() const { return erkennen_; }
    QPushButton* mixerButton() const { return mixer_; }
    QComboBox* profileList() const { return profil_; }
    QRadioButton* family(int i) const { return family_.at(size_t(i)); }
    QPushButton* editButton() const { return bearbeiten_; }
    QLabel* profileCaption() const { return profCaption_; }
    mycaptions* videoInfo(int i) const { return videoInfos_.at(size_t(i)); }
    mycaptions* audioInfo(int i) const { return audioInfos_.at(size_t(i)); }
    mycaptions* totalBitrate() const { return encoderInfos_; }
    mycaptions* bitrateMode() const { return bitrateMode_; }
    QLineEdit* portBox() const { return port_; }
    QCheckBox* overlayCheck() const { return overlayCheck_; }
    QRadioButton* overlayMode(int i) const { return overlayMode_.at(size_t(i)); }
    QLineEdit* overlayText() const { return overlayText_; }
    QPushButton* fontButton() const { return fontButton_; }
    QRadioButton* colourChoice(int i) const { return colours_.at(size_t(i)); }
    QRadioButton* positionChoice(int i) const { return positions_.at(size_t(i)); }
    QLineEdit* folderBox() const { return pfad_; }
    QPushButton* browseFolder() const { return browseFolder_; }
    QLabel* freeSpace() const { return speicherplatz_; }
    QLineEdit* fileSizeBox() const { return fileSize_; }
    QLineEdit* fileDurationBox() const { return fileDuration_; }
    QCheckBox* surveillanceCheck() const { return autowach_; }
    QLineEdit* surveillanceCount() const { return wachTage_; }
    QLabel* surveillanceLabel() const { return label3_; }
    QLabel* surveillanceUnit() const { return wachUnit_; }
    QLineEdit* descText(int i) const { return desc_.at(size_t(i)); }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }
    // The registered further page (nullptr without one).
    QWidget* extraPage() const { return extra_.widget; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    QWidget* buildSources();
    QWidget* buildProfiles();
    QWidget* buildPort();
    QWidget* buildOverlay();
    QWidget* buildRecordings();
    QWidget* buildInternals();
    void connectControls();
    QString source() const { return windowTitle(); }
    void changed();
    // Sets the source boxes; each box that changes runs its click behaviour.
    void applySourceChecks(const SourceChecks& wanted);

    void Video_Check_Click();
    void Audio_Check_Click();
    void Datei_Check_Click();
    void cboVideoSource_Click();
    void cboAudioSource_Click();
    void Profilart_Click(int family);
    void cboProfil_Click();
    void Bearbeiten_Click();
    void Erkennen_Click();
    void Treibers_Click();
    void Einstellungen_Click();
    void Durchsuchen_Datei_Click();
    void Durchsuchen_Click();
    void pfad_Change();
    void autowach_check_Click();
    void Option_OT_Click(int mode);
    void btn_f_Click();
    void ok_Click();
    void Uebernehmen_Click();

    QPointer<Encoder_Class> encoder_;
    QPointer<Filter_Class> filter_;
    QString tag_;
    QStringList descriptions_; // of the profiles listed in cboProfil
    QString shownVideoDevice_;
    bool discarded_ = false;
    bool loading_ = false;
    ConfigPage extra_;

    QLabel* title_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    // Quellen
    QCheckBox* videoCheck_ = nullptr;
    QComboBox* videoSource_ = nullptr;
    QPushButton* treibers_ = nullptr;
    QPushButton* erkennen_ = nullptr;
    QCheckBox* audioCheck_ = nullptr;
    QComboBox* audioSource_ = nullptr;
    QPushButton* mixer_ = nullptr;
    QCheckBox* dateiCheck_ = nullptr;
    QLineEdit* dateiPfad_ = nullptr;
    QPushButton* browseFile_ = nullptr;
    QCheckBox* loopCheck_ = nullptr;
    mycaptions* dateidauer_ = nullptr;
    mycaptions* dateigroesse_ = nullptr;
    // Profile
    QComboBox* profil_ = nullptr;
    QButtonGroup* familyGroup_ = nullptr;
    std::array<QRadioButton*, 4> family_{};
    QPushButton* bearbeiten_ = nullptr;
    mycaptions* encoderInfos_ = nullptr;
    mycaptions* bitrateMode_ = nullptr;
    QLabel* profCaption_ = nullptr;
    std::array<mycaptions*, 7> videoInfos_{};
    std::array<mycaptions*, 3> audioInfos_{};
    // Port
    QLineEdit* port_ = nullptr;
    // Overlay
    QCheckBox* overlayCheck_ = nullptr;
    QButtonGroup* modeGroup_ = nullptr;
    std::array<QRadioButton*, 2> overlayMode_{};
    QLineEdit* overlayText_ = nullptr;
    QPushButton* fontButton_ = nullptr;
    QButtonGroup* colourGroup_ = nullptr;
    std::array<QRadioButton*, 4> colours_{};
    QButtonGroup* positionGroup_ = nullptr;
    std::array<QRadioButton*, 4> positions_{};
    // Aufzeichnungen
    QLineEdit* pfad_ = nullptr;
    QPushButton* browseFolder_ = nullptr;
    QLabel* speicherplatz_ = nullptr;
    QLineEdit* fileSize_ = nullptr;
    QLineEdit* fileDuration_ = nullptr;
    QCheckBox* autowach_ = nullptr;
    QLineEdit* wachTage_ = nullptr;
    QLabel* label3_ = nullptr;
    QLabel* wachUnit_ = nullptr;
    // Internes
    std::array<QLineEdit*, 4> desc_{};
    // Buttons and tips
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
    QList<Tip*> tips_;
};
