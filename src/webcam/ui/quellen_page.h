#pragma once

#include "webcam/config_rules.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class Encoder_Class;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class mycaptions;

// The "Quellen" tab of a webcam's configuration window: the video and audio devices and the
// file source, with the driver, optimisation and mixer buttons. laden() fills it from the
// encoder (each box runs its click behaviour once), speichern() writes the sources back.
// changed() tells the window that something was edited, sourcesChanged() that the profile
// editor must wait for the next Laden. Translated with its window (section "Tavi_Config").
//
// GUI thread only.
class Quellen_Page : public QWidget {
    Q_OBJECT
public:
    // owner: the window, the parent of the windows the page opens.
    Quellen_Page(Encoder_Class& encoder, QWidget* owner, QWidget* parent = nullptr);

    void laden();
    // Before the other pages: the sources; a device "None" switches its source off.
    void speichern();
    // After the window's Laden: the video buttons follow the video box.
    void loaded();
    // Some source is switched on.
    bool anySource() const;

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

signals:
    void changed();
    void sourcesChanged();

private:
    void buildControls();
    void connectControls();
    // Sets the source boxes; each box that changes runs its click behaviour.
    void applySourceChecks(const SourceChecks& wanted);

    void Video_Check_Click();
    void Audio_Check_Click();
    void Datei_Check_Click();
    void cboVideoSource_Click();
    void cboAudioSource_Click();
    void Erkennen_Click();
    void Treibers_Click();
    void Einstellungen_Click();
    void Durchsuchen_Datei_Click();

    QPointer<Encoder_Class> encoder_;
    QWidget* owner_;
    QString shownVideoDevice_; // the video device as loaded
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
};
