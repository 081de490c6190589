#pragma once

#include "core/webcam_identity.h"

#include <QObject>

// One webcam's filters: text overlay, snapshots and motion detection.
class Filter_Class : public QObject, public WebcamIdentity {
    Q_OBJECT
public:
    using QObject::QObject;

    // The settings section and log source of this object.
    QString section() const;

    void Init_FilterClass();
};
