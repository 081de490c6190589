#pragma once

#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "filters/filter_class.h"
#include "support/log_lines.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

// A fresh settings and program folder with the shipped language files, logs that keep
// their lines in memory and scripted dialogs.
class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        set_dialogs(&dialogs_);
        env_.install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        languages().reset();
        languages().load_language();
        start_logs_for_test();
        error_log().set_Show_Errors(false); // no boxes among the ones the tests answer
        Filter_Class::resetCountForTests(); // every test a fresh run: filter numbers from 1
    }
    void TearDown() override {
        set_dialogs(nullptr);
        languages().reset();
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
