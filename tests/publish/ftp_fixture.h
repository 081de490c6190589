#pragma once

// What the FTP tests share: a fresh program folder with the language files, the logs in
// memory, a real FTP server (pyftpdlib) on 127.0.0.1 serving a temporary folder, and a
// server speaking from a script for the replies a real one does not give.

#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "publish/ftp_class.h"
#include "support/ftp_test_server.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "support/test_peers.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>

class FtpFixture : public ::testing::Test {
protected:
    void SetUp() override {
        media_test::ensureApp();
        set_dialogs(&dialogs_);
        env_.install_shipped("Lang", {"Deutsch.txt"});
        languages().reset();
        languages().load_language();
        start_logs_for_test();
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(local_.isValid());
    }
    void TearDown() override {
        set_dialogs(nullptr);
        languages().reset();
    }

    // Starts the real server; false when the test must end (skipped or failed).
    bool start_server(const FtpTestServer::Options& options = {}) {
        if (!FtpTestServer::available(!options.certificate.isEmpty())) return false;
        return server_.start(root_.path(), options);
    }
    QString remote_path(const QString& name) const { return root_.filePath(name); }
    QString local_path(const QString& name) const { return local_.filePath(name); }

    static QByteArray random_bytes(qsizetype size, quint32 seed) {
        QRandomGenerator gen(seed);
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(gen.bounded(256));
        return bytes;
    }
    static void write_file(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray read_file(const QString& path) { return read_all(path); }

    // Every log line of the three logs, as "source: text".
    static QStringList all_log_lines() {
        QStringList out;
        for (Log_Class* log : all_logs())
            for (const LogEntry& e : log->entries())
                out << e.source + QStringLiteral(": ") + e.text;
        return out;
    }

    TempEnv env_;
    ScriptedDialogs dialogs_;
    QTemporaryDir root_;  // what the server serves
    QTemporaryDir local_; // the client's files
    FtpTestServer server_;
};

// A client of the fixture's kind: owner "WEBCAM 1", a short time-out, every protocol
// message and state recorded.
struct RecordingClient {
    QSslSocket control;
    QSslSocket data;
    Ftp_Class ftp;
    QStringList messages;
    QList<int> states;

    RecordingClient(int port, bool passive, const FtpTestServer::Options& login = {}) {
        ftp.setTimeout(5);
        ftp.setOwnerName(QStringLiteral("WEBCAM 1"));
        ftp.init_FTP(&control, &data);
        ftp.setFtpServer(QStringLiteral("127.0.0.1"));
        ftp.setFTPport(port);
        ftp.setUsername(login.user);
        ftp.setPassword(login.password);
        ftp.setPassiveMode(passive);
        QObject::connect(&ftp, &Ftp_Class::SessionProtocolMessage, &ftp,
                         [this](const QString& m, int) { messages << m; });
        QObject::connect(&ftp, &Ftp_Class::StateChanged, &ftp, [this](int s) { states << s; });
    }
    bool sent(const QString& line) const { return messages.contains(line); }
    bool any_message_contains(const QString& text) const {
        for (const QString& m : messages)
            if (m.contains(text)) return true;
        return false;
    }
};

// A server that speaks from a script: a greeting (lines written with pauses between
// them) and a reply per command word; it records the command lines it received.
class ScriptedFtpServer {
public:
    struct Step {
        QByteArray text;
        int delayMs = 0; // after the previous step
    };
    std::vector<Step> greeting{{"220 ready\r\n", 0}};
    std::map<QByteArray, QByteArray> replies{{"USER", "331 password please\r\n"},
                                             {"PASS", "230 logged in\r\n"},
                                             {"PWD", "257 \"/\" is current\r\n"},
                                             {"QUIT", "221 bye\r\n"}};
    QList<QByteArray> received;
    bool greetingDone = false;
    // Commands received before the greeting was complete.
    QList<QByteArray> receivedEarly;

    ScriptedFtpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            peer_ = server_.nextPendingConnection();
            QObject::connect(peer_, &QTcpSocket::readyRead, &server_, [this] { read(); });
            greetingDone = false;
            greet(0);
        });
    }
    int port() const { return server_.serverPort(); }

private:
    void greet(size_t step) {
        if (!peer_) return;
        if (step >= greeting.size()) {
            greetingDone = true;
            return;
        }
        const int delay = greeting[step].delayMs;
        const auto write = [this, step] {
            if (!peer_) return;
            peer_->write(greeting[step].text);
            peer_->flush();
            greet(step + 1);
        };
        if (step == 0 || delay == 0)
            write();
        else
            QTimer::singleShot(delay, &server_, write);
    }
    void read() {
        while (peer_ && peer_->canReadLine()) {
            const QByteArray line = peer_->readLine().trimmed();
            received << line;
            if (!greetingDone) receivedEarly << line;
            const auto reply = replies.find(line.split(' ').first().toUpper());
            if (reply != replies.end()) peer_->write(reply->second);
        }
    }

    QTcpServer server_;
    QPointer<QTcpSocket> peer_;
};

#define START_FTP_SERVER_OR_END(options)                                                           \
    do {                                                                                           \
        if (!start_server(options)) {                                                              \
            if (server_.error().isEmpty()) TAVI_PEER_MISSING("pyftpdlib (python3-pyftpdlib)");     \
            FAIL() << server_.error().toStdString();                                               \
        }                                                                                          \
    } while (false)
