#pragma once

#include "core/webcam_identity.h"

#include <QObject>

// One webcam's conference page, pairing its stream with a partner's.
class Konferenz_Class : public QObject, public WebcamIdentity {
    Q_OBJECT
public:
    using QObject::QObject;

    // The settings section and log source of this object.
    QString section() const;

    void Init_Konferenz();
};
