#pragma once

#include "registry_fixture.h"
#include "support/media_support.h"
#include "webcam/encoder_class.h"

#include <memory>

// A program folder with the shipped profiles, templates (the sample videos) and language
// files, logs in memory, scripted dialogs, and encoders made as the registry makes them.
class EncoderFixture : public RegistryFixture {
protected:
    void SetUp() override {
        media_test::ensureApp();
        RegistryFixture::SetUp();
        for (const char* dir : {"Templates", "Profile", "Profile/VideoOnly"})
            env_.install_shipped(dir);
    }
    void TearDown() override {
        encoders_.clear();
        RegistryFixture::TearDown();
    }

    QString section(const QString& name = QStringLiteral("WEBCAM 1")) const {
        return QStringLiteral("Encoder_Class ") + name;
    }
    void storeFor(const QString& key, const QString& value,
                  const QString& name = QStringLiteral("WEBCAM 1")) {
        save_setting(section(name), key, value);
    }
    QString storedFor(const QString& key, const QString& name = QStringLiteral("WEBCAM 1")) {
        return get_setting(section(name), key, QStringLiteral("<none>"));
    }
    QString program(const QString& rel) const { return env_.programDir() + u'/' + rel; }

    // A new encoder of a webcam, initialised.
    Encoder_Class& make(const QString& name = QStringLiteral("WEBCAM 1"), int slot = 1) {
        encoders_.push_back(std::make_unique<Encoder_Class>());
        Encoder_Class& e = *encoders_.back();
        e.WebcamName = name;
        e.WebcamIndex = slot;
        e.Init_Encoder();
        return e;
    }
    // An encoder whose source is the shipped sample video, looping, on a free port.
    Encoder_Class& makeStreaming(const QString& name = QStringLiteral("WEBCAM 1"), int slot = 1) {
        storeFor("mvarEncode_Datei", "1", name);
        storeFor("mvarEncode_Datei_Schleife", "1", name);
        storeFor("mvarDateiDriver", program("Templates/Sample.wmv"), name);
        storeFor("mvarPull_Port", QString::number(media_test::freePort()), name);
        return make(name, slot);
    }
    // Runs events until the encoder shows the state (or the time is up).
    static bool waitForState(const Encoder_Class& e, const QString& state, int ms = 10000) {
        return media_test::waitFor([&] { return e.GetStates().EncoderState == state; }, ms);
    }

    std::vector<std::unique_ptr<Encoder_Class>> encoders_;
};
