#pragma once

#include "core/languages.h"
#include "core/dialogs.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "network/netzwerk.h"
#include "support/log_lines.h"
#include "support/temp_env.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// A fresh settings and program folder with the shipped language files, the three logs
// keeping their lines in memory (Debug included), scripted dialogs, and an application
// object for the event loops of the transfers and processes.
class NetworkFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QCoreApplication::instance()) return;
        static int argc = 1;
        static char name[] = "network_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    void SetUp() override {
        set_dialogs(&dialogs_);
        env_.install_shipped("Lang", {"Deutsch.txt"});
        languages().reset();
        languages().load_language();
        start_logs_for_test();
    }
    void TearDown() override {
        set_dialogs(nullptr);
        languages().reset();
    }

    static int count_source(const Log_Class& log, const QString& source) {
        return int(log_lines(log, source).size());
    }
    static QString stored(const QString& key) {
        return get_setting(QStringLiteral("Netzwerk Class"), key, QStringLiteral("<none>"));
    }
    static void store(const QString& key, const QString& value) {
        save_setting(QStringLiteral("Netzwerk Class"), key, value);
    }
    static QString placeholder() { return languages().platzhalter(); }

    // A network object whose address sources report the given addresses and that is
    // offline unless told otherwise.
    static void feed(Netzwerk& net, QList<QStringList> adapters, QStringList table = {},
                     QStringList host = {}) {
        AddressSources s;
        s.adapters = [adapters] { return AdapterAddresses{adapters, {}}; };
        s.addressTable = [table] { return AddressRows{table, {}}; };
        s.hostAddresses = [host] { return AddressRows{host, {}}; };
        net.set_address_sources(s);
        net.set_online_probe([] { return false; });
    }

    TempEnv env_;
    ScriptedDialogs dialogs_;
};
