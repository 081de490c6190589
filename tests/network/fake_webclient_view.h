#pragma once

#include "core/webclient_view.h"

// A webcam's web client as the network checks see it: its address option and how often
// its window was closed.
class FakeWebClientView : public WebClientView {
public:
    explicit FakeWebClientView(QString webcam, qint16 option = 0)
        : webcam_(std::move(webcam)), option_(option) {
        register_webclient_view(this);
    }
    ~FakeWebClientView() override { unregister_webclient_view(this); }
    QString webClientWebcam() const override { return webcam_; }
    qint16 Option_Adresse() const override { return option_; }
    void setOption_Adresse(qint16 v) override { option_ = v; }
    void Unload_WebClient() override { ++unloads; }
    int unloads = 0;

private:
    QString webcam_;
    qint16 option_;
};
