#pragma once

#include "core/setting_values.h"
#include "filters/filter_class.h"
#include "filters/kit_store.h"
#include "platform/media/frame_filter.h"
#include "platform/media/media_engine.h"
#include "webcam/registry_fixture.h"

#include <QDateTime>

#include <memory>
#include <vector>

// A filter that keeps what the kit store hands it and answers with outputs set by the test.
class RecordingFilter : public media::FrameFilter {
public:
    void configure(const QVariantMap& settings) override { configured << settings; }
    void process(AVFrame*, int64_t) override {}
    QVariantMap outputs() const override { return outs; }

    // The values given so far, later ones over earlier ones.
    QVariantMap merged() const {
        QVariantMap all;
        for (const QVariantMap& m : configured)
            for (auto it = m.cbegin(); it != m.cend(); ++it)
                all.insert(it.key(), it.value());
        return all;
    }
    // How often a value was given with the text.
    int count(const QString& name, const QString& value) const {
        int n = 0;
        for (const QVariantMap& m : configured)
            n += m.contains(name) && m.value(name).toString() == value;
        return n;
    }

    QList<QVariantMap> configured;
    QVariantMap outs;
};

// An engine with a video source, as an encoder's is when it starts (nothing is opened).
struct VideoEngine : media::MediaEngine {
    VideoEngine() { setVideoSource(QStringLiteral("Device://Default_Video_Device")); }
};

// Settings and program folder of their own, logs in memory, the kit store and the filter
// numbers of a fresh run, and filter objects made as the registry makes them.
class FilterFixture : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        Filter_Class::resetCountForTests();
        reset_kit_store();
    }
    void TearDown() override {
        filters_.clear();
        reset_kit_store();
        RegistryFixture::TearDown();
    }

    static QString section(const QString& name = QStringLiteral("WEBCAM 1")) {
        return QStringLiteral("Init_FilterClass ") + name;
    }
    static void storeFor(const QString& key, const QString& value,
                         const QString& name = QStringLiteral("WEBCAM 1")) {
        save_setting(section(name), key, value);
    }
    static QString storedFor(const QString& key, const QString& name = QStringLiteral("WEBCAM 1")) {
        return get_setting(section(name), key, QStringLiteral("<none>"));
    }
    // A kit value as stored, "<none>" when missing.
    static QString kit(const QString& key, const QString& name) {
        return kit_value_text(key, name).value_or(QStringLiteral("<none>"));
    }

    // A new filter object of a webcam, initialised; its clock at `clock_` when set.
    Filter_Class& make(const QString& name = QStringLiteral("WEBCAM 1"), int slot = 1) {
        filters_.push_back(std::make_unique<Filter_Class>());
        Filter_Class& f = *filters_.back();
        f.WebcamName = name;
        f.WebcamIndex = slot;
        f.setClock([this] { return clock_.isValid() ? clock_ : QDateTime::currentDateTime(); });
        f.Init_FilterClass();
        return f;
    }

    QDateTime clock_;
    std::vector<std::unique_ptr<Filter_Class>> filters_;
};
