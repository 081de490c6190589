#pragma once

#include "core/webcam_identity.h"

#include <QObject>

// One webcam's encoder: its settings and its streaming session.
class Encoder_Class : public QObject, public WebcamIdentity {
    Q_OBJECT
public:
    using QObject::QObject;

    // The settings section and log source of this object.
    QString section() const;

    void Init_Encoder();

    // "mvarAutostart": start this encoder when the program starts.
    bool Autostart() const { return autostart_; }
    void setAutostart(bool on);

private:
    bool autostart_ = false;
};
