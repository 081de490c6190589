#pragma once

#include <QObject>
#include <QString>

class Encoder_Class;
class PreviewTarget;

// How the encoders reach their windows, which the window library installs once for all
// encoders (in tests the test). News and requests go one way, as signals the window side
// connects to: nothing connected, nothing happens. The few questions whose answer the
// encoder needs at once go through EncoderWindowQueries (Encoder_Class::setWindowQueries).
//
// GUI thread only: the signals are emitted in the middle of the encoder's work and the
// windows answer them before the encoder goes on.
class EncoderWindowSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The control window shows the encoder's states again (made, not shown, if needed).
    void controlLaden(Encoder_Class* encoder);
    // Give the control window its webcam and init it; shown and focused unless hidden.
    void showControl(Encoder_Class* encoder, bool hidden);
    // The configuration window: loaded, shown and focused; closed (the encoder starts).
    void showConfig(Encoder_Class* encoder);
    void closeConfig(Encoder_Class* encoder);
    // The preview window: shown and init; loaded again (the encoder started or stopped).
    void showPreview(Encoder_Class* encoder);
    void previewLaden(Encoder_Class* encoder);
    // The statistics window: init, shown and focused.
    void showStatistics(Encoder_Class* encoder);
};

// The questions an encoder asks its windows. This base answers as if there were no
// windows; the window library installs its own.
class EncoderWindowQueries {
public:
    virtual ~EncoderWindowQueries() = default;

    // The control window exists and has been given its webcam.
    virtual bool controlHasWebcam(const Encoder_Class&) const { return false; }
    // The archive file name into the control window's file name box (the window is made
    // when the encoder has none).
    virtual void controlFileName(Encoder_Class&, const QString&) {}
    // The preview window exists and shows its picture.
    virtual bool previewVisible(const Encoder_Class&) const { return false; }
    // The preview window as the target of Make_Preview; nullptr when there is none.
    virtual PreviewTarget* previewTarget(const Encoder_Class&) const { return nullptr; }
};
