// Explicit FTPS against pyftpdlib's TLS handler (TLS required on the control and the data
// connections), with a certificate authority the test makes.

#include "ftp_fixture.h"

#include "publish/ftp_tls.h"
#include "publish/ftp_upload.h"

#include <QSslCertificate>
#include <QTemporaryDir>

namespace {

// Parameterised on passive mode. Tests written with TEST_F never call GetParam and pass the mode
// to RecordingClient themselves.
class FtpTlsTest : public FtpFixture, public ::testing::WithParamInterface<bool> {
protected:
    // A server whose certificate names altNames, signed by the test's authority.
    bool start_tls_server(const QString& altNames) {
        // Without TLS support no server is started; the macro below then reports the peer as
        // missing.
        if (!ftp_tls_available()) return false;
        certificates_ = make_test_certificates(certs_.path(), altNames);
        if (!certificates_.error.isEmpty()) {
            ADD_FAILURE() << certificates_.error.toStdString();
            return false;
        }
        FtpTestServer::Options options;
        options.certificate = certificates_.certificate;
        options.key = certificates_.key;
        return start_server(options);
    }
    QList<QSslCertificate> authority() const {
        return QSslCertificate::fromPath(certificates_.authority);
    }
    // The client of the fixture with TLS on; trusting the test's authority when trust.
    void make_tls(RecordingClient& c, bool trust) {
        c.ftp.setTls(true);
        // Without trust only the system's authorities check the certificate, and they do not know
        // the test's authority.
        if (trust) c.ftp.setExtraCaCertificates(authority());
    }
    QStringList tls_error_lines() const {
        QStringList out;
        for (const QString& line : log_lines(error_log(), QStringLiteral("FTP_Class WEBCAM 1")))
            if (line.startsWith(QStringLiteral("TLS: "))) out << line;
        return out;
    }

    QTemporaryDir certs_;
    TestCertificates certificates_;
};

// A false start with an empty server error goes to TAVI_PEER_MISSING; that covers no TLS support
// and a failed certificate creation. With an error the start itself failed and the test fails with
// that error. do/while(false) makes the macro a single statement.
#define START_TLS_SERVER_OR_END(altNames)                                                          \
    do {                                                                                           \
        if (!start_tls_server(altNames)) {                                                         \
            if (server_.error().isEmpty())                                                         \
                TAVI_PEER_MISSING("pyftpdlib with pyOpenSSL (python3-openssl), Qt with TLS");      \
            FAIL() << server_.error().toStdString();                                               \
        }                                                                                          \
    } while (false)

// The test name suffix follows the parameter: false runs active mode and true runs passive.
INSTANTIATE_TEST_SUITE_P(Mode, FtpTlsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

TEST_P(FtpTlsTest, TrustedCertificateCarriesLoginListingAndUploads) {
    START_TLS_SERVER_OR_END(QStringLiteral("DNS:localhost,IP:127.0.0.1"));
    ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("www")));
    // 1048576 + 77 bytes make 256 full blocks of 4096 and a last block of 77, so the upload ends
    // on a partial block.
    const QByteArray video = random_bytes(1024 * 1024 + 77, 9);
    write_file(local_path("offline.wmv"), video);
    write_file(local_path("index.html"), "<html>\n</html>\n");

    RecordingClient c(server_.port(), GetParam(), server_.options());
    make_tls(c, true);
    ASSERT_TRUE(c.ftp.Connect()) << c.ftp.FtpGetLastError() << " "
                                 << c.ftp.GetFtpErrorDescription(0).toStdString();
    // AUTH TLS secures the control connection; PBSZ 0 and PROT P then ask for protected data
    // connections as well.
    EXPECT_TRUE(c.sent(QStringLiteral("AUTH TLS")));
    EXPECT_TRUE(c.sent(QStringLiteral("PBSZ 0")));
    EXPECT_TRUE(c.sent(QStringLiteral("PROT P")));
    // AUTH TLS comes before the login.
    EXPECT_LT(c.messages.indexOf(QStringLiteral("AUTH TLS")),
              c.messages.indexOf(QStringLiteral("USER tavi")));
    // c.control is the control socket, which must be encrypted once Connect returns.
    EXPECT_TRUE(c.control.isEncrypted());

    ASSERT_TRUE(c.ftp.EnumFiles()) << c.ftp.FtpGetLastError();
    EXPECT_EQ(c.ftp.DirectoryList(), QStringLiteral("www"));
    ASSERT_TRUE(c.ftp.SetCurrentDirectory(QStringLiteral("www")));
    ASSERT_TRUE(c.ftp.UploadFile(local_path("index.html"), QStringLiteral("index.html"), 0, 0));
    ASSERT_TRUE(c.ftp.UploadFile(local_path("offline.wmv"), QStringLiteral("offline.wmv"), 1, 0))
        << c.ftp.FtpGetLastError();
    // Over TLS the end of an upload is where a careless close loses data.
    EXPECT_EQ(read_file(remote_path("www/offline.wmv")).size(), video.size());
    EXPECT_EQ(read_file(remote_path("www/offline.wmv")), video);
    EXPECT_EQ(read_file(remote_path("www/index.html")), QByteArray("<html>\n</html>\n"));
    // Downloading the file back checks the protected data connection in the other direction.
    ASSERT_TRUE(c.ftp.DownloadFile(QStringLiteral("offline.wmv"), local_path("back.wmv"), 1, 0));
    EXPECT_EQ(read_file(local_path("back.wmv")).size(), video.size());
    EXPECT_EQ(read_file(local_path("back.wmv")), video);
    EXPECT_TRUE(tls_error_lines().isEmpty());
    // On failure the server's log is printed to trace the exchange.
    if (HasFailure()) std::cerr << server_.log().toStdString();
}

TEST_F(FtpTlsTest, CertificateOfAnUnknownAuthorityIsRefusedWithItsReason) {
    START_TLS_SERVER_OR_END(QStringLiteral("DNS:localhost,IP:127.0.0.1"));
    RecordingClient c(server_.port(), true, server_.options());
    make_tls(c, false); // the system's authorities only
    EXPECT_FALSE(c.ftp.Connect());
    // 10053 is the number socket_error_number gives for SslHandshakeFailedError.
    EXPECT_EQ(c.ftp.FtpGetLastError(), 10053);
    const QStringList lines = tls_error_lines();
    ASSERT_EQ(lines.size(), 1) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("TLS: Zertifikat des FTP-Servers abgelehnt: ")));
    // The reason in the words of the TLS library (translated with Qt's texts).
    EXPECT_TRUE(
        lines[0].contains(QSslError(QSslError::UnableToGetLocalIssuerCertificate).errorString()))
        << lines[0].toStdString();
    // The description for that code is the logged TLS line itself, reason included.
    EXPECT_EQ(c.ftp.GetFtpErrorDescription(10053), lines[0]);
    // The login never went over the refused connection.
    EXPECT_FALSE(c.any_message_contains(QStringLiteral("USER")));
    EXPECT_FALSE(c.any_message_contains(QStringLiteral("PASS")));
    // After the refused handshake the client is no longer busy.
    EXPECT_FALSE(c.ftp.Busy());
}

TEST_F(FtpTlsTest, CertificateForAnotherHostIsRefused) {
    START_TLS_SERVER_OR_END(QStringLiteral("DNS:ftp.example.org"));
    RecordingClient c(server_.port(), true, server_.options());
    make_tls(c, true);
    EXPECT_FALSE(c.ftp.Connect());
    const QStringList lines = tls_error_lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QSslError(QSslError::HostNameMismatch).errorString()))
        << lines[0].toStdString();
    EXPECT_FALSE(c.any_message_contains(QStringLiteral("PASS")));
}

TEST_F(FtpTlsTest, SiteUploadOverTls) {
    START_TLS_SERVER_OR_END(QStringLiteral("DNS:localhost,IP:127.0.0.1"));
    write_file(local_path("page.html"), "<html></html>\n");
    const QByteArray video = random_bytes(300000, 4);
    write_file(local_path("offline.wmv"), video);
    FtpUpload upload;
    upload.setPauseMs(10);
    upload.init_FTPLog(QStringLiteral("WEBCAM 1"), 0);
    FtpAccount account;
    account.tls = true;
    account.server = QStringLiteral("127.0.0.1");
    account.port = server_.port();
    account.user = server_.options().user;
    account.password = server_.options().password;

    // The system's authorities do not know the test's: refused, nothing uploaded.
    EXPECT_FALSE(upload.test_connect(account, false));
    EXPECT_EQ(tls_error_lines().size(), 1);

    // From here the same FtpUpload also trusts the test's authority, both for the connection test
    // and for the upload.
    upload.setExtraCaCertificates(authority());
    EXPECT_TRUE(upload.test_connect(account, false));
    EXPECT_TRUE(upload.upload_File(account, false, local_path("page.html"), QStringLiteral("/"),
                                   QStringLiteral("index.html"), local_path("offline.wmv")));
    EXPECT_EQ(read_file(remote_path("offline.wmv")), video);
    EXPECT_EQ(read_file(remote_path("index.html")), QByteArray("<html></html>\n"));
}

TEST_F(FtpTlsTest, ServerWithoutTlsGetsNoPassword) {
    // A plain server refuses AUTH TLS, and the client must stop there rather than log in without
    // encryption.
    START_FTP_SERVER_OR_END(FtpTestServer::Options()); // plain FTP only
    RecordingClient c(server_.port(), true, server_.options());
    c.ftp.setTls(true);
    EXPECT_FALSE(c.ftp.Connect());
    EXPECT_TRUE(c.sent(QStringLiteral("AUTH TLS")));
    EXPECT_FALSE(c.any_message_contains(QStringLiteral("PASS")));
    EXPECT_FALSE(c.any_message_contains(QStringLiteral("USER")));
    EXPECT_EQ(tls_error_lines(),
              QStringList{QStringLiteral("TLS: der FTP-Server bietet kein AUTH TLS an")});
}

} // namespace
