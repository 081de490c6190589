/*
 * Builds the TLS configuration for the FTP client's control connection, joins certificate errors
 * into one reason text, and reports whether TLS is available at all.
 */
#include "publish/ftp_tls.h"

#include <QSslSocket>
#include <QStringList>

QSslConfiguration ftp_tls_configuration(const QList<QSslCertificate>& extraAuthorities) {
    // The default configuration is started from, so the system's authorities stay in it and
    // extraAuthorities are added beside them.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::SecureProtocols);
    // Data connections resume the control connection's session, as many servers demand.
    configuration.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    configuration.setSslOption(QSsl::SslOptionDisableSessionSharing, false);
    if (!extraAuthorities.isEmpty()) configuration.addCaCertificates(extraAuthorities);
    return configuration;
}

QString ftp_tls_reasons(const QList<QSslError>& errors) {
    QStringList reasons;
    for (const QSslError& e : errors)
        if (!reasons.contains(e.errorString())) reasons << e.errorString();
    return reasons.join(QStringLiteral("; "));
}

bool ftp_tls_available() {
    return QSslSocket::supportsSsl();
}
