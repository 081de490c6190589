#pragma once

#include "admin/languages.h"
#include "core/dialogs.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// A fresh settings and program folder with the shipped language files, logs that keep
// their lines in memory and scripted dialogs.
class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        set_dialogs(&dialogs_);
        QDir().mkpath(env_.programDir() + "/Lang");
        for (const char* file : {"Deutsch.txt", "English.txt"})
            QFile::copy(QStringLiteral(TAVI_SOURCE_DIR "/data/Lang/") + file,
                        env_.programDir() + "/Lang/" + file);
        languages().reset();
        languages().load_language();
        init_logs();
        for (Log_Class* log : all_logs()) {
            log->set_mitloggen(true);
            log->set_Show_Errors(false);
            log->clear_entries();
        }
    }
    void TearDown() override {
        set_dialogs(nullptr);
        languages().reset();
    }

    static bool has_line(Log_Class& log, const QString& source, const QString& text) {
        for (const LogEntry& e : log.entries())
            if (e.source == source && e.text == text) return true;
        return false;
    }
    static QString stored(const QString& key) {
        return get_setting(QStringLiteral("Controller_Class"), key, QStringLiteral("<none>"));
    }
    static void store(const QString& key, const QString& value) {
        save_setting(QStringLiteral("Controller_Class"), key, value);
    }

    TempEnv env_;
    ScriptedDialogs dialogs_;
};
