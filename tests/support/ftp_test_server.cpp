/*
 * Runs tests/support/ftp_test_server.py under /usr/bin/python3 with the chosen root, credentials,
 * permissions and optional TLS and masquerade flags. It learns the server's port from a "PORT <n>"
 * line on standard output. stop() kills the process, resuming it first if suspend() paused it;
 * start() and the destructor call stop() too, so one object can be restarted.
 * make_test_certificates builds an authority and a server certificate it signs, using three
 * openssl runs that stop at the first failure.
 */
#include "support/ftp_test_server.h"

#include <QElapsedTimer>
#include <QFile>

#include <csignal>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

QString script_path() {
    return QStringLiteral(TAVI_SOURCE_DIR "/tests/support/ftp_test_server.py");
}

// Runs a program to its end; its error output when it fails, "" on success.
QString run_tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // A timeout, a crash and a non-zero exit all count as failure; the message carries the tool's
    // standard error.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + QStringLiteral(" failed: ") +
               QString::fromLocal8Bit(p.readAllStandardError());
    return QString();
}

} // namespace

FtpTestServer::~FtpTestServer() {
    stop();
}

bool FtpTestServer::available(bool tls) {
    QProcess p;
    // Tries the imports in a throwaway interpreter; exit code 0 means every module was found.
    p.start(kPython, {QStringLiteral("-c"), tls ? QStringLiteral("import pyftpdlib, OpenSSL")
                                                : QStringLiteral("import pyftpdlib")});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool FtpTestServer::start(const QString& root, const Options& options) {
    stop();
    options_ = options;
    QStringList args{script_path(),
                     QStringLiteral("--root"),
                     root,
                     QStringLiteral("--user"),
                     options.user,
                     QStringLiteral("--password"),
                     options.password};
    args << QStringLiteral("--perm") << options.permissions;
    if (options.anonymous) args << QStringLiteral("--anonymous");
    // The key is passed only together with a certificate, so a key given alone is ignored.
    if (!options.certificate.isEmpty())
        args << QStringLiteral("--cert") << options.certificate << QStringLiteral("--key")
             << options.key;
    if (!options.masquerade.isEmpty()) args << QStringLiteral("--masquerade") << options.masquerade;
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(kPython, args);
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("cannot start ") + kPython;
        return false;
    }
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        process_.waitForReadyRead(200);
        out += process_.readAllStandardOutput();
        const qsizetype at = out.indexOf("PORT ");
        // The port is taken only once its line is complete: "PORT 40123\n" gives 40123 from the
        // text after the five characters "PORT " up to the newline. A partial "PORT 40" waits for
        // more output.
        if (at >= 0 && out.indexOf('\n', at) > at) {
            port_ = out.mid(at + 5, out.indexOf('\n', at) - at - 5).trimmed().toInt();
            return port_ > 0;
        }
        // A server that has exited ends the wait at once instead of after 15 s.
        if (process_.state() == QProcess::NotRunning) break;
    }
    // Standard error is read before stop() kills the process, so the server's own message lands in
    // error_.
    error_ = QStringLiteral("FTP server did not start: ") +
             QString::fromLocal8Bit(process_.readAllStandardError());
    stop();
    return false;
}

void FtpTestServer::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    // Resuming clears suspended_, so a restarted server does not count as suspended.
    resume();
    process_.kill();
    process_.waitForFinished(5000);
    // port_ goes back to 0 here only; error_ keeps its last message.
    port_ = 0;
}

QString FtpTestServer::log() {
    return QString::fromLocal8Bit(process_.readAllStandardError());
}

void FtpTestServer::suspend() {
    // processId() is 0 when no process runs, and the flag keeps repeated calls from signalling
    // twice.
    if (process_.processId() > 0 && !suspended_) {
        ::kill(pid_t(process_.processId()), SIGSTOP);
        suspended_ = true;
    }
}

void FtpTestServer::resume() {
    if (process_.processId() > 0 && suspended_) {
        ::kill(pid_t(process_.processId()), SIGCONT);
        suspended_ = false;
    }
}

TestCertificates make_test_certificates(const QString& folder, const QString& altNames) {
    TestCertificates c;
    c.authority = folder + QStringLiteral("/ca.pem");
    c.certificate = folder + QStringLiteral("/server.pem");
    c.key = folder + QStringLiteral("/server.key");
    const QString caKey = folder + QStringLiteral("/ca.key");
    const QString request = folder + QStringLiteral("/server.csr");
    const QString extensions = folder + QStringLiteral("/server.ext");
    const QString openssl = QStringLiteral("openssl");
    // The authority is self-signed with a fresh key and valid for two days. Each later step runs
    // only while c.error is still empty.
    c.error =
        run_tool(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey,
                           "-out", c.authority, "-days", "2", "-subj", "/CN=Tavi Test Authority"});
    if (c.error.isEmpty())
        c.error = run_tool(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", c.key,
                                     "-out", request, "-subj", "/CN=Tavi Test Server"});
    if (c.error.isEmpty()) {
        QFile ext(extensions);
        if (!ext.open(QIODevice::WriteOnly)) {
            c.error = QStringLiteral("cannot write ") + extensions;
            return c;
        }
        ext.write("basicConstraints=CA:FALSE\nsubjectAltName=" + altNames.toUtf8() + "\n");
        ext.close();
        // -CAcreateserial writes a serial file, so signing needs no existing one.
        c.error = run_tool(openssl, {"x509", "-req", "-in", request, "-CA", c.authority, "-CAkey",
                                     caKey, "-CAcreateserial", "-out", c.certificate, "-days", "2",
                                     "-extfile", extensions});
    }
    return c;
}
