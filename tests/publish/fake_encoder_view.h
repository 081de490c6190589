/*
 * Implements EncoderView for the tests, with each override returning one of the public fields,
 * which a test may change at any time. Building an object registers it and destroying it
 * unregisters it, so it can be found only while it exists.
 */
#pragma once

#include "core/encoder_view.h"

// An encoder as the web client reads it: name, port, state and profile figures.
class FakeEncoderView : public EncoderView {
public:
    QString name = QStringLiteral("WEBCAM 1");
    int port = 8081;
    EncoderStates state;
    ProfileInfo profile;

    // The defaults are a stopped encoder with a 320 by 240 profile; width and height are kept as
    // text.
    FakeEncoderView() {
        state.EncoderState = QStringLiteral("STOPPED");
        profile.VideoWidth = QStringLiteral("320");
        profile.VideoHeight = QStringLiteral("240");
        register_encoder_view(this);
    }
    ~FakeEncoderView() override { unregister_encoder_view(this); }
    QString webcamName() const override { return name; }
    int Pull_Port() const override { return port; }
    // Only the exact text "RUNNING" counts as running, so the default "STOPPED" does not.
    bool IsRunning() const override { return state.EncoderState == QStringLiteral("RUNNING"); }
    EncoderStates GetStates() const override { return state; }
    ProfileInfo profileInfo() override { return profile; }
};
