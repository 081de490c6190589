#pragma once

// What the conference tests share: an encoder that only tells its port, and a network
// object whose addresses the test chooses. Header only, for the logic and the window tests.

#include "core/encoder_view.h"
#include "network/netzwerk.h"

#include <QString>

// A webcam's encoder as the other subsystems see it, registered for its lifetime.
class FakeEncoder : public EncoderView {
public:
    FakeEncoder(QString name, int port) : name_(std::move(name)), port_(port) {
        register_encoder_view(this);
    }
    ~FakeEncoder() override { unregister_encoder_view(this); }
    FakeEncoder(const FakeEncoder&) = delete;
    FakeEncoder& operator=(const FakeEncoder&) = delete;

    QString webcamName() const override { return name_; }
    int Pull_Port() const override { return port_; }
    bool IsRunning() const override { return false; }
    EncoderStates GetStates() const override { return {}; }
    ProfileInfo profileInfo() override { return {}; }

    void setPort(int port) { port_ = port; }

private:
    QString name_;
    int port_;
};

// The network object reports these local addresses (the last public one, else the first,
// becomes the current address), never asks an echo page and is online as told.
inline void feed_network(const QStringList& adapterAddresses, bool online = false) {
    AddressSources s;
    s.adapters = [adapterAddresses] {
        QList<QStringList> adapters;
        for (const QString& a : adapterAddresses)
            adapters.append({a});
        return AdapterAddresses{adapters, {}};
    };
    s.addressTable = [] { return AddressRows{}; };
    s.hostAddresses = [] { return AddressRows{}; };
    Netzwerk& net = netzwerk();
    net.set_address_sources(s);
    net.set_online_probe([online] { return online; });
    net.set_auto_IPcheck(true);
    net.set_auto_IPcheck_website(false);
    net.set_wievielte_IP(0);
}
