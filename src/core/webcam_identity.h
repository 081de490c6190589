#pragma once

#include <QString>

// What the webcam registry hands every per-webcam object before its init: the webcam's
// name in upper case and its slot number in the stored list.
struct WebcamIdentity {
    QString WebcamName;
    int WebcamIndex = 0;
};
