#pragma once

// What the FTP window tests share: the environment of the program (language, logs,
// scripted dialogs), a real FTP server and screenshots on request.

#include "core/dialogs.h"
#include "core/languages.h"
#include "core/themed_frame.h"
#include "support/ftp_test_server.h"
#include "support/log_lines.h"
#include "support/temp_env.h"
#include "support/test_peers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

struct FtpWindowEnv {
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<ScriptedDialogs> answers;
    QTemporaryDir root;
    QTemporaryDir local;
    FtpTestServer server;

    FtpWindowEnv() {
        themed_frame() = ThemedFrame{100, 100, true};
        env = std::make_unique<TempEnv>();
        env->install_shipped("Lang", {"Deutsch.txt"});
        languages().reset();
        languages().load_language();
        answers = std::make_unique<ScriptedDialogs>();
        set_dialogs(answers.get());
        start_logs_for_test();
    }
    ~FtpWindowEnv() {
        set_dialogs(nullptr);
        languages().reset();
    }
    // Starts the server; the reason when it cannot (then the test skips or fails).
    QString start_server() {
        if (!FtpTestServer::available()) return QStringLiteral("pyftpdlib (python3-pyftpdlib)");
        if (!server.start(root.path())) return server.error();
        return QString();
    }
};

// Saves a picture of the window into $TAVI_SCREENSHOTS (when set) for a look at it.
inline void save_screenshot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("TAVI_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

#define START_SERVER_OR_SKIP(environment)                                                          \
    do {                                                                                           \
        const QString why = (environment).start_server();                                          \
        if (!why.isEmpty()) {                                                                      \
            if (test_peers_required() || FtpTestServer::available()) QFAIL(qPrintable(why));       \
            QSKIP(qPrintable(why));                                                                \
        }                                                                                          \
    } while (false)
