#pragma once

#include "core/encoder_states.h"
#include "core/profile_info.h"

#include <QList>
#include <QString>

// What the other subsystems read of a webcam's encoder (the conference and web pages, the
// filters, the network and system checks): its name, port, states, whether it runs and
// the figures of its profile. The encoder object implements it and registers itself for
// its lifetime, so a subsystem finds a webcam's encoder by name without depending on the
// webcam folder. GUI thread only.
class EncoderView {
public:
    virtual ~EncoderView() = default;
    virtual QString webcamName() const = 0;
    virtual int Pull_Port() const = 0;
    virtual bool IsRunning() const = 0;
    virtual EncoderStates GetStates() const = 0;
    // The figures of the applied profile (picture size and the rest).
    virtual ProfileInfo profileInfo() = 0;
};

// The registered encoders, in the order they were made (the registry's order).
QList<EncoderView*> encoder_views();
// The first encoder of a webcam, nullptr when there is none.
EncoderView* find_encoder_view(const QString& webcam);
void register_encoder_view(EncoderView* view);
void unregister_encoder_view(EncoderView* view);
