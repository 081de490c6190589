#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A real FTP server on 127.0.0.1 for the FTP tests and benchmarks: pyftpdlib run by
// Debian's Python (tests/support/ftp_test_server.py). It ends with the object, and by
// itself when the test process ends.
class FtpTestServer {
public:
    struct Options {
        QString user = QStringLiteral("tavi");
        QString password = QStringLiteral("geheim 42");
        QString permissions = QStringLiteral("elradfmwMT"); // pyftpdlib's letters
        bool anonymous = false;
        QString certificate; // with key: explicit FTPS only
        QString key;
        QString masquerade; // the address the 227 reply names
    };

    FtpTestServer() = default;
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    // Starts serving root; false (with error()) when pyftpdlib is missing or the server
    // does not come up within 15 s.
    bool start(const QString& root, const Options& options);
    bool start(const QString& root) { return start(root, Options()); }
    void stop();
    int port() const { return port_; }
    QString error() const { return error_; }
    const Options& options() const { return options_; }
    // What the server wrote on its error channel so far (its log: warnings, or every
    // command with TAVI_FTP_SERVER_LOG=DEBUG in the environment).
    QString log();
    // The server stops answering (SIGSTOP) and goes on (SIGCONT).
    void suspend();
    void resume();

    // Whether Debian's Python has pyftpdlib (and, with tls, pyOpenSSL).
    static bool available(bool tls = false);

private:
    QProcess process_;
    Options options_;
    int port_ = 0;
    QString error_;
    bool suspended_ = false;
};

// Files of a test certificate authority and a server certificate it signed.
struct TestCertificates {
    QString authority;   // PEM of the authority's certificate
    QString certificate; // PEM of the server's certificate
    QString key;         // PEM of the server's key
    QString error;       // empty on success
};
// Makes them in folder with openssl; altNames names the server ("DNS:localhost,IP:127.0.0.1").
TestCertificates make_test_certificates(const QString& folder, const QString& altNames);
