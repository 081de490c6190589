#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class Encoder_Class;
class QComboBox;
class PreviewPicture;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class Tip;

// The driver window ("Treiber Konfiguration"): the TV input and channel of the video
// device, tuned live while the window is open, with the device's picture beside them. OK
// and Übernehmen store input and channel in the encoder (TVInput, TVKanal). A device
// without TV inputs lists only "none" and keeps input and channel disabled. Modal over the
// main window, discarded when closed. GUI thread only.
class Treiber_Config : public QDialog {
    Q_OBJECT
public:
    explicit Treiber_Config(QWidget* parent = nullptr);
    ~Treiber_Config() override;

    static int designWidth();
    static int designHeight();
    // Makes the window for the device, shows it modal; returns when closed.
    static void open(Encoder_Class& encoder, const QString& device, QWidget* parent);

    void Form_Load();
    void init(Encoder_Class& encoder, const QString& device);
    bool laden();
    bool speichern();

    QLabel* deviceLabel() const { return caption_; }
    QComboBox* inputList() const { return input_; }
    QLineEdit* channelBox() const { return channel_; }
    QSlider* channelSlider() const { return slider_; }
    PreviewPicture* picture() const { return picture_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void done(int result) override;

private:
    void buildControls();
    void Combo1_Click(int entry);
    void Text1_Change();
    QString source() const { return windowTitle(); }

    QPointer<Encoder_Class> encoder_;
    QList<qint32> lowest_;
    QList<qint32> highest_;
    bool loading_ = false;
    QLabel* caption_ = nullptr;
    QComboBox* input_ = nullptr;
    QLineEdit* channel_ = nullptr;
    QSlider* slider_ = nullptr;
    PreviewPicture* picture_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
    Tip* tip_ = nullptr;
};
