#pragma once

#include "admin/languages.h"
#include "core/dialogs.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "network/netzwerk.h"
#include "support/temp_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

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
        QDir().mkpath(env_.programDir() + "/Lang");
        QFile::copy(QStringLiteral(TAVI_SOURCE_DIR "/data/Lang/Deutsch.txt"),
                    env_.programDir() + "/Lang/Deutsch.txt");
        languages().reset();
        languages().load_language();
        init_logs();
        debug_log().set_mitloggen(true);
        for (Log_Class* log : all_logs())
            log->clear_entries();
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
    static int count_source(Log_Class& log, const QString& source) {
        int n = 0;
        for (const LogEntry& e : log.entries())
            if (e.source == source) ++n;
        return n;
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
