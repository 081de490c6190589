#pragma once

#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "fake_encoder_view.h"
#include "fake_secret_store.h"
#include "network/netzwerk.h"
#include "publish/ftp_password.h"
#include "publish/site_transfer.h"
#include "publish/webclient_class.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <memory>

// A program folder with the shipped template and offline video, logs in memory, scripted
// dialogs, a keyring of the test's own, an encoder view and a web client made as the
// registry makes it.
class WebClientFixture : public ::testing::Test {
protected:
    void SetUp() override {
        media_test::ensureApp();
        set_dialogs(&dialogs_);
        env_.install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        env_.install_shipped("Templates", {"WebClient_Template.html", "offline.wmv"});
        QDir(env_.programDir()).mkpath("Web");
        languages().reset();
        languages().load_language();
        start_logs_for_test();
        error_log().set_Show_Errors(false);
        store_.mode = FakeSecretStore::Mode::Immediate;
        set_secret_store(&store_);
        FtpPassword::reset_keyring_silence();
        netzwerk().set_auto_IPcheck(false); // the address the test sets stays
        netzwerk().set_auto_IPcheck_website(false);
        netzwerk().set_akt_IP(QStringLiteral("203.0.113.7"));
    }
    void TearDown() override {
        // The client is dropped while the keyring and dialogs it was made with are still
        // installed.
        client_.reset();
        // Resets the shared transfer state so nothing from this test carries into the next one.
        site_transfer() = {};
        set_secret_store(nullptr);
        set_dialogs(nullptr);
        languages().reset();
    }

    // Each call replaces the earlier client. Name and slot are set before Init_WebClient, the same
    // order the encoder test follows.
    WebClient_Class& make(const QString& name = QStringLiteral("WEBCAM 1"), int slot = 1) {
        client_ = std::make_unique<WebClient_Class>();
        client_->WebcamName = name;
        client_->WebcamIndex = slot;
        client_->Init_WebClient();
        return *client_;
    }
    // Needs make() first; client_ is null until then.
    QString section() const { return QStringLiteral("WebClient_Class ") + client_->WebcamName; }
    QString program(const QString& rel) const { return env_.programDir() + u'/' + rel; }
    // The page name comes from the client's Zieldatei(), inside the program's Web folder.
    QString pagePath() const { return program("Web/" + client_->Zieldatei()); }
    // Returns the state it set, so a test can reuse the same string in its expectations.
    QString onAir(const QString& state = QStringLiteral("RUNNING")) {
        encoder_.state.EncoderState = state;
        return state;
    }

    TempEnv env_;
    ScriptedDialogs dialogs_;
    FakeSecretStore store_;
    FakeEncoderView encoder_;
    std::unique_ptr<WebClient_Class> client_;
};
