#pragma once

// A webcam as the program runs it, for window tests that need a live stream: its engine
// encodes the shipped sample video, looping, and serves it on a free port (every interface,
// so 127.0.0.1 and 127.0.0.2 reach it). Header only.

#include "core/logs.h"
#include "core/settings_store.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "webcam/encoder_class.h"

#include <QDir>
#include <QStringList>
#include <QTest>

#include <memory>

// Installs what the engine needs into env's program folder, makes the webcam's encoder and
// starts it. Null, with why telling the state and the Error log, when it is not running
// within 20 s.
inline std::unique_ptr<Encoder_Class> start_sample_webcam(const TempEnv& env, const QString& name,
                                                          QString* why) {
    env.install_shipped("Profile");
    env.install_shipped("Profile/VideoOnly");
    env.install_shipped("Templates", {"Sample.wmv"});
    QDir().mkpath(env.programDir() + QStringLiteral("/Files")); // the recordings' folder
    const QString section = QStringLiteral("Encoder_Class ") + name;
    save_setting(section, "mvarEncode_Datei", "1");
    save_setting(section, "mvarEncode_Datei_Schleife", "1");
    save_setting(section, "mvarEncode_Audio", "1");
    // 320 x 240 pixels: little work for the machine.
    save_setting(section, "mvarProfile",
                 QStringLiteral("Tavi-wmv8 Liveübertragung - (DSL 512 Kbit)"));
    save_setting(section, "mvarDateiDriver", env.programDir() + "/Templates/Sample.wmv");
    save_setting(section, "mvarPull_Port", QString::number(media_test::freePort()));
    auto webcam = std::make_unique<Encoder_Class>();
    webcam->WebcamName = name;
    webcam->WebcamIndex = 1;
    webcam->Init_Encoder();
    webcam->starte_Encoder();
    if (QTest::qWaitFor([&] { return webcam->GetStates().EncoderState == "RUNNING"; }, 20000))
        return webcam;
    QStringList errors;
    for (const LogEntry& e : error_log().entries())
        errors << e.source + QStringLiteral(": ") + e.text;
    *why = QStringLiteral("state ") + webcam->GetStates().EncoderState +
           QStringLiteral("; Error log: ") + errors.join(QStringLiteral("; "));
    return nullptr;
}
