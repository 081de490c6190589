#pragma once

#include "core/webcam_identity.h"

#include <QObject>

#include <functional>

class Filter_Class;

// One webcam's snapshot grabber: it opens the webcam's snapshot window (the window itself,
// filters/ui/tavi_grabber.h, edits the settings of the webcam's Filter_Class).
// GUI thread only.
class Grabber_Class : public QObject, public WebcamIdentity {
    Q_OBJECT
public:
    explicit Grabber_Class(QObject* parent = nullptr);
    ~Grabber_Class() override;

    // The settings section and log source of this object.
    QString section() const;

    void Init_Grabber();
    // Opens the snapshot window through openWindow when the administration check of
    // protection number 6 passes.
    void show_Grabber(const std::function<void()>& openWindow);

    // The webcam's filter object, nullptr when there is none.
    Filter_Class* filter() const;

    // The grabber object of a webcam, nullptr when there is none.
    static Grabber_Class* find(const QString& webcam);
};
